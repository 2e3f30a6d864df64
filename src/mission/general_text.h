// The general input as text that is edited field by field: the columns of
// each field, the text a value is written as in its field, and the value a
// field holds read back as an exact decimal. The sweep writes its cases'
// values this way and the mission file its every field, so an edited input
// differs from its base only in the columns edited.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mission/decimal.h"

namespace quorvel::mission {

// The text of value v in a real field of `width` columns: its decimal text
// with its decimal point ("1500."), right-justified; when that is wider than
// the field, the same value in exponent form ("1.5E-12"); nullopt when
// neither fits.
std::optional<std::string> field_text(const Decimal& v, int32_t width);

// Columns of every real field of the general input.
inline constexpr int32_t kRealWidth = 10;

// The text of a real field for d, checked to read back as a finite single-
// precision value; nullopt when it does not fit.
std::optional<std::string> real_text(const Decimal& d);

// The text of integer v in an integer field of `width` columns,
// right-justified; nullopt when it does not fit.
std::optional<std::string> integer_field_text(int64_t v, int32_t width);

// The exact decimal a real field's text stands for, by the reader's rules
// (blanks ignored, all blanks 0, without a decimal point the last
// `implied_decimals` digits before any exponent are decimals); nullopt when
// the text is not a number.
std::optional<Decimal> field_decimal(std::string_view text, int32_t implied_decimals);

// A general input as lines, each kept with its own line end, so that an
// edited input differs from the base only in the columns edited.
class GeneralText {
public:
    explicit GeneralText(std::string text);
    int32_t records() const { return static_cast<int32_t>(lines_.size()); }
    // Record r (1-based) without its line end.
    std::string record(int32_t r) const;
    // The text of columns [first, first + width) of record r, blank-padded.
    std::string columns(int32_t r, int32_t first, int32_t width) const;
    // Writes `text` (exactly `width` columns) into those columns of record r,
    // padding a shorter record with blanks first; false when r is missing.
    bool put(int32_t r, int32_t first, const std::string& text);
    // Records 1 to n with their line ends.
    std::string head(int32_t n) const;
    std::string str() const;

private:
    struct LineText {
        std::string body;
        std::string end;  // "\n", "\r\n" or "" for a last line without one
    };
    std::vector<LineText> lines_;
};

}  // namespace quorvel::mission
