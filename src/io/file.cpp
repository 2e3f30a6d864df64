/*
 * Opens input and output descriptors and moves bytes between them and 64 KiB stream buffers. Both
 * open functions return a descriptor in blocking mode, or -1 with errno set, and a buffer built on
 * that descriptor closes it in its destructor. Input is refilled by underflow; output collects
 * until overflow, sync or close runs drain. Each buffer keeps its first failure in error_ and then
 * stops reading or writing. Call close() before destroying an output buffer to learn whether the
 * last write succeeded, because the destructor discards the result.
 */
#include "io/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace quorvel {

namespace {

// Puts an open descriptor back into blocking mode; false (errno set) on failure.
bool make_blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

// The caller's errno is passed by value, since ::close may overwrite it.
int close_keeping_errno(int fd, int err) {
    ::close(fd);
    errno = err;
    return -1;
}

}  // namespace

int open_input(const std::string& path, Access access) {
    const int mode = access == Access::read ? O_RDONLY : O_RDWR;
    const int fd = ::open(path.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat sb {};
    if (::fstat(fd, &sb) != 0) return close_keeping_errno(fd, errno);
    if (S_ISDIR(sb.st_mode)) return close_keeping_errno(fd, EISDIR);
    // FIFOs, sockets and block devices are refused: reading them can wait
    // forever or without end.
    if (!S_ISREG(sb.st_mode) && !S_ISCHR(sb.st_mode)) return close_keeping_errno(fd, EINVAL);
    if (!make_blocking(fd)) return close_keeping_errno(fd, errno);
    return fd;
}

int open_output(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (!make_blocking(fd)) return close_keeping_errno(fd, errno);
    return fd;
}

InFileBuf::~InFileBuf() { ::close(fd_); }

InFileBuf::int_type InFileBuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (error_ != 0) return traits_type::eof();
    for (;;) {
        const ssize_t n = ::read(fd_, buf_.data(), buf_.size());
        if (n > 0) {
            setg(buf_.data(), buf_.data(), buf_.data() + n);
            return traits_type::to_int_type(*gptr());
        }
        if (n == 0) return traits_type::eof();
        if (errno == EINTR) continue;
        error_ = errno;
        return traits_type::eof();
    }
}

OutFileBuf::OutFileBuf(int fd) : fd_(fd) { setp(buf_.data(), buf_.data() + buf_.size()); }

OutFileBuf::~OutFileBuf() { close(); }

bool OutFileBuf::drain() {
    // A write may take only part of the data, so p advances by n: if 1000 of 4096 bytes go out,
    // the next call offers 3096.
    const char* p = pbase();
    const char* const end = pptr();
    while (error_ == 0 && p < end) {
        const ssize_t n = ::write(fd_, p, static_cast<size_t>(end - p));
        if (n > 0) {
            p += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A write that returns 0 sets no errno; recording EIO ends the loop.
            error_ = n < 0 ? errno : EIO;
        }
    }
    // Emptied even after a failure, which drops the unwritten bytes and guarantees overflow a free
    // place for c.
    setp(buf_.data(), buf_.data() + buf_.size());
    return error_ == 0;
}

OutFileBuf::int_type OutFileBuf::overflow(int_type c) {
    if (fd_ < 0) return traits_type::eof();
    const bool ok = drain();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return ok ? traits_type::not_eof(c) : traits_type::eof();
}

int OutFileBuf::sync() {
    if (fd_ < 0) return error_ == 0 ? 0 : -1;
    return drain() ? 0 : -1;
}

bool OutFileBuf::close() {
    if (fd_ < 0) return error_ == 0;
    drain();
    // An interrupted close is not counted as a failure.
    if (::close(fd_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
    // Marks the descriptor as gone, so a second close(), including the destructor's, only reports
    // the stored result.
    fd_ = -1;
    return error_ == 0;
}

std::string system_reason(int err) { return std::generic_category().message(err); }

}  // namespace quorvel
