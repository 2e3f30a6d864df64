// Exact decimal numbers for the values a sweep writes into the general input:
// parsed from the text of an option, stepped through a grid without any
// rounding, and written back as the text a user would type in a real field
// (with its decimal point).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::mission {

// mantissa / 10^scale, scale >= 0, with no trailing zero digit in the
// mantissa when the scale is positive.
struct Decimal {
    int64_t mantissa = 0;
    int32_t scale = 0;
    friend bool operator==(const Decimal&, const Decimal&) = default;
};

// Parses [sign] digits [. digits] [exponent], the exponent E, e, D or d with
// an optional sign and digits, blanks around it ignored. False when the text
// is not such a number or has more than 18 significant digits.
bool parse_decimal(std::string_view text, Decimal& out);

// The text of d with its decimal point and without trailing zeros: "1500.",
// "0.37", "-2.5", "0.".
std::string decimal_text(const Decimal& d);

// The text of d as a TOML number: its decimal text, a bare point followed
// by a 0 ("1500.0", "0.37").
std::string toml_number(const Decimal& d);

// The value of d as the nearest double (for messages and tests).
double decimal_value(const Decimal& d);

// Grid values of an option A:B:STEP: A + i STEP for i = 0, 1, ... as long as
// the value is at most B, computed exactly in decimal, so that B is the last
// value when it falls on the grid and the grid never passes B when it does
// not. A single number A is the one value A. False, with
// the reason in `error`, for text of another form, a STEP that is not
// positive, B below A, or a grid of more than max_values values.
bool parse_grid(std::string_view text, std::vector<Decimal>& values, std::string& error, size_t max_values);

}  // namespace quorvel::mission
