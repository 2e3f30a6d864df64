// Sequential text channels. An OutChannel writes whole lines to a file it
// owns or to a stream it is attached to (tests attach string streams) and
// remembers the first write that failed. An InChannel hands out the records
// of a fixed-column text file strictly in sequence; a missing record, a
// record longer than kMaxRecordLength and a failed read raise a ReadError
// naming the file as the user typed it. Files are opened without blocking
// and only regular files and character devices are read (io/file.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

#include "io/file.h"
#include "io/format.h"
#include "io/output_file.h"
#include "io/reader.h"

namespace quorvel {

// Longest record of any input file, and longest answer line on the console,
// without its line end: far beyond any real record, it keeps a file without
// line ends (/dev/zero) from being read into memory without limit.
inline constexpr size_t kMaxRecordLength = 4096;

enum class LineRead {
    ended,     // a line with its line end
    unended,   // the last line, which the input ends inside (no line end)
    too_long,  // more than kMaxRecordLength characters before the line end; the rest is not read
    none,      // no line left
};

// Reads one line into `text`, without its line end and a carriage return
// before it, reading at most kMaxRecordLength + 2 characters.
LineRead read_line(std::streambuf& in, std::string& text);
// The same from a buffer whose characters are taken in runs up to the line
// end: the same lines, the same characters read.
LineRead read_line(ScanBuf& in, std::string& text);

class OutChannel {
public:
    OutChannel() = default;
    OutChannel(const OutChannel&) = delete;
    OutChannel& operator=(const OutChannel&) = delete;
    ~OutChannel();

    // Opens (creating or replacing) the file, locked against other runs
    // (io/output_file.h): in place, or under a temporary name put in place
    // when the channel closes without a failure. False when it cannot be
    // created or locked; open_error() then says why.
    bool open(const std::string& path, Place place = Place::in_place);
    // The first half of open: the file is opened and locked, nothing in it
    // changed yet, nothing written; start() then truncates it (in place) and
    // makes it ready for lines. Every output of a run is reserved before any
    // is started, so that a run refused for one of them changes none.
    bool reserve(const std::string& path, Place place);
    bool start();
    // Reserves the file only when asked to with reserve_deferred() or when the
    // first line is written (the cruise table file is opened at start-up for
    // reading and writing and is rewritten only by a run that computes it).
    // When it cannot be created then, that is the channel's failure.
    void open_on_first_write(const std::string& path, Place place = Place::replace);
    bool reserve_deferred();
    // Throws away what a channel writing under a temporary name has written:
    // the file under its own name stays as it was. Then closes it.
    void discard();
    const std::string& open_error() const { return open_error_; }
    // The last reserve() failed because another run holds the file.
    bool target_busy() const { return target_.busy(); }
    void attach(std::ostream& os);
    bool is_open() const { return os_ != nullptr || !deferred_.empty(); }

    void line(std::string_view text);
    void line(const std::string& text) { line(std::string_view(text)); }
    void line(const char* text) { line(std::string_view(text)); }
    void line(const Line& l) { line(l.view()); }
    void line(const Free& f) { line(std::string_view(f.str())); }
    void blank() { line(""); }
    void flush();
    // Flushes and closes; the failure, if any, stays known after the close.
    void close();
    int64_t lines_written() const { return lines_; }
    // A channel whose text nobody reads (a sweep case's report) keeps only
    // its count of lines; a caller that would build a long line first may
    // ask whether the text is wanted and count the line instead.
    void count_only() { count_only_ = true; }
    bool text_wanted() const { return !count_only_ && !(diverted_ && sink_ == nullptr); }
    bool counts_only() const { return count_only_; }
    // Lines written from now on go to the end of *sink (a null sink drops
    // them) in place of the channel's output, and are counted as every line
    // is, until undivert(). A channel that keeps only its count adds
    // nothing to the sink.
    void divert(std::string* sink) {
        diverted_ = true;
        sink_ = sink;
    }
    void undivert() {
        diverted_ = false;
        sink_ = nullptr;
    }
    void count_line() { ++lines_; }
    // n lines counted on a channel that keeps only its count; nothing on any
    // other (a channel that keeps its text is given the lines themselves).
    void count_lines(int64_t n) {
        if (count_only_) lines_ += n;
    }

    // Empty while every write, flush and close has succeeded; otherwise the
    // first failure, naming the file and the system's reason, e.g.
    // "cannot write the file 'quorvel.out': No space left on device".
    // Lines after a failure are dropped.
    const std::string& failure() const { return failure_; }

private:
    void check();
    void fail(const std::string& what, int err);
    std::unique_ptr<OutFileBuf> file_;
    std::unique_ptr<std::ostream> owned_;
    std::ostream* os_ = nullptr;
    OutputFile target_;
    std::string path_;
    std::string deferred_;
    Place deferred_place_ = Place::replace;
    std::string open_error_;
    std::string failure_;
    int64_t lines_ = 0;
    bool count_only_ = false;
    bool diverted_ = false;
    std::string* sink_ = nullptr;
};

class InChannel {
public:
    InChannel() = default;
    InChannel(const InChannel&) = delete;
    InChannel& operator=(const InChannel&) = delete;
    ~InChannel();

    // Opens an existing file for reading (and checks that it may be written
    // too with Access::read_write); `name` is the name as the user typed it.
    // False when it cannot be opened or is neither a regular file nor a
    // character device.
    bool open(const std::string& path, const std::string& name, Access access = Access::read);
    void attach(std::istream& is, const std::string& name);
    // Reads the text given, as a file holding it would be read.
    void attach_text(std::string text, const std::string& name);
    bool is_open() const { return is_ != nullptr; }
    // The next record; ReadError at end of file.
    Record next();
    // True when no record is left (does not consume one).
    bool at_end();
    const std::string& name() const { return name_; }
    int32_t records_read() const { return recno_; }
    void close();

private:
    std::unique_ptr<InFileBuf> file_;
    std::unique_ptr<InTextBuf> text_;
    std::unique_ptr<std::istream> owned_;
    std::istream* is_ = nullptr;
    ScanBuf* scan_ = nullptr;  // file_ or text_ when the channel reads one
    std::string name_;
    int32_t recno_ = 0;
};

}  // namespace quorvel
