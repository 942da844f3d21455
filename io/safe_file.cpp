// SPDX-License-Identifier: GPL-3.0-or-later
#include "safe_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {

constexpr std::size_t BufferBytes = 1 << 16;
constexpr int MaxLinkHops = 40;  // as the kernel's ELOOP

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The last component's symbolic links followed, also to a target not yet there, as `>`
// creates it.
std::string FollowLinks(std::string path, int hops = MaxLinkHops) {
    for (int hop = 0; hop < hops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0) return path;
        link.resize(static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
    }
    return path;
}

// The descriptor N when a path names one of the process's own, /dev/fd/N, /dev/stdout or
// /proc/self/fd/N itself or by a link: -1 otherwise.
int OwnDescriptor(std::string path) {
    const std::string pid = std::to_string(::getpid());
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        for (const std::string& folder : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                          std::string("/proc/thread-self/fd/"), "/proc/" + pid + "/fd/"})
            if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                path.find_first_not_of("0123456789", folder.size()) == std::string::npos)
                return std::atoi(path.c_str() + folder.size());
        const std::string next = FollowLinks(path, 1);
        if (next == path) break;
        path = next;
    }
    return -1;
}

// The temporary's own name is short, so that a target of NAME_MAX bytes fits beside it.
const char TemporaryStem[] = "/.veldarin-";

std::string ProcFd(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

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
    inPlace_ = true;
    return true;
}

bool SafeFile::Open(const std::string& path) {
    Discard();
    path_ = path;
    error_.clear();
    errorCode_ = 0;
    buffer_.reserve(BufferBytes);

    // Written as the shell's redirection writes, at its offset: not a new open of the file.
    if (const int own = OwnDescriptor(path); own >= 0) {
        fd_ = ::fcntl(own, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) return Fail("cannot open " + path);
        inPlace_ = true;
        return true;
    }

    struct stat target {};
    const bool exists = ::stat(path.c_str(), &target) == 0;
    if (!exists && errno != ENOENT) return Fail("cannot open " + path);
    if (exists && !S_ISREG(target.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) return Fail("cannot open " + path);
        inPlace_ = true;
        return true;
    }

    target_ = FollowLinks(path);
    const std::string folder = FolderOf(target_);
    if (exists) {
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return Fail("cannot write " + path);
        // The rename at the end would be refused: say so before the work, not after it.
        struct stat dir {};
        const uid_t me = ::geteuid();
        if (::stat(folder.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) && me != 0 && target.st_uid != me &&
            dir.st_uid != me) {
            errno = EPERM;
            return Fail("cannot replace " + path + ", another user's file in a sticky folder");
        }
    }
    if (!CreateTemporary(folder)) return false;
    if (exists && ::fchown(fd_, target.st_uid, target.st_gid) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), target.st_gid);
    // After the owner, which clears set-user-ID bits.
    if (::fchmod(fd_, exists ? (target.st_mode & 07777) : NewFileMode()) != 0)
        return Fail("cannot set the mode of the temporary file beside " + path);
    return true;
}

bool SafeFile::CreateTemporary(const std::string& folder) {
#ifdef O_TMPFILE
    // Linked at Commit through /proc, which must be there for it.
    fd_ = ::openat(AT_FDCWD, folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        struct stat proc {};
        if (::lstat(ProcFd(fd_).c_str(), &proc) == 0) {
            unnamed_ = true;
            return true;
        }
        ::close(fd_);
        fd_ = -1;
    }
#endif
    std::string pattern = folder + TemporaryStem + "XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return Fail("cannot create a temporary file beside " + path_);
    tempPath_ = pattern;
    return true;
}

bool SafeFile::NameTemporary() {
    const std::string self = ProcFd(fd_);
    const std::string stem = FolderOf(target_) + TemporaryStem + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem + std::to_string(attempt);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            tempPath_ = std::move(name);
            return true;
        }
        if (errno != EEXIST) break;
    }
    return Fail("cannot name the temporary file beside " + path_);
}

bool SafeFile::Drain() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        if (stop_ && stop_->load(std::memory_order_relaxed) != 0) {
            errno = EINTR;
            return Fail("cannot write " + path_);
        }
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

bool SafeFile::Finish() {
    if (!error_.empty() || fd_ < 0) return false;
    if (finished_) return true;
    if (!Drain()) return false;
    // The data on the disk before its name is: a crash after the rename leaves the new
    // file whole, never an empty one.
    if (!inPlace_ && ::fsync(fd_) != 0) return Fail("cannot write " + path_);
    finished_ = true;
    return true;
}

bool SafeFile::Commit() {
    if (!Finish()) return false;
    if (keepOpen_) {
        fd_ = -1;
        return true;
    }
    if (unnamed_ && !NameTemporary()) return false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Fail("cannot write " + path_);
    if (inPlace_) return true;
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) return Fail("cannot replace " + path_);
    tempPath_.clear();
    return true;
}

void SafeFile::Discard() {
    if (fd_ >= 0 && !keepOpen_) ::close(fd_);
    fd_ = -1;
    keepOpen_ = inPlace_ = unnamed_ = finished_ = false;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
    buffer_.clear();
}

std::string ReplacedPath(const std::string& path) { return FollowLinks(path); }

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    const bool hasA = ::stat(a.c_str(), &sa) == 0, hasB = ::stat(b.c_str(), &sb) == 0;
    if (hasA || hasB) return hasA && hasB && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    auto place = [](const std::string& path) {
        const std::string followed = FollowLinks(path);
        char* folder = ::realpath(FolderOf(followed).c_str(), nullptr);
        if (!folder) return followed;
        std::string resolved = std::string(folder) + "/" + NameOf(followed);
        std::free(folder);
        return resolved;
    };
    return place(a) == place(b);
}

}  // namespace sim
