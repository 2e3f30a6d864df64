#include "io/reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace quorvel {

namespace {

std::string describe(const std::string& file, int32_t record, int32_t c1, int32_t c2, const std::string& found,
                     const std::string& what_wrong) {
    std::string m = "read error in file '" + printable(file) + "', record " + std::to_string(record);
    if (c1 > 0)
        m += ", columns " + std::to_string(c1) + "-" + std::to_string(c2) + ": found '" + printable(found) + "'";
    m += ": " + what_wrong;
    return m;
}

// Length of the UTF-8 sequence of a printable character (U+00A0 and up) at
// the start of s; 0 when s does not start with one.
size_t printable_utf8(std::string_view s) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    size_t n = 0;
    uint32_t cp = 0;
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
        cp = c & 0x1fu;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        cp = c & 0x0fu;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        cp = c & 0x07u;
    } else {
        return 0;
    }
    if (s.size() < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xc0u) != 0x80u) return 0;
        cp = (cp << 6) | (b(i) & 0x3fu);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || cp < 0xa0) return 0;
    return n;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string printable(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
            ++i;
        } else if (const size_t n = c >= 0x80 ? printable_utf8(text.substr(i)) : 0; n > 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xfu];
            ++i;
        }
    }
    return out;
}

// The message holds no NUL (every field text in it is made printable), so
// what() carries all of it.
ReadError::ReadError(std::string file, int32_t record, int32_t col_first, int32_t col_last, std::string found,
                     std::string what_wrong)
    : std::runtime_error(describe(file, record, col_first, col_last, found, what_wrong)),
      message_(std::runtime_error::what()),
      file_(std::move(file)),
      record_(record),
      col_first_(col_first),
      col_last_(col_last),
      found_(std::move(found)) {}

std::string shown(std::string_view text, size_t max_bytes) {
    if (text.size() <= max_bytes) return printable(text);
    // Not cut inside a UTF-8 sequence: its continuation bytes would show as \xNN.
    size_t n = max_bytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0u) == 0x80u) --n;
    return printable(text.substr(0, n)) + "... (" + std::to_string(text.size()) + " bytes)";
}

bool parse_int_field(std::string_view text, int32_t& out) {
    std::string s;
    for (char c : text)
        if (c != ' ') s += c;
    if (s.empty()) {
        out = 0;
        return true;
    }
    size_t i = 0;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        i = 1;
    }
    if (i == s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!is_digit(s[i])) return false;
        v = v * 10 + (s[i] - '0');
        if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    if (neg) v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return false;
    out = static_cast<int32_t>(v);
    return true;
}

namespace {

// Any field by the rules: blanks removed, the number rebuilt as text and
// converted by strtof.
bool parse_real_general(std::string_view text, int implied_decimals, float& out) {
    std::string s;
    for (char c : text)
        if (c != ' ') s += c;
    if (s.empty()) {
        out = 0.0f;
        return true;
    }
    size_t i = 0;
    std::string sign;
    if (s[i] == '+' || s[i] == '-') sign = s[i++] == '-' ? "-" : "";
    std::string intpart, fracpart;
    bool point = false;
    while (i < s.size() && is_digit(s[i])) intpart += s[i++];
    if (i < s.size() && s[i] == '.') {
        point = true;
        ++i;
        while (i < s.size() && is_digit(s[i])) fracpart += s[i++];
    }
    if (intpart.empty() && fracpart.empty()) return false;
    long exponent = 0;
    if (i < s.size()) {
        // Exponent: a letter E or D with an optional sign, or a sign alone.
        if (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd') ++i;
        else if (s[i] != '+' && s[i] != '-') return false;
        bool eneg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
        if (i == s.size()) return false;
        std::string ed;
        while (i < s.size() && is_digit(s[i])) ed += s[i++];
        if (i != s.size() || ed.empty() || ed.size() > 6) return false;
        exponent = std::strtol(ed.c_str(), nullptr, 10);
        if (eneg) exponent = -exponent;
    }
    std::string num = sign + (intpart.empty() ? "0" : intpart);
    if (!point) exponent -= implied_decimals;
    if (!fracpart.empty()) num += "." + fracpart;
    num += 'e';
    num += std::to_string(exponent);
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(num.c_str(), &end);
    if (end == nullptr || *end != '\0') return false;
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

// Powers of ten up to the last that a float holds exactly, and the largest
// integer below which every integer is a float.
constexpr float kPow10f[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr uint32_t kExactMantissa = 16777216u;

// The common field: blanks only around one block of text that is an optional
// sign, digits and at most one decimal point (at least one digit), then
// perhaps an exponent E with sign and digits. Converted in place; false when the field is
// not of that shape or the conversion is not exact-and-finite, so that the
// general path decides.
bool parse_real_plain(std::string_view text, int implied_decimals, float& out) {
    size_t first = 0, last = text.size();
    while (first < last && text[first] == ' ') ++first;
    while (last > first && text[last - 1] == ' ') --last;
    if (first == last) return false;
    const char* p = text.data() + first;
    const char* const end = text.data() + last;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    const char* const body = p;
    // The digits (before the point, then after it) as one integer while
    // there are at most 18 of them, and the count of those after the point.
    uint64_t mantissa = 0;
    int32_t count = 0;
    const char* q = body;
    for (; q < end && is_digit(*q); ++q, ++count) mantissa = mantissa * 10u + static_cast<uint32_t>(*q - '0');
    const bool point = q < end && *q == '.';
    int32_t decimals = 0;
    if (point) {
        const char* const first_decimal = ++q;
        for (; q < end && is_digit(*q); ++q) mantissa = mantissa * 10u + static_cast<uint32_t>(*q - '0');
        decimals = static_cast<int32_t>(q - first_decimal);
        count += decimals;
    }
    if (count == 0) return false;
    if (q < end && *q != 'E' && *q != 'e') return false;
    // Without an exponent, digits of a float's own mantissa (at most 2^24)
    // and a power of ten a float holds exactly (10^10 at most): one
    // multiplication or division of two exact floats, correctly rounded,
    // gives the nearest float, as the library's conversion does.
    if (q == end && count <= 18 && mantissa <= kExactMantissa) {
        const int32_t places = point ? decimals : implied_decimals;
        if (places >= 0 && places <= 10) {
            const float v = static_cast<float>(static_cast<uint32_t>(mantissa)) / kPow10f[places];
            out = neg ? -v : v;
            return true;
        }
    }
    if (q < end) {
        // An exponent: E, an optional sign and one to six digits, with the
        // decimal point written (or no implied decimals to shift by).
        if (!point && implied_decimals != 0) return false;
        ++q;
        if (q < end && (*q == '+' || *q == '-')) ++q;
        const char* const exp_digits = q;
        for (; q < end; ++q)
            if (!is_digit(*q)) return false;
        if (q == exp_digits || q - exp_digits > 6) return false;
    }
    float v = 0.0f;
    std::from_chars_result r{};
    if (point || implied_decimals == 0) {
        r = std::from_chars(body, end, v, std::chars_format::general);
    } else {
        // Digits with implied decimals: the digits and a negative exponent.
        if (implied_decimals < 0 || implied_decimals > 99) return false;
        char buf[96];
        const size_t n = static_cast<size_t>(end - body);
        if (n + 4 > sizeof buf) return false;
        std::copy(body, end, buf);
        size_t k = n;
        buf[k++] = 'e';
        buf[k++] = '-';
        if (implied_decimals >= 10) buf[k++] = static_cast<char>('0' + implied_decimals / 10);
        buf[k++] = static_cast<char>('0' + implied_decimals % 10);
        r = std::from_chars(buf, buf + k, v, std::chars_format::general);
        if (r.ec != std::errc() || r.ptr != buf + k) return false;
        r.ptr = end;
    }
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return false;
    out = neg ? -v : v;
    return true;
}

}  // namespace

bool parse_real_field(std::string_view text, int implied_decimals, float& out) {
    if (parse_real_plain(text, implied_decimals, out)) return true;
    return parse_real_general(text, implied_decimals, out);
}

bool parse_real_decimal(std::string_view text, int implied_decimals, FieldDecimal& out) {
    float check = 0.0f;
    if (!parse_real_field(text, implied_decimals, check)) return false;
    std::string s;
    for (char c : text)
        if (c != ' ') s += c;
    if (s.empty()) {
        out = {};
        return true;
    }
    size_t i = 0;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
    int64_t digits = 0;
    int significant = 0;
    long exponent = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!is_digit(c)) break;
        if (digits == 0 && c == '0') {
            if (point) --exponent;
            continue;
        }
        if (++significant > 18) return false;
        digits = digits * 10 + (c - '0');
        if (point) --exponent;
    }
    if (i < s.size()) {
        if (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd') ++i;
        bool eneg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
        long e = 0;
        for (; i < s.size() && is_digit(s[i]); ++i) e = e * 10 + (s[i] - '0');
        exponent += eneg ? -e : e;
    }
    if (!point) exponent -= implied_decimals;
    out.digits = neg ? -digits : digits;
    out.exponent = digits == 0 ? 0 : static_cast<int32_t>(exponent);
    return true;
}

std::string_view Record::field(int width) const {
    if (width <= 0 || static_cast<size_t>(col_) >= text_.size()) return {};
    return std::string_view(text_).substr(static_cast<size_t>(col_), static_cast<size_t>(width));
}

std::string_view Record::columns(int first_column, int width) const {
    const size_t first = static_cast<size_t>(first_column > 0 ? first_column - 1 : 0);
    if (width <= 0 || first >= text_.size()) return {};
    return std::string_view(text_).substr(first, static_cast<size_t>(width));
}

int32_t Record::integer(int width) {
    const std::string_view f = field(width);
    int32_t v = 0;
    if (!parse_int_field(f, v))
        throw ReadError(file_, number_, col_ + 1, col_ + width, std::string(f), "not an integer");
    col_ += width;
    return v;
}

float Record::real(int width, int implied_decimals) {
    const std::string_view f = field(width);
    float v = 0.0f;
    if (!parse_real_field(f, implied_decimals, v))
        throw ReadError(file_, number_, col_ + 1, col_ + width, std::string(f), "not a number");
    col_ += width;
    return v;
}

std::string Record::text(int width) {
    std::string s(field(width));
    s.resize(static_cast<size_t>(width > 0 ? width : 0), ' ');
    col_ += width;
    return s;
}

}  // namespace quorvel
