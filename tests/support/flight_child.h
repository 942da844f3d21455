// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scratch_files.h"

// veldarin-flight (the program at VELDARIN_FLIGHT) running, its stdout and stderr into files of
// its own, and how it ended.
struct ChildResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

class FlightChild {
public:
    explicit FlightChild(const std::vector<std::string>& args) {
        std::vector<std::string> argv{VELDARIN_FLIGHT};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargs;
        for (std::string& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        const std::string out = (capture_ / "out").string(), err = (capture_ / "err").string();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
            execv(cargs[0], cargs.data());
            _exit(127);
        }
    }
    ~FlightChild() {
        if (pid_ > 0) Wait();
    }
    FlightChild(const FlightChild&) = delete;
    FlightChild& operator=(const FlightChild&) = delete;

    bool Alive() {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
        Keep(status);
        return false;
    }
    // Polls every millisecond for up to `limit` until `until` holds; false if the run ended
    // first or `limit` passed.
    bool AliveUntil(const std::function<bool()>& until,
                    std::chrono::steady_clock::duration limit = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (Alive() && std::chrono::steady_clock::now() < deadline) {
            if (until()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void Kill(int signal) { kill(pid_, signal); }
    ChildResult Wait() {
        if (pid_ > 0 && !ended_) {
            int status = 0;
            waitpid(pid_, &status, 0);
            Keep(status);
        }
        return {status_, ReadAll(capture_ / "out"), ReadAll(capture_ / "err")};
    }

private:
    void Keep(int status) {
        ended_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    Folder capture_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

inline ChildResult RunFlight(const std::vector<std::string>& args) { return FlightChild(args).Wait(); }
