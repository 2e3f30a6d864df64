// The rows of a sweep, handed in in the order the cases end and written in
// case order.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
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
//
// A write that fails (a full disk) leaves whole rows only: the file is cut
// back to the end of the last row the system took whole, and written()
// counts the rows it then holds.
class RowSink {
public:
    static constexpr size_t kMaxWaitingBytes = 16u << 20;

    // Writes to fd (owned); rows in [0, rows); the scratch file goes in
    // scratch_folder (else the current folder, else the system's temporary one).
    RowSink(int fd, int64_t rows, std::string scratch_folder, size_t max_waiting_bytes = kMaxWaitingBytes)
        : out_(fd), rows_(rows), scratch_folder_(std::move(scratch_folder)), max_waiting_(max_waiting_bytes) {
        check_fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    }
    ~RowSink() {
        if (scratch_ >= 0) ::close(scratch_);
        if (check_fd_ >= 0) ::close(check_fd_);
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
                std::string l;
                if (!read_spilled(next_, l)) return false;
                write(l);
            } else {
                break;
            }
        }
        return !failed();
    }
    bool header(const std::string& line) {
        write_line(line);
        return sync() && !failed();
    }
    // Rows written (after a failed write: the whole rows the file holds).
    int64_t written() const { return count_; }
    bool failed() const { return out_.error() != 0 || scratch_error_ != 0; }
    // Writes the rows still waiting for a row before them, in case order
    // after those written (a stopped sweep keeps every row it has).
    void put_waiting() {
        for (int64_t at = next_; at < rows_ && !failed(); ++at) {
            if (const auto w = waiting_.find(at); w != waiting_.end()) {
                write_row(w->second);
                waiting_bytes_ -= w->second.size();
                waiting_.erase(w);
            } else if (!spill_at_.empty() && spill_at_[static_cast<size_t>(at)] >= 0) {
                std::string l;
                if (!read_spilled(at, l)) return;
                write_row(l);
            }
        }
    }
    // Writes what is buffered and closes the output; false when a write
    // failed, the output then cut back to its whole rows.
    bool close() {
        if (closed_) return !failed();
        closed_ = true;
        if (!out_.close()) whole_rows_only();
        if (check_fd_ >= 0) ::close(check_fd_);
        check_fd_ = -1;
        return !failed();
    }
    int flush() { return sync() ? 0 : -1; }
    // "No space left on device", for the message of a failed write.
    std::string reason() const {
        if (out_.error() != 0) return system_reason(out_.error());
        return "the scratch file of the rows: " + system_reason(scratch_error_);
    }

private:
    void write_line(const std::string& line) {
        out_.sputn(line.data(), static_cast<std::streamsize>(line.size()));
        out_.sputc('\n');
        bytes_ += static_cast<off_t>(line.size()) + 1;
    }
    void write_row(const std::string& line) {
        if (trimmed_) return;  // the output failed: nothing more is counted
        write_line(line);
        ++count_;
        ends_.push_back(bytes_);
        if (count_ % 64 == 0 || count_ == rows_) sync();
    }
    void write(const std::string& line) {
        ++next_;
        write_row(line);
    }
    // Flushes; on success every row so far is in the file.
    bool sync() {
        if (out_.pubsync() != 0) {
            whole_rows_only();
            return false;
        }
        synced_rows_ = count_;
        synced_bytes_ = bytes_;
        ends_.clear();
        return true;
    }
    // After a failed write: the rows the file holds whole, the rest cut off.
    void whole_rows_only() {
        if (trimmed_ || check_fd_ < 0) return;
        trimmed_ = true;
        struct stat sb {};
        if (::fstat(check_fd_, &sb) != 0 || !S_ISREG(sb.st_mode)) {
            count_ = synced_rows_;
            return;
        }
        int64_t rows = synced_rows_;
        off_t end = synced_bytes_;
        for (const off_t e : ends_) {
            if (e > sb.st_size) break;
            ++rows;
            end = e;
        }
        if (sb.st_size != end && ::ftruncate(check_fd_, end) != 0) return;
        count_ = rows;
    }
    bool read_spilled(int64_t at, std::string& l) {
        l.assign(spill_len_[static_cast<size_t>(at)], '\0');
        const ssize_t got = ::pread(scratch_, l.data(), l.size(), spill_at_[static_cast<size_t>(at)]);
        if (got != static_cast<ssize_t>(l.size())) {
            scratch_error_ = got < 0 ? errno : EIO;
            return false;
        }
        spill_at_[static_cast<size_t>(at)] = -1;
        return true;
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
    int64_t next_ = 0;   // the next row in case order
    int64_t count_ = 0;  // rows written
    off_t bytes_ = 0;    // bytes handed to the output
    int check_fd_ = -1;  // the output again, to cut it back to whole rows
    int64_t synced_rows_ = 0;
    off_t synced_bytes_ = 0;
    std::vector<off_t> ends_;  // where each row since the last flush ends
    bool trimmed_ = false, closed_ = false;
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
