#include "io/format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "io/digits.h"

namespace quorvel {

namespace {

using digits::exponent_digits;
using digits::fixed_digits;
using digits::is_common_f;
using digits::kCommonText;
using digits::kCommonTexts;
using digits::place_exact_digits;

// Longest text the field rules ever keep of a fixed-point or exponent
// conversion; a longer conversion is cut here, as the runtime's 64-byte
// buffer cut it before these fields were built on std::to_chars.
constexpr size_t kMaxConversion = 63;

// Beyond this many decimals a float's exact expansion (at most 149 fractional
// digits) has only zeros left, so more decimals change nothing in the kept text.
constexpr int kMaxUsefulDecimals = 160;

void put_stars(std::string& out, int w) { out.append(w > 0 ? static_cast<size_t>(w) : 0u, '*'); }

// Appends the text right-justified in w columns, or asterisks when it does not fit.
void put_right(std::string& out, int w, const char* p, size_t n) {
    if (w < 0 || n > static_cast<size_t>(w)) {
        put_stars(out, w);
        return;
    }
    // The whole field as blanks, then the text over its end.
    const size_t start = out.size();
    out.append(static_cast<size_t>(w), ' ');
    char* dst = out.data() + start + (static_cast<size_t>(w) - n);
    std::memcpy(dst, p, n);
}

void put_right(std::string& out, int w, std::string_view s) { put_right(out, w, s.data(), s.size()); }

// Text of a non-finite value as the runtime prints it, or asterisks.
void put_non_finite(std::string& out, int w, float x) {
    if (std::isnan(x)) {
        put_right(out, w, "NaN");
        return;
    }
    const bool neg = std::signbit(x);
    const std::string_view longform = neg ? "-Infinity" : "Infinity";
    if (static_cast<int>(longform.size()) <= w) put_right(out, w, longform);
    else put_right(out, w, neg ? "-Inf" : "Inf");
}

// Drops the leading zero of "0.xxx" or "-0.xxx" when the text is wider than
// its field; p[0..n) is the text, and the new length is returned.
size_t drop_leading_zero(char* p, size_t n, int w) {
    if (static_cast<int>(n) <= w) return n;
    if (n >= 2 && p[0] == '0' && p[1] == '.') {
        std::memmove(p, p + 1, n - 1);
        return n - 1;
    }
    if (n >= 3 && p[0] == '-' && p[1] == '0' && p[2] == '.') {
        std::memmove(p + 1, p + 2, n - 2);
        return n - 1;
    }
    return n;
}

// Copies n <= 32 characters with a few fixed-size moves that stay inside
// [dst, dst + n).
inline void copy_short(char* dst, const char* src, size_t n) {
    if (n >= 16) {
        std::memcpy(dst, src, 16);
        std::memcpy(dst + n - 16, src + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + n - 4, src + n - 4, 4);
    } else {
        for (size_t i = 0; i < n; ++i) dst[i] = src[i];
    }
}

constexpr char kBlanks[33] = "                                ";
constexpr char kStars[33] = "********************************";

// A common F field in w columns at dst, which has room for 32 characters
// (the field and its scratch).
[[gnu::always_inline]] inline void common_f_field(char* dst, int w, int d, uint32_t bits) {
    char text[kCommonText + 1];
    char* const end = text + sizeof text;
    const size_t n = kCommonTexts[d](end, bits);
    const size_t width = static_cast<size_t>(w);
    if (n <= width) {
        std::memcpy(dst, kBlanks, 32);
        copy_short(dst + width - n, end - n, n);
        return;
    }
    // Too wide: without the leading zero of "0.xx" it may just fit.
    if (drop_leading_zero(end - n, n, w) <= width) copy_short(dst, end - n, width);
    else std::memcpy(dst, kStars, 32);
}

// The text of E(., d) of a finite x before it is fitted to its field, at s
// (room for d + 8 characters); its length returned.
size_t e_text(char* s, int d, float x) {
    const bool neg = std::signbit(x);
    const size_t digits = static_cast<size_t>(d > 0 ? d : 0);
    size_t n = 0;
    if (neg) s[n++] = '-';
    s[n++] = '0';
    s[n++] = '.';
    int exp10 = 0;
    const float ax = std::fabs(x);
    if (x != 0.0f && d > 0 && d <= 9 && ax >= 1e-10f && ax < 1e15f) {
        int k = 0;
        const uint64_t q = exponent_digits(ax, d, k);
        place_exact_digits(s + n, static_cast<uint32_t>(q), d);
        n += static_cast<size_t>(d);
        exp10 = k + 1;
    } else if (x != 0.0f && d > 0) {
        // Scientific form D.DDDDe+XX: the mantissa digits and the exponent
        // of the leading digit. A float has at most 112 significant digits
        // in its exact expansion; beyond them the digits are zeros.
        char buf[128];
        const int prec = d - 1 < 112 ? d - 1 : 112;
        const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(static_cast<double>(x)),
                                     std::chars_format::scientific, prec);
        const char* e = buf;
        while (e < r.ptr && *e != 'e') ++e;
        for (const char* c = buf; c < e; ++c)
            if (*c != '.') s[n++] = *c;
        std::memset(s + n, '0', static_cast<size_t>(d - 1 - prec));
        n += static_cast<size_t>(d - 1 - prec);
        int ev = 0;
        const char* q = e + 1;
        const bool eneg = *q == '-';
        std::from_chars(q + 1, r.ptr, ev);
        exp10 = (eneg ? -ev : ev) + 1;
    } else {
        std::memset(s + n, '0', digits);
        n += digits;
    }
    const int ae = std::abs(exp10);
    if (ae <= 99) s[n++] = 'E';
    s[n++] = exp10 < 0 ? '-' : '+';
    if (ae > 99) s[n++] = static_cast<char>('0' + ae / 100 % 10);
    s[n++] = static_cast<char>('0' + ae / 10 % 10);
    s[n++] = static_cast<char>('0' + ae % 10);
    return n;
}

}  // namespace

void put_f(std::string& out, int w, int d, float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    if (is_common_f(w, d, bits)) {
        char field[32];
        common_f_field(field, w, d, bits);
        out.append(field, static_cast<size_t>(w));
        return;
    }
    if (!std::isfinite(x)) {
        put_non_finite(out, w, x);
        return;
    }
    const double v = static_cast<double>(x);
    if (std::fabs(v) >= 1e30) {
        put_stars(out, w);
        return;
    }
    // A negative count of decimals means the runtime's default of six.
    int dd = d < 0 ? 6 : d;
    if (dd > kMaxUsefulDecimals) dd = kMaxUsefulDecimals;
    // Sign, 30 integer digits, point, decimals, the point added for d = 0.
    char buf[1 + 30 + 1 + kMaxUsefulDecimals + 2];
    char* p = buf + 1;  // room for a sign in front
    size_t n;
    if (dd <= 18 && std::fabs(v) < 1e15) {
        char* q = p;
        if (std::signbit(x)) *q++ = '-';
        n = static_cast<size_t>(q - p) + fixed_digits(q, std::fabs(x), dd);
    } else {
        const auto r = std::to_chars(p, buf + sizeof buf - 1, v, std::chars_format::fixed, dd);
        n = static_cast<size_t>(r.ptr - p);
    }
    if (n > kMaxConversion) n = kMaxConversion;
    // A negative value that rounds to zero keeps its sign; so does -0.
    if (p[0] != '-' && std::signbit(x)) {
        *--p = '-';
        ++n;
    }
    if (d == 0) p[n++] = '.';
    n = drop_leading_zero(p, n, w);
    put_right(out, w, p, n);
}

void put_e(std::string& out, int w, int d, float x) {
    if (!std::isfinite(x)) {
        put_non_finite(out, w, x);
        return;
    }
    // "-0." the digits, then "E+dd" (or "+ddd" for a three-digit exponent),
    // built in place: the usual fields fit the small buffer, a longer one
    // (more digits than a float has) goes to a string of its own.
    const size_t digits = static_cast<size_t>(d > 0 ? d : 0);
    const size_t len_max = digits + 8;
    char small[64];
    std::string large;
    char* s = small;
    if (len_max > sizeof small) {
        large.resize(len_max);
        s = large.data();
    }
    size_t n = e_text(s, d, x);
    n = drop_leading_zero(s, n, w);
    put_right(out, w, s, n);
}

void put_i(std::string& out, int w, int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    put_right(out, w, buf, static_cast<size_t>(r.ptr - buf));
}

void put_int(std::string& out, int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<size_t>(r.ptr - buf));
}

void put_free_real(std::string& out, float x) {
    if (!std::isfinite(x)) {
        out += std::isnan(x) ? "NaN" : (x < 0 ? "-Infinity" : "Infinity");
        return;
    }
    if (x == 0.0f) {
        out += std::signbit(x) ? "-0." : "0.";
        return;
    }
    // Seven significant digits, trailing zeros dropped, the exponent form
    // for exponents below -4 or above 6, as the %.7G conversion does.
    const float ax = std::fabs(x);
    if (ax >= 1e-10f && ax < 1e15f) {
        int k = 0;
        const uint64_t q = exponent_digits(ax, 7, k);
        char dig[8];
        place_exact_digits(dig, static_cast<uint32_t>(q), 7);
        int keep = 7;
        while (keep > 1 && dig[keep - 1] == '0') --keep;
        // Built in place (at most "-0.000" and 7 digits, or "-D.DDDDDDE-10")
        // and appended at once.
        char text[24];
        size_t n = 0;
        if (x < 0) text[n++] = '-';
        if (k < -4 || k >= 7) {
            text[n++] = dig[0];
            text[n++] = '.';
            std::memcpy(text + n, dig + 1, static_cast<size_t>(keep - 1));
            n += static_cast<size_t>(keep - 1);
            text[n++] = 'E';
            text[n++] = k < 0 ? '-' : '+';
            const int ak = k < 0 ? -k : k;
            text[n++] = static_cast<char>('0' + ak / 10);
            text[n++] = static_cast<char>('0' + ak % 10);
        } else if (k >= 0) {
            // k + 1 digits before the point, the rest after it.
            const int before = k + 1;
            std::memcpy(text + n, dig, static_cast<size_t>(before));
            n += static_cast<size_t>(before);
            text[n++] = '.';
            if (keep > before) {
                std::memcpy(text + n, dig + before, static_cast<size_t>(keep - before));
                n += static_cast<size_t>(keep - before);
            }
        } else {
            text[n++] = '0';
            text[n++] = '.';
            for (int z = 0; z < -k - 1; ++z) text[n++] = '0';
            std::memcpy(text + n, dig, static_cast<size_t>(keep));
            n += static_cast<size_t>(keep);
        }
        out.append(text, n);
        return;
    }
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(x), std::chars_format::general, 7);
    const char* e = buf;
    while (e < r.ptr && *e != 'e') ++e;
    out.append(buf, static_cast<size_t>(e - buf));
    if (std::memchr(buf, '.', static_cast<size_t>(e - buf)) == nullptr) out += '.';
    if (e < r.ptr) {
        out += 'E';
        out.append(e + 1, static_cast<size_t>(r.ptr - (e + 1)));
    }
}

std::string fmt_f(int w, int d, float x) {
    std::string s;
    put_f(s, w, d, x);
    return s;
}

std::string fmt_e(int w, int d, float x) {
    std::string s;
    put_e(s, w, d, x);
    return s;
}

std::string fmt_i(int w, int64_t v) {
    std::string s;
    put_i(s, w, v);
    return s;
}

std::string fmt_free_real(float x) {
    std::string s;
    put_free_real(s, x);
    return s;
}

std::string shortest_text(float x) {
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, x);
    return std::string(b, r.ptr);
}

Line& Line::F(int w, int d, float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    if (!is_common_f(w, d, bits)) return F_other(w, d, x);
    common_f_field(room(static_cast<size_t>(w)), w, d, bits);
    size_ += static_cast<size_t>(w);
    return *this;
}

Line& Line::F_other(int w, int d, float x) {
    std::string field;
    put_f(field, w, d, x);
    return A(field);
}

Line& Line::E(int w, int d, float x) {
    if (w <= 0 || d > 56 || !std::isfinite(x)) {
        std::string field;
        put_e(field, w, d, x);
        return A(field);
    }
    char text[64];
    return right(w, text, drop_leading_zero(text, e_text(text, d, x), w));
}

Line& Line::I(int w, int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    if (w <= 0) return *this;
    return right(w, buf, static_cast<size_t>(r.ptr - buf));
}

Line& Line::right(int w, const char* text, size_t n) {
    const size_t width = static_cast<size_t>(w);
    char* dst = room(width);
    if (width <= 32 && n <= width) {
        // The usual field: 32 blanks in one move (the slack beyond the end
        // takes what is past the field), then the text over its end.
        std::memcpy(dst, kBlanks, 32);
        copy_short(dst + width - n, text, n);
        size_ += width;
        return *this;
    }
    if (n > width) {
        std::memset(dst, '*', width);
    } else {
        std::memset(dst, ' ', width - n);
        std::memcpy(dst + width - n, text, n);
    }
    size_ += width;
    return *this;
}

Line& Line::X(int n) {
    if (n <= 0) return *this;
    // Up to 32 blanks in one move: the scratch beyond the end takes the rest.
    if (n <= 32) std::memcpy(room(static_cast<size_t>(n)), kBlanks, 32);
    else std::memset(room(static_cast<size_t>(n)), ' ', static_cast<size_t>(n));
    size_ += static_cast<size_t>(n);
    return *this;
}

Line& Line::A(std::string_view t) {
    if (t.empty()) return *this;
    std::memcpy(room(t.size()), t.data(), t.size());
    size_ += t.size();
    return *this;
}

Line& Line::A(int w, std::string_view t) {
    if (w <= 0) return *this;
    const size_t n = t.size() < static_cast<size_t>(w) ? t.size() : static_cast<size_t>(w);
    char* dst = room(static_cast<size_t>(w));
    std::memcpy(dst, t.data(), n);
    std::memset(dst + n, ' ', static_cast<size_t>(w) - n);
    size_ += static_cast<size_t>(w);
    return *this;
}

Line& Line::operator=(const Line& o) {
    if (this != &o) {
        size_ = 0;
        A(o.view());
    }
    return *this;
}

Line& Line::operator=(Line&& o) noexcept {
    if (this != &o) {
        release();
        take(o);
    }
    return *this;
}

void Line::grow(size_t n) {
    size_t cap = cap_ * 2;
    if (cap < size_ + n) cap = size_ + n;
    char* bigger = new char[cap];
    std::memcpy(bigger, data_, size_);
    release();
    data_ = bigger;
    cap_ = cap;
}

void Line::take(Line& o) noexcept {
    if (o.data_ == o.small_) {
        data_ = small_;
        cap_ = sizeof small_;
        std::memcpy(small_, o.small_, o.size_);
    } else {
        data_ = o.data_;
        cap_ = o.cap_;
    }
    size_ = o.size_;
    o.data_ = o.small_;
    o.cap_ = sizeof o.small_;
    o.size_ = 0;
}

void Line::release() noexcept {
    if (data_ != small_) delete[] data_;
    data_ = small_;
    cap_ = sizeof small_;
}

}  // namespace quorvel
