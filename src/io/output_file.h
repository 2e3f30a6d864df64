// An output file that no reader takes for whole before it is, and that one
// run at a time writes.
//
// The file under its own name is opened without truncating it and locked
// (flock, without waiting): a second run finding it locked is refused before
// anything is changed. A regular file (or a name not yet taken) is then
// written under a temporary name in its folder and renamed into place by
// commit(); a character device (/dev/stdout, /dev/null) or a FIFO with a
// reader is written in place. With Place::in_place a regular file is
// truncated and written in place too, for outputs a user may watch while
// they grow (the report and the log). The lock is the file itself: a name
// this run created and did not commit is removed again, so no lock file is
// left behind.
#pragma once

#include <string>

namespace quorvel {

enum class Place { replace, in_place };

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Discards what was not committed.
    ~OutputFile();

    // Locks and opens; false, with error() set, when the file cannot be
    // opened, locked or its temporary created. busy() tells a file that
    // another run holds.
    bool open(const std::string& path, Place place);
    // In place: truncates a regular file to nothing (done after every
    // output of a run is locked, so that a refused run changes nothing).
    bool truncate();
    // The descriptor to write through; owned by this object until release().
    int fd() const { return write_fd_; }
    // Hands the write descriptor over (a stream buffer closes it).
    int release();
    bool busy() const { return busy_; }
    bool is_open() const { return lock_fd_ >= 0 || write_fd_ >= 0; }
    // True when the output is written under a temporary name.
    bool replacing() const { return !temp_.empty(); }
    const std::string& path() const { return path_; }
    // "cannot create the file 'out.csv': Permission denied", "the file
    // 'out.csv' is being written by another run".
    const std::string& error() const { return error_; }

    // Puts the written file in place under its name (nothing to do in
    // place) and lets the lock go; false, with error(), when the rename fails.
    bool commit();
    // Puts the written file under another name in its place (a sweep's rows
    // so far as OUT.partial) and lets the lock go.
    bool commit_as(const std::string& other);
    // Throws away the temporary file and a name this run created.
    void discard();

private:
    bool fail(const std::string& what, int err);
    std::string path_, temp_, error_;
    std::string target_;  // the file replaced: path_, or the file a link there names
    int lock_fd_ = -1;   // the file under its own name, locked
    int write_fd_ = -1;  // where the output is written (the lock's descriptor in place)
    bool created_ = false;  // the name did not exist before this run
    bool busy_ = false;
};

}  // namespace quorvel
