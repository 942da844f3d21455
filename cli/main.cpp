// SPDX-License-Identifier: GPL-3.0-or-later
// veldarin-flight: one flight of the window's core, headless, or a grid of them.

#include <cstdio>
#include <new>
#include <string>

#include <QStringList>

#include "commands.h"
#include "options.h"
#include "signals.h"

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const cli::Parsed parsed = cli::ParseArguments(arguments);

    switch (parsed.action) {
    case cli::Parsed::Usage:
        cli::Say(parsed.error);
        return cli::Code(cli::ExitStatus::Usage);
    case cli::Parsed::Help:
    case cli::Parsed::Version: {
        const std::string text = parsed.action == cli::Parsed::Help ? cli::HelpText() : cli::VersionText();
        std::fputs(text.c_str(), stdout);
        const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
        return cli::Code(written ? cli::ExitStatus::Success : cli::ExitStatus::Write);
    }
    case cli::Parsed::Run: break;
    }

    cli::CatchInterrupts();
    const cli::Options& o = parsed.options;
    try {
        return cli::Code(o.merge ? cli::MergeParts(o) : o.Sweeping() ? cli::RunSweep(o) : cli::FlyOne(o));
    } catch (const std::bad_alloc&) {
        // The outputs' temporaries went with the unwinding; older files are as they were.
        cli::Say("out of memory");
        return cli::Code(cli::ExitStatus::RunError);
    }
}
