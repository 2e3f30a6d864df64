/*
 * Turns option text into exact decimals, held as an integer mantissa and a power-of-ten scale, and
 * back into text. parse_decimal folds the exponent into the scale and normalises the result, so
 * that equal values get equal members. parse_grid parses its three parts that way, brings them to
 * one scale and steps with integers, so no binary rounding enters. Both hold results to 18 digits,
 * so that what decimal_text writes parses again.
 */
#include "mission/decimal.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "io/reader.h"

namespace quorvel::mission {

namespace {

// The parts, one after the other. (Appended one by one: "text" + a string
// temporary makes g++ 12's optimiser report a false -Wrestrict overlap.)
template <typename... Parts>
std::string cat(const Parts&... parts) {
    std::string s;
    (s.append(std::string_view(parts)), ...);
    return s;
}

// Any 18-digit number fits in int64_t, whose largest value is about 9.22E18, while some 19-digit
// ones do not. kPow10[kMaxDigits] is therefore also the first magnitude that is refused.
constexpr int kMaxDigits = 18;
constexpr int64_t kPow10[kMaxDigits + 1] = {1,
                                            10,
                                            100,
                                            1000,
                                            10000,
                                            100000,
                                            1000000,
                                            10000000,
                                            100000000,
                                            1000000000,
                                            10000000000,
                                            100000000000,
                                            1000000000000,
                                            10000000000000,
                                            100000000000000,
                                            1000000000000000,
                                            10000000000000000,
                                            100000000000000000,
                                            1000000000000000000};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Drops trailing zeros while the scale is positive, so 250 at scale 2 becomes 25 at scale 1, but
// 1500 at scale 0 keeps its zeros. The defaulted operator== compares members, so it depends on
// this single form.
Decimal normalised(int64_t m, int32_t scale) {
    while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
    }
    if (m == 0) scale = 0;
    return {m, scale};
}

// m scaled up from scale `from` to scale `to` (to >= from); false on overflow.
bool rescale(int64_t m, int32_t from, int32_t to, int64_t& out) {
    // The product is formed in 128 bits, where an int64_t times 10^18 cannot overflow, and is
    // range-checked before narrowing. A gap of more than 18 places is refused even for m = 0.
    const int32_t k = to - from;
    if (k < 0 || k > kMaxDigits) return false;
    const __int128 v = static_cast<__int128>(m) * kPow10[k];
    if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min()) return false;
    out = static_cast<int64_t>(v);
    return true;
}

}  // namespace

// out is written only at the end, so a failed parse leaves the caller's value as it was. Blanks
// are cut only at the two ends: "- 5" fails because no digit follows the sign.
bool parse_decimal(std::string_view text, Decimal& out) {
    const std::string_view s = trimmed(text);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::string digits;
    int32_t scale = 0;
    bool any_digit = false;
    while (i < s.size() && is_digit(s[i])) {
        any_digit = true;
        digits += s[i++];
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) {
            any_digit = true;
            digits += s[i++];
            ++scale;
        }
    }
    if (!any_digit) return false;
    int64_t exponent = 0;
    if (i < s.size()) {
        const char e = s[i];
        if (e != 'E' && e != 'e' && e != 'D' && e != 'd') return false;
        ++i;
        bool eneg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
        if (i == s.size()) return false;
        for (; i < s.size(); ++i) {
            // The exponent is tested before each further digit is added, which keeps it to at most
            // 10009 and clear of overflow.
            if (!is_digit(s[i]) || exponent > 1000) return false;
            exponent = exponent * 10 + (s[i] - '0');
        }
        if (eneg) exponent = -exponent;
    }
    // Leading zeros carry no digit of the value.
    const size_t first = digits.find_first_not_of('0');
    digits.erase(0, first == std::string::npos ? digits.size() : first);
    // Trailing zeros of the fraction neither.
    while (scale > 0 && !digits.empty() && digits.back() == '0') {
        digits.pop_back();
        --scale;
    }
    // Counted after the zeros above are gone, so 0.050 counts as one digit, while zeros that end a
    // whole number still count. The limit also keeps strtoll within range.
    if (digits.size() > static_cast<size_t>(kMaxDigits)) return false;
    int64_t m = digits.empty() ? 0 : std::strtoll(digits.c_str(), nullptr, 10);
    if (negative) m = -m;
    // The exponent moves the point: 1.5E-2 has scale 1 and becomes 15 at scale 3. A negative
    // result means zeros to add to a whole number, so 2E3 arrives here as scale -3 and becomes
    // 2000 at scale 0.
    int64_t sc = scale - exponent;
    if (m == 0) sc = 0;
    if (sc < 0) {
        if (!rescale(m, 0, static_cast<int32_t>(-sc), m) || -sc > kMaxDigits) return false;
        sc = 0;
    }
    if (sc > 2 * kMaxDigits) return false;
    // An exponent may not add digits beyond the most a number has (100e16
    // would be 19), so that every number's text reads back.
    if (m >= kPow10[kMaxDigits] || m <= -kPow10[kMaxDigits]) return false;
    out = normalised(m, static_cast<int32_t>(sc));
    return true;
}

std::string decimal_text(const Decimal& d) {
    const bool negative = d.mantissa < 0;
    // The magnitude as unsigned digits (the most negative mantissa included).
    const uint64_t mag = negative ? 0 - static_cast<uint64_t>(d.mantissa) : static_cast<uint64_t>(d.mantissa);
    // The digits are padded until at least one stands before the point: 37 at scale 2 becomes 037
    // and then 0.37. At scale 0 nothing follows the point, so 1500 ends in a bare one.
    std::string digits = std::to_string(mag);
    if (digits.size() <= static_cast<size_t>(d.scale))
        digits.insert(0, static_cast<size_t>(d.scale) + 1 - digits.size(), '0');
    const size_t point = digits.size() - static_cast<size_t>(d.scale);
    std::string t = negative ? "-" : "";
    t += digits.substr(0, point);
    t += '.';
    t += digits.substr(point);
    return t;
}

double decimal_value(const Decimal& d) { return std::strtod(decimal_text(d).c_str(), nullptr); }

// values is emptied first, and a failure inside the last loop leaves the values made so far in it,
// so callers must go by the return value. max_values limits only the A:B:STEP form.
bool parse_grid(std::string_view text, std::vector<Decimal>& values, std::string& error, size_t max_values) {
    values.clear();
    const size_t c1 = text.find(':');
    if (c1 == std::string_view::npos) {
        Decimal a;
        if (!parse_decimal(text, a)) {
            error = cat("'", shown(text), "' is neither a number nor A:B:STEP");
            return false;
        }
        values.push_back(a);
        return true;
    }
    const size_t c2 = text.find(':', c1 + 1);
    if (c2 == std::string_view::npos || text.find(':', c2 + 1) != std::string_view::npos) {
        error = cat("'", shown(text), "' is not of the form A:B:STEP");
        return false;
    }
    Decimal a, b, step;
    const std::string_view ta = text.substr(0, c1), tb = text.substr(c1 + 1, c2 - c1 - 1), ts = text.substr(c2 + 1);
    for (auto [t, d] : {std::pair{ta, &a}, std::pair{tb, &b}, std::pair{ts, &step}}) {
        if (!parse_decimal(t, *d)) {
            error = cat("'", shown(t), "' in '", shown(text), "' is not a number");
            return false;
        }
    }
    // At the finest of the three scales all parts are integers: 0.3:0.4:0.05 becomes 30, 40 and 5
    // at scale 2, hence three values, 0.3, 0.35 and 0.4.
    const int32_t scale = std::max({a.scale, b.scale, step.scale});
    int64_t am = 0, bm = 0, sm = 0;
    if (!rescale(a.mantissa, a.scale, scale, am) || !rescale(b.mantissa, b.scale, scale, bm) ||
        !rescale(step.mantissa, step.scale, scale, sm)) {
        error = cat("'", shown(text), "' has too many digits");
        return false;
    }
    if (sm <= 0) {
        error = cat("the step of '", shown(text), "' is not positive");
        return false;
    }
    if (bm < am) {
        error = cat("the end of '", shown(text), "' is below its start");
        return false;
    }
    // Values am + i sm <= bm, that is i <= (bm - am) / sm: exact decimals need
    // no tolerance, and a grid never goes past the B the user asked for.
    const __int128 count = (static_cast<__int128>(bm) - am) / sm + 1;
    if (count > static_cast<__int128>(max_values)) {
        error = cat("'", shown(text), "' has more than ", std::to_string(max_values), " values");
        return false;
    }
    for (int64_t i = 0; i < static_cast<int64_t>(count); ++i) {
        const __int128 v = am + static_cast<__int128>(i) * sm;
        if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min()) {
            error = cat("'", shown(text), "' has too many digits");
            return false;
        }
        // A later value may need more digits than A or STEP: 100000000000000000 stepped by 0.1 has
        // 19 digits at its second value, which ends the grid with an error.
        const Decimal d = normalised(static_cast<int64_t>(v), scale);
        // Each value must read back as typed: at most kMaxDigits digits.
        if (d.mantissa >= kPow10[kMaxDigits] || d.mantissa <= -kPow10[kMaxDigits]) {
            error = cat("'", shown(text), "' has too many digits");
            return false;
        }
        values.push_back(d);
    }
    return true;
}

std::string toml_number(const Decimal& d) {
    std::string t = decimal_text(d);
    if (!t.empty() && t.back() == '.') t += '0';
    return t;
}

}  // namespace quorvel::mission
