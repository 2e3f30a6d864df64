// Files opened by name without ever blocking, and the stream buffers the
// channels read and write them through.
//
// An input is opened non-blocking and its type checked on the open
// descriptor before anything is read: a regular file or a character device
// (/dev/null, /dev/zero, a terminal) is accepted; a directory, a FIFO, a
// socket or a block device is refused, so a FIFO without a writer cannot
// hang the run. An output is opened non-blocking too (a FIFO without a
// reader fails at once instead of waiting). The output buffer remembers the
// first failed write or close with the system's reason, so that a full disk
// or /dev/full is noticed instead of ending in a silently truncated file.
#pragma once

#include <array>
#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

enum class Access { read, read_write };

// Opens an existing input file; -1 (errno set) when it cannot be opened or
// is not a regular file or character device. The descriptor is left in
// blocking mode for reading.
int open_input(const std::string& path, Access access);

// Creates or replaces an output file; -1 (errno set) when it cannot be.
int open_output(const std::string& path);

// A reading stream buffer whose buffered characters a reader may look at
// and take in runs (read_line of io/channel.h), rather than one at a time.
class ScanBuf : public std::streambuf {
public:
    // The characters buffered from the next one on (empty when none is,
    // which is not yet the end: sgetc() then fills the buffer or says so).
    std::string_view ahead() const { return {gptr(), static_cast<size_t>(egptr() - gptr())}; }
    // Takes n <= ahead().size() of them.
    void take(size_t n) { setg(eback(), gptr() + n, egptr()); }
};

// Reading stream buffer over a text it holds (an input given as text).
class InTextBuf : public ScanBuf {
public:
    explicit InTextBuf(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

private:
    std::string text_;
};

// Reading stream buffer over a descriptor it owns.
class InFileBuf : public ScanBuf {
public:
    explicit InFileBuf(int fd) : fd_(fd) {}
    ~InFileBuf() override;
    InFileBuf(const InFileBuf&) = delete;
    InFileBuf& operator=(const InFileBuf&) = delete;
    // errno of a failed read (the buffer then reads as at end); 0 when none.
    int error() const { return error_; }

protected:
    int_type underflow() override;

private:
    int fd_;
    int error_ = 0;
    // Left uninitialised: only what a read has just filled is handed out,
    // and an input opened for a few records need not clear 64 KiB first.
    std::array<char, 65536> buf_;
};

// Writing stream buffer over a descriptor it owns. After the first failure
// further output is dropped (the memory it takes stays bounded) and error()
// keeps that failure's errno.
class OutFileBuf : public std::streambuf {
public:
    explicit OutFileBuf(int fd);
    ~OutFileBuf() override;
    OutFileBuf(const OutFileBuf&) = delete;
    OutFileBuf& operator=(const OutFileBuf&) = delete;
    // Writes what is buffered and closes the descriptor; false when any write
    // or the close failed.
    bool close();
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool drain();
    int fd_;
    int error_ = 0;
    std::array<char, 65536> buf_{};
};

// The system's text for an errno value.
std::string system_reason(int err);

}  // namespace quorvel
