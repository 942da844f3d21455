// SPDX-License-Identifier: GPL-3.0-or-later
#include "safe_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {

constexpr std::size_t BufferBytes = 1 << 16;

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool SafeFile::Fail(const std::string& what) {
    if (error_.empty()) {
        errorCode_ = errno;
        error_ = what + ": " + std::strerror(errorCode_);
    }
    return false;
}

bool SafeFile::OpenStdout() {
    Discard();
    path_ = "stdout";
    error_.clear();
    errorCode_ = 0;
    buffer_.reserve(BufferBytes);
    fd_ = STDOUT_FILENO;
    keepOpen_ = true;
    return true;
}

bool SafeFile::Open(const std::string& path) {
    Discard();
    path_ = path;
    error_.clear();
    errorCode_ = 0;
    buffer_.reserve(BufferBytes);

    struct stat target {};
    const bool exists = ::stat(path.c_str(), &target) == 0;
    if (exists && !S_ISREG(target.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) return Fail("cannot open " + path);
        return true;
    }

    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string pattern = FolderOf(path) + "/." + name + ".XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return Fail("cannot create a temporary file beside " + path);
    tempPath_ = pattern;
    // mkstemp makes it private; the result gets the target's mode, or a new file's.
    if (::fchmod(fd_, exists ? (target.st_mode & 07777) : NewFileMode()) != 0)
        return Fail("cannot set the mode of " + tempPath_);
    return true;
}

bool SafeFile::Drain() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail("cannot write " + path_);
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

bool SafeFile::Write(std::string_view bytes) {
    if (!error_.empty() || fd_ < 0) return false;
    buffer_.append(bytes);
    return buffer_.size() < BufferBytes || Drain();
}

bool SafeFile::Commit() {
    if (!error_.empty() || fd_ < 0) return false;
    if (!Drain()) return false;
    if (!tempPath_.empty() && ::fsync(fd_) != 0) return Fail("cannot write " + path_);
    const int fd = fd_;
    fd_ = -1;
    if (keepOpen_) return true;
    if (::close(fd) != 0) return Fail("cannot write " + path_);
    if (tempPath_.empty()) return true;
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0) return Fail("cannot replace " + path_);
    tempPath_.clear();
    return true;
}

void SafeFile::Discard() {
    if (fd_ >= 0 && !keepOpen_) ::close(fd_);
    fd_ = -1;
    keepOpen_ = false;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
    buffer_.clear();
}

}  // namespace sim
