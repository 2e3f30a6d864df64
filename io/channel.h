// Sequential text channels. An OutChannel writes whole lines to a file it
// owns or to a stream it is attached to (tests attach string streams). An
// InChannel hands out the records of a fixed-column text file strictly in
// sequence; a missing record raises a ReadError naming the file as the user
// typed it.
#pragma once

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "io/format.h"
#include "io/reader.h"

namespace quorvel {

class OutChannel {
public:
    // Opens (creating or replacing) the file; false when it cannot be created.
    bool open(const std::string& path);
    // Opens the file only when the first line is written, replacing its contents
    // from the start then (the cruise table file is opened at start-up for
    // reading and writing and is rewritten only by a run that computes it).
    void open_on_first_write(const std::string& path);
    void attach(std::ostream& os);
    bool is_open() const { return os_ != nullptr || !deferred_.empty(); }

    void line(std::string_view text);
    void line(const std::string& text) { line(std::string_view(text)); }
    void line(const char* text) { line(std::string_view(text)); }
    void line(const Line& l) { line(std::string_view(l.str())); }
    void line(const Free& f) { line(std::string_view(f.str())); }
    void blank() { line(""); }
    void flush();
    void close();
    int64_t lines_written() const { return lines_; }

private:
    std::unique_ptr<std::ofstream> owned_;
    std::ostream* os_ = nullptr;
    std::string deferred_;
    int64_t lines_ = 0;
};

class InChannel {
public:
    // Opens an existing file for reading; `name` is the name as the user typed it.
    bool open(const std::string& path, const std::string& name);
    void attach(std::istream& is, const std::string& name);
    bool is_open() const { return is_ != nullptr; }
    // The next record; ReadError at end of file.
    Record next();
    // True when no record is left (does not consume one).
    bool at_end();
    const std::string& name() const { return name_; }
    int32_t records_read() const { return recno_; }
    void close();

private:
    std::unique_ptr<std::ifstream> owned_;
    std::istream* is_ = nullptr;
    std::string name_;
    int32_t recno_ = 0;
};

}  // namespace quorvel
