// The rows of a sweep, handed in in the order the cases end and written in
// case order.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "io/file.h"

namespace quorvel::sweep {

// Rows handed in in any order and written in case order. A row that comes
// before the rows ahead of it waits in memory, or, beyond kMaxWaitingBytes
// of them, in a scratch file without a name (removed by the system when it
// is closed), so that a run order far from case order takes no more memory.
class RowSink {
public:
    static constexpr size_t kMaxWaitingBytes = 16u << 20;

    // Writes to fd (owned); rows in [0, rows); the scratch file goes in
    // scratch_folder (else the current folder, else the system's temporary one).
    RowSink(int fd, int64_t rows, std::string scratch_folder, size_t max_waiting_bytes = kMaxWaitingBytes)
        : out_(fd), rows_(rows), scratch_folder_(std::move(scratch_folder)), max_waiting_(max_waiting_bytes) {}
    ~RowSink() {
        if (scratch_ >= 0) ::close(scratch_);
    }

    // Row `at` (0-based in case order); false once a write has failed.
    bool put(int64_t at, std::string line) {
        if (failed()) return false;
        if (at != next_) return keep(at, std::move(line));
        write(line);
        for (;;) {
            if (const auto w = waiting_.find(next_); w != waiting_.end()) {
                waiting_bytes_ -= w->second.size();
                write(w->second);
                waiting_.erase(w);
            } else if (next_ < rows_ && !spill_at_.empty() && spill_at_[static_cast<size_t>(next_)] >= 0) {
                std::string l(spill_len_[static_cast<size_t>(next_)], '\0');
                const ssize_t got = ::pread(scratch_, l.data(), l.size(), spill_at_[static_cast<size_t>(next_)]);
                if (got != static_cast<ssize_t>(l.size())) {
                    scratch_error_ = got < 0 ? errno : EIO;
                    return false;
                }
                spill_at_[static_cast<size_t>(next_)] = -1;
                write(l);
            } else {
                break;
            }
        }
        return !failed();
    }
    bool header(const std::string& line) {
        write_line(line);
        return out_.pubsync() == 0 && !failed();
    }
    int64_t written() const { return next_; }
    bool failed() const { return out_.error() != 0 || scratch_error_ != 0; }
    // Writes what is buffered and closes the output; false when a write failed.
    bool close() { return out_.close() && scratch_error_ == 0; }
    int flush() { return out_.pubsync(); }
    // "No space left on device", for the message of a failed write.
    std::string reason() const {
        if (out_.error() != 0) return system_reason(out_.error());
        return "the scratch file of the rows: " + system_reason(scratch_error_);
    }

private:
    void write_line(const std::string& line) {
        out_.sputn(line.data(), static_cast<std::streamsize>(line.size()));
        out_.sputc('\n');
    }
    void write(const std::string& line) {
        write_line(line);
        ++next_;
        if (next_ % 64 == 0 || next_ == rows_) out_.pubsync();
    }
    bool keep(int64_t at, std::string line) {
        if (waiting_bytes_ + line.size() <= max_waiting_) {
            waiting_bytes_ += line.size();
            waiting_.emplace(at, std::move(line));
            return true;
        }
        if (scratch_ < 0 && !open_scratch()) return false;
        if (spill_at_.empty()) {
            spill_at_.assign(static_cast<size_t>(rows_), -1);
            spill_len_.assign(static_cast<size_t>(rows_), 0);
        }
        const char* p = line.data();
        size_t left = line.size();
        while (left > 0) {
            const ssize_t n = ::pwrite(scratch_, p, left, scratch_end_ + static_cast<off_t>(line.size() - left));
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                scratch_error_ = n < 0 ? errno : EIO;
                return false;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        spill_at_[static_cast<size_t>(at)] = scratch_end_;
        spill_len_[static_cast<size_t>(at)] = static_cast<uint32_t>(line.size());
        scratch_end_ += static_cast<off_t>(line.size());
        return true;
    }
    bool open_scratch() {
        for (const std::string& dir : {scratch_folder_, std::string("."), std::filesystem::temp_directory_path().string()}) {
            if (dir.empty()) continue;
            scratch_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (scratch_ >= 0) return true;
            std::string t = dir + "/.quorvel-rows.XXXXXX";
            scratch_ = ::mkostemp(t.data(), O_CLOEXEC);
            if (scratch_ >= 0) {
                ::unlink(t.c_str());
                return true;
            }
        }
        scratch_error_ = errno;
        return false;
    }

    OutFileBuf out_;
    int64_t rows_;
    int64_t next_ = 0;  // rows written
    std::string scratch_folder_;
    size_t max_waiting_;
    std::map<int64_t, std::string> waiting_;
    size_t waiting_bytes_ = 0;
    int scratch_ = -1;
    off_t scratch_end_ = 0;
    std::vector<int64_t> spill_at_;
    std::vector<uint32_t> spill_len_;
    int scratch_error_ = 0;
};

}  // namespace quorvel::sweep
