#include "io/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "io/file.h"
#include "io/reader.h"

namespace quorvel {

namespace {

// The folder part of a path, with its slash ("" for the current folder).
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string base_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Names the system gives its devices and processes' files are written in
// place, whatever they point at (/dev/stdout may be a link to a regular file).
bool system_name(std::string_view p) { return p.rfind("/dev/", 0) == 0 || p.rfind("/proc/", 0) == 0; }

}  // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::fail(const std::string& what, int err) {
    error_ = what + " '" + shown(path_) + "'" + (err != 0 ? ": " + system_reason(err) : std::string());
    return false;
}

bool OutputFile::open(const std::string& path, Place place) {
    discard();
    path_ = path;
    error_.clear();
    busy_ = false;
    created_ = false;
    const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
        created_ = true;
    } else if (errno == EEXIST) {
        fd = ::open(path.c_str(), flags);
    }
    if (fd < 0) return fail("cannot create the file", errno);
    lock_fd_ = fd;
    struct stat sb {};
    if (::fstat(fd, &sb) != 0) return fail("cannot create the file", errno);
    // Writes block as usual once opened (a FIFO without a reader has failed above).
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl == -1 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == -1) return fail("cannot create the file", errno);
    if (!S_ISREG(sb.st_mode)) {
        // A device or a FIFO: written as it is, without a lock.
        write_fd_ = fd;
        lock_fd_ = -1;
        return true;
    }
    // A file system without locks (ENOLCK, EINVAL) is written unlocked.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        busy_ = true;
        created_ = false;  // not ours to remove
        close_fd(lock_fd_);
        error_ = "the file '" + shown(path_) + "' is being written by another run";
        return false;
    }
    if (place == Place::in_place || system_name(path)) {
        write_fd_ = fd;
        return true;
    }
    // A link is followed: the file it names is replaced, the link stays.
    struct stat lsb {};
    target_ = path;
    if (::lstat(path.c_str(), &lsb) == 0 && S_ISLNK(lsb.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (real != nullptr) {
            target_ = real;
            std::free(real);
        }
    }
    std::string t = folder_of(target_) + "." + base_of(target_) + ".XXXXXX";
    const int tfd = ::mkostemp(t.data(), O_CLOEXEC);
    if (tfd < 0) return fail("cannot create a temporary file beside the file", errno);
    temp_ = t;
    write_fd_ = tfd;
    // The replaced file keeps its permissions; a new one gets those a
    // created file would get.
    mode_t mode = sb.st_mode & 07777;
    if (created_) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(tfd, mode);
    return true;
}

bool OutputFile::truncate() {
    if (write_fd_ < 0 || !temp_.empty()) return true;
    struct stat sb {};
    if (::fstat(write_fd_, &sb) == 0 && S_ISREG(sb.st_mode) && ::ftruncate(write_fd_, 0) != 0)
        return fail("cannot write the file", errno);
    return true;
}

int OutputFile::release() {
    const int fd = write_fd_;
    // In place the stream owns the one descriptor, and with it the lock.
    if (write_fd_ == lock_fd_) lock_fd_ = -1;
    write_fd_ = -1;
    if (temp_.empty()) created_ = false;
    return fd;
}

bool OutputFile::commit() { return commit_as(target_); }

bool OutputFile::commit_as(const std::string& other) {
    close_fd(write_fd_ == lock_fd_ ? lock_fd_ : write_fd_);
    if (!temp_.empty()) {
        if (::rename(temp_.c_str(), other.c_str()) != 0) {
            const int err = errno;
            discard();
            return fail("cannot put in place the file", err);
        }
        temp_.clear();
        // Another name took the rows: the empty name this run created goes.
        if (created_ && other != target_) ::unlink(path_.c_str());
    }
    created_ = false;
    close_fd(lock_fd_);
    return true;
}

void OutputFile::discard() {
    if (write_fd_ == lock_fd_) write_fd_ = -1;
    close_fd(write_fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    // Removed while still locked, so that no other run has taken it meanwhile.
    if (created_ && lock_fd_ >= 0) ::unlink(path_.c_str());
    created_ = false;
    close_fd(lock_fd_);
}

}  // namespace quorvel
