#include "io/format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>

namespace quorvel {

namespace {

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

// Powers of ten that fit 64 bits, 10^0 to 10^19.
constexpr uint64_t kPow10[20] = {1u,
                                 10u,
                                 100u,
                                 1000u,
                                 10000u,
                                 100000u,
                                 1000000u,
                                 10000000u,
                                 100000000u,
                                 1000000000u,
                                 10000000000u,
                                 100000000000u,
                                 1000000000000u,
                                 10000000000000u,
                                 100000000000000u,
                                 1000000000000000u,
                                 10000000000000000u,
                                 100000000000000000u,
                                 1000000000000000000u,
                                 10000000000000000000u};

// x >= 0 finite as m 2^e with the integer m below 2^24 (the stored bits).
uint64_t mantissa_of(float x, int& e) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t biased = bits >> 23 & 0xFFu;
    const uint32_t fraction = bits & 0x7FFFFFu;
    if (biased == 0) {  // subnormal or zero
        e = -149;
        return fraction;
    }
    e = static_cast<int>(biased) - 150;
    return fraction | 0x800000u;
}

// "00" to "99".
constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of v, at least d + 1 of them, the point placed before the last
// d; written at p from the last digit back, two at a time; the length
// returned.
size_t place_digits(char* p, uint64_t v, int d) {
    int digits = 1;
    while (digits < 20 && v >= kPow10[digits]) ++digits;
    if (digits < d + 1) digits = d + 1;
    const size_t len = static_cast<size_t>(digits) + (d > 0 ? 1u : 0u);
    char* out = p + len;
    int i = 0;
    for (; i + 2 <= d; i += 2) {
        const uint64_t r = v % 100;
        v /= 100;
        out -= 2;
        std::memcpy(out, kDigitPairs + 2 * r, 2);
    }
    if (i < d) {
        *--out = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    if (d > 0) *--out = '.';
    while (out - p >= 2) {
        const uint64_t r = v % 100;
        v /= 100;
        out -= 2;
        std::memcpy(out, kDigitPairs + 2 * r, 2);
    }
    if (out > p) *--out = static_cast<char>('0' + v % 10);
    return len;
}

// Fixed-point text of x with d decimals (0 <= d <= 18, |x| < 1e15), exactly
// rounded, ties to even, as the general conversion gives it: x = m 2^e with
// an integer m below 2^24, so x 10^d is computed exactly in 128 bits and
// rounded to an integer whose digits are then placed around the point.
// Writes at p (room for 36 characters) and returns the length. The sign is
// left to the caller.
size_t fixed_digits(char* p, float ax, int d) {
    using u128 = unsigned __int128;
    int e = 0;
    const uint64_t m = mantissa_of(ax, e);
    u128 q;
    if (e < 0 && d <= 10) {
        // m 10^d < 2^24 10^10 < 2^58: the product and the rounding fit 64
        // bits; a shift of 64 or more leaves 0, below half a unit.
        const uint64_t scaled = m * kPow10[d];
        const int k = -e;
        uint64_t q64 = 0;
        if (k < 64) {
            q64 = scaled >> k;
            const uint64_t rem = scaled - (q64 << k);
            const uint64_t half = uint64_t{1} << (k - 1);
            if (rem > half || (rem == half && (q64 & 1u) != 0)) ++q64;
        }
        return place_digits(p, q64, d);
    }
    const u128 scaled = static_cast<u128>(m) * kPow10[d];
    if (e >= 0) {
        q = scaled << e;
    } else {
        const int k = -e;
        if (k >= 128) {
            q = 0;  // below half a unit of the last decimal
        } else {
            q = scaled >> k;
            const u128 rem = scaled - (q << k);
            const u128 half = static_cast<u128>(1) << (k - 1);
            if (rem > half || (rem == half && (q & 1u) != 0)) ++q;
        }
    }
    // The digits of q, at least d + 1 of them, written from the last one
    // back, the point placed before the last d.
    if (q > UINT64_MAX) {
        char rev[40];
        int n = 0;
        do {
            rev[n++] = static_cast<char>('0' + static_cast<int>(q % 10u));
            q /= 10u;
        } while (q != 0);
        while (n < d + 1) rev[n++] = '0';
        size_t len = 0;
        for (int i = n - 1; i >= d; --i) p[len++] = rev[i];
        if (d > 0) {
            p[len++] = '.';
            for (int i = d - 1; i >= 0; --i) p[len++] = rev[i];
        }
        return len;
    }
    return place_digits(p, static_cast<uint64_t>(q), d);
}

// The digits of q, exactly `count` of them (q < 10^count <= 10^9), at p.
void place_exact_digits(char* p, uint32_t q, int count) {
    char* out = p + count;
    while (out - p >= 2) {
        const uint32_t r = q % 100u;
        q /= 100u;
        out -= 2;
        std::memcpy(out, kDigitPairs + 2 * r, 2);
    }
    if (out > p) *--out = static_cast<char>('0' + q);
}

// The d significant digits (1 <= d <= 9) of x > 0 with 1e-10 <= x < 1e15,
// exactly rounded, ties to even, and the decimal exponent k of the first
// (x ~ D.DDD 10^k), as the general scientific conversion gives them: x = m 2^e
// with an integer m below 2^24, so x 10^(d-1-k) is an exact quotient of two
// 128-bit integers. Returns the digits as an integer in [10^(d-1), 10^d).
uint64_t exponent_digits(float x, int d, int& k) {
    using u128 = unsigned __int128;
    int e = 0;
    const uint64_t m = mantissa_of(x, e);
    // First guess of the decimal exponent from the binary one, x < 2^(e+24)
    // (log10 2 is about 78913 / 2^18); the loop below corrects it by a step
    // if need be.
    k = ((e + 23) * 78913) >> 18;
    const uint64_t low = kPow10[d - 1];
    const uint64_t high = kPow10[d];
    for (;;) {
        const int shift = d - 1 - k;  // x 10^shift has d digits before the point
        if (e < 0 && e > -64 && shift >= 0 && shift <= 11) {
            // The usual case, a division by a power of two alone, in 64 bits:
            // m 10^shift < 2^24 10^11 < 2^61.
            const uint64_t num = m * kPow10[shift];
            const int s = -e;
            uint64_t q = num >> s;
            if (q >= high) {
                ++k;
                continue;
            }
            if (q < low) {
                --k;
                continue;
            }
            const uint64_t rem = num & ((uint64_t{1} << s) - 1u);
            const uint64_t half = uint64_t{1} << (s - 1);
            if (rem > half || (rem == half && (q & 1u) != 0)) ++q;
            if (q == high) {
                ++k;
                q = low;
            }
            return q;
        }
        // |shift| <= 19 for the arguments this takes (d <= 9, 1e-10 <= x < 1e15).
        u128 num = shift > 0 ? static_cast<u128>(m) * kPow10[shift] : static_cast<u128>(m);
        u128 den = shift < 0 ? kPow10[-shift] : 1u;
        u128 q, rem;
        if (e >= 0) {
            num <<= e;
            q = num / den;
            rem = num - q * den;
        } else if (den == 1) {
            // Division by a power of two alone: a shift (-e < 60 here).
            q = num >> -e;
            rem = num - (q << -e);
            den <<= -e;
        } else {
            den <<= -e;
            q = num / den;
            rem = num - q * den;
        }
        if (q >= high) {
            ++k;
            continue;
        }
        if (q < low) {
            --k;
            continue;
        }
        if (2 * rem > den || (2 * rem == den && (q & 1u) != 0)) ++q;
        if (q == high) {
            // Rounded up into the next decade: 9.99.. becomes 1.00.. 10^(k+1).
            ++k;
            q = low;
        }
        return static_cast<uint64_t>(q);
    }
}

// The common F field: 0 <= d <= 10, |x| < 2^23 and a width of 1 to 32
// columns, which holds for nearly every field of the report and the log.
bool is_common_f(int w, int d, uint32_t bits) {
    return static_cast<unsigned>(d) <= 10u && (bits & 0x7FFFFFFFu) < 0x4B000000u &&
           static_cast<unsigned>(w - 1) < 32u;
}

// The digits of q with the point before the last D, at least one digit
// before it (and the point also for D = 0: "123."), written from the last
// character back to p; the new start returned. Two digits at a time, in
// 32 bits when q allows it; the decimals unrolled for each count.
template <int D, class U>
char* place_fixed_back(char* p, U q) {
    for (int left = D; left >= 2; left -= 2) {
        const U r = q % 100u;
        q /= 100u;
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * r, 2);
    }
    if constexpr (D % 2 != 0) {
        *--p = static_cast<char>('0' + q % 10u);
        q /= 10u;
    }
    *--p = '.';
    while (q >= 100u) {
        const U r = q % 100u;
        q /= 100u;
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * r, 2);
    }
    if (q >= 10u) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * q, 2);
    } else {
        *--p = static_cast<char>('0' + q);
    }
    return p;
}

// Longest text of a common F field: sign, 7 digits before the point
// (|x| < 2^23), the point, 10 decimals.
constexpr size_t kCommonText = 19;

// The text of a common F field with D decimals, ending at `end`; its length
// returned. x = m 2^-k (k >= 1, m below 2^24), so x 10^D = m 10^D 2^-k with
// m 10^D below 2^58: the rounding to D decimals, ties to even, is one shift
// and one compare in 64 bits, as in fixed_digits.
template <int D>
size_t common_f_text(char* end, uint32_t bits) {
    const uint32_t biased = bits >> 23 & 0xFFu;
    const uint32_t fraction = bits & 0x7FFFFFu;
    const uint64_t m = biased == 0 ? fraction : (fraction | 0x800000u);
    const int k = biased == 0 ? 149 : 150 - static_cast<int>(biased);
    // A shift of 64 or more leaves 0: the value is below half a unit.
    uint64_t q = 0;
    if (k < 64) {
        const uint64_t scaled = m * kPow10[D];
        q = scaled >> k;
        const uint64_t rem = scaled & ((uint64_t{1} << k) - 1u);
        const uint64_t half = uint64_t{1} << (k - 1);
        if (rem > half || (rem == half && (q & 1u) != 0)) ++q;
    }
    char* p = q <= UINT32_MAX ? place_fixed_back<D>(end, static_cast<uint32_t>(q)) : place_fixed_back<D>(end, q);
    // Negative values, also those that round to zero and -0, keep their sign.
    if (bits >> 31 != 0u) *--p = '-';
    return static_cast<size_t>(end - p);
}

using CommonText = size_t (*)(char*, uint32_t);
constexpr CommonText kCommonTexts[11] = {common_f_text<0>, common_f_text<1>, common_f_text<2>, common_f_text<3>,
                                         common_f_text<4>, common_f_text<5>, common_f_text<6>, common_f_text<7>,
                                         common_f_text<8>, common_f_text<9>, common_f_text<10>};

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
        if (x < 0) out += '-';
        if (k < -4 || k >= 7) {
            out += dig[0];
            out += '.';
            out.append(dig + 1, static_cast<size_t>(keep - 1));
            out += 'E';
            out += k < 0 ? '-' : '+';
            const int ak = k < 0 ? -k : k;
            out += static_cast<char>('0' + ak / 10);
            out += static_cast<char>('0' + ak % 10);
        } else if (k >= 0) {
            // k + 1 digits before the point, the rest after it.
            const int before = k + 1;
            out.append(dig, static_cast<size_t>(before));
            out += '.';
            if (keep > before) out.append(dig + before, static_cast<size_t>(keep - before));
        } else {
            out += "0.";
            out.append(static_cast<size_t>(-k - 1), '0');
            out.append(dig, static_cast<size_t>(keep));
        }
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
