// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace sim {

// A file written whole or not at all, as `>` would write it but never half. The bytes go
// to a temporary in the target's folder (unnamed where the file system allows, so that
// a killed process leaves nothing), which replaces the target only when Commit succeeds;
// an older target survives every failure. A symbolic link is followed and its target
// replaced. A target that exists and is not a regular file (a device such as /dev/null
// or /dev/full, a pipe, /proc/self/fd/N) is written in place, since it cannot be
// replaced. A replaced file keeps its mode, and its owner and group where the process
// may give them; other hard links to it keep the older contents.
class SafeFile {
public:
    SafeFile() = default;
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;
    ~SafeFile() { Discard(); }

    // Each returns false on a failure and leaves the reason in Error(); after one
    // failure every further Write fails too. Open refuses what `>` would refuse (a
    // read-only file) and what could not be replaced at the end (a file of another user
    // in a sticky folder).
    bool Open(const std::string& path);
    bool OpenStdout();  // written in place, and left open
    bool Write(std::string_view bytes);
    bool Finish();  // the last write and the flush to the disk: all but putting it in place
    bool Commit();  // Finish if not yet, then rename over the target
    void Discard();  // closes and removes the temporary; the target stays as it was

    // A write that blocks (a pipe no one reads) gives up once *stop is non-zero, at the
    // signal that set it.
    void StopWhen(const std::atomic<int>* stop) { stop_ = stop; }

    const std::string& Error() const { return error_; }
    // errno of the first failure, 0 before one: for a reason in the user's language.
    int ErrorCode() const { return errorCode_; }

private:
    bool Fail(const std::string& what);
    bool Drain();
    bool CreateTemporary(const std::string& folder);
    bool NameTemporary();

    std::string path_;      // as given, for messages
    std::string target_;    // the file replaced: path_ with its links followed
    std::string tempPath_;  // the named temporary, empty while there is none
    bool inPlace_ = false;  // written into the target itself
    bool unnamed_ = false;  // an O_TMPFILE temporary, named only at Commit
    bool keepOpen_ = false;
    bool finished_ = false;
    std::string buffer_;
    std::string error_;
    int errorCode_ = 0;
    int fd_ = -1;
    const std::atomic<int>* stop_ = nullptr;
};

// The file SafeFile::Open replaces: path with the symbolic links of its last component
// followed, also to a target not yet there. What is kept beside an output (a sweep's
// journal) is named after it, so that every name of the output finds the same.
std::string ReplacedPath(const std::string& path);

// Whether two paths name one file: the same device and inode, or, for files not yet
// there, the same place once links and folders are resolved.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace sim
