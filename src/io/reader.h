// Fixed-column record reader shared by every input file.
//
// A Record is one text line with a column cursor. Fields are taken in order:
//   Record r = in.next();
//   int32_t itable = r.integer(4);      // columns 1-4
//   float w = r.real(10, 2);            // next 10 columns, 2 implied decimals
// Rules of every numeric field: blanks anywhere in it are ignored; an
// all-blank field is 0; a leading sign is allowed; a real written with a
// decimal point is taken as written, one without has its last d digits taken
// as decimals; an exponent part (E or D, with or without sign) is accepted; a
// line shorter than the fields read is padded with blanks; columns after the
// last field read are ignored. Anything else raises a ReadError carrying the
// file name, the record number, the columns and the text found there.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvel {

// The text with every byte that a terminal would not show as itself
// escaped: control characters, DEL, C1 controls and bytes that are not
// UTF-8 become \xNN, a backslash becomes \\. Guards messages that echo
// file contents or names from cutting at a NUL or driving the terminal.
std::string printable(std::string_view text);

// Text from the user as a message echoes it: printable, and cut after its
// first max_bytes bytes with "..." and the whole length, so that a cell or
// a name of megabytes is not echoed whole.
std::string shown(std::string_view text, size_t max_bytes = 80);

// The message (what(), and message() as a sized string) names the file, the
// record, the columns and the text found there, each shown printable.
class ReadError : public std::runtime_error {
public:
    ReadError(std::string file, int32_t record, int32_t col_first, int32_t col_last, std::string found,
              std::string what_wrong);
    const std::string& message() const { return message_; }
    const std::string& file() const { return file_; }
    int32_t record() const { return record_; }
    int32_t col_first() const { return col_first_; }  // 0 when the whole record is missing
    int32_t col_last() const { return col_last_; }
    const std::string& found() const { return found_; }

private:
    std::string message_;
    std::string file_;
    int32_t record_;
    int32_t col_first_, col_last_;
    std::string found_;
};

// Parses one field's text by the rules above; false when it is not a number.
bool parse_int_field(std::string_view text, int32_t& out);
bool parse_real_field(std::string_view text, int implied_decimals, float& out);

// A real field's value exactly as typed: digits x 10^exponent, with the
// field's implied decimals applied by the same rules ("2500" with two
// implied decimals is 2500 x 10^-2, "0.37" is 37 x 10^-2). False when the
// text is not a number or has more than 18 significant digits.
struct FieldDecimal {
    int64_t digits = 0;  // signed
    int32_t exponent = 0;
};
bool parse_real_decimal(std::string_view text, int implied_decimals, FieldDecimal& out);

class Record {
public:
    // `ended` is false for a last line that the file ends inside, without
    // its line end.
    Record(std::string text, std::string file, int32_t number, bool ended = true)
        : text_(std::move(text)), file_(std::move(file)), number_(number), ended_(ended) {}

    int32_t integer(int width);
    float real(int width, int implied_decimals);
    // Text field of exactly `width` columns, padded with blanks.
    std::string text(int width);
    void skip(int width) { col_ += width; }
    // The text of `width` columns from `first_column` (1-based), without
    // moving the cursor; shorter, or empty, past the end of the line.
    std::string_view columns(int first_column, int width) const;
    // Column (1-based) where the next field starts.
    int32_t column() const { return col_ + 1; }
    int32_t number() const { return number_; }
    const std::string& line() const { return text_; }
    bool ended() const { return ended_; }

private:
    std::string_view field(int width) const;
    std::string text_;
    std::string file_;
    int32_t number_;
    bool ended_ = true;
    int32_t col_ = 0;  // columns consumed so far
};

}  // namespace quorvel
