// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace sim {

// A file written whole or not at all. The bytes go to a temporary in the target's
// folder, which replaces the target only when Commit succeeds; an older target
// survives every failure. A target that exists and is not a regular file (a device
// such as /dev/null or /dev/full, a pipe) is written in place, since it cannot be
// replaced.
class SafeFile {
public:
    SafeFile() = default;
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;
    ~SafeFile() { Discard(); }

    // Each returns false on a failure and leaves the reason in Error(); after one
    // failure every further Write fails too.
    bool Open(const std::string& path);
    bool OpenStdout();  // written in place, and left open
    bool Write(std::string_view bytes);
    bool Commit();  // the last write, flush to the disk, rename over the target
    void Discard();  // closes and removes the temporary; the target stays as it was

    const std::string& Error() const { return error_; }
    // errno of the first failure, 0 before one: for a reason in the user's language.
    int ErrorCode() const { return errorCode_; }

private:
    bool Fail(const std::string& what);
    bool Drain();

    std::string path_, tempPath_;  // tempPath_ empty when written in place
    bool keepOpen_ = false;
    std::string buffer_;
    std::string error_;
    int errorCode_ = 0;
    int fd_ = -1;
};

}  // namespace sim
