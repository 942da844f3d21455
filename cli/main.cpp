// SPDX-License-Identifier: GPL-3.0-or-later
// veldarin-flight: one flight of the window's core, headless, or a grid of them.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "commands.h"
#include "options.h"
#include "signals.h"

namespace {

// A standard stream the program was started without stays taken, by a descriptor every
// write to fails: else the first file opened would become stdout or stderr.
void KeepStandardStreamsTaken() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDONLY | O_NOCTTY);  // the lowest free
}

}  // namespace

int main(int argc, char** argv) {
    KeepStandardStreamsTaken();
    cli::Parsed parsed;
    try {
        parsed = cli::ParseArguments({argv, argv + argc});  // a long --cases list is read here
    } catch (const std::bad_alloc&) {
        cli::Say("out of memory");
        return cli::Code(cli::ExitStatus::RunError);
    }

    switch (parsed.action) {
    case cli::Parsed::Usage:
        cli::Say(parsed.error);
        return cli::Code(cli::ExitStatus::Usage);
    case cli::Parsed::Help:
    case cli::Parsed::HelpAll:
    case cli::Parsed::Version: {
        const std::string text = parsed.action == cli::Parsed::Version
                                     ? cli::VersionText()
                                     : cli::HelpText(parsed.action == cli::Parsed::HelpAll);
        std::fputs(text.c_str(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            cli::Say(std::string("cannot write stdout: ") + std::strerror(errno));
            return cli::Code(cli::ExitStatus::Write);
        }
        return cli::Code(cli::ExitStatus::Success);
    }
    case cli::Parsed::Run: break;
    }

    cli::CatchInterrupts();
    const cli::Options& o = parsed.options;
    cli::ExitStatus status = cli::ExitStatus::RunError;
    try {
        status = o.merge            ? cli::MergeParts(o)
                 : !o.tuned.empty() ? cli::RunTune(o)
                 : o.Sweeping()     ? cli::RunSweep(o)
                                    : cli::FlyOne(o);
    } catch (const std::bad_alloc&) {
        // The outputs' temporaries went with the unwinding; older files are as they were.
        cli::Say("out of memory");
    } catch (const std::system_error& e) {
        // A flight's thread without room for its stack.
        if (e.code() != std::errc::resource_unavailable_try_again) throw;
        cli::Say("out of memory");
    }
    cli::EndIfInterrupted();
    return cli::Code(status);
}
