#include "results/number.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "io/digits.h"

namespace quorvel {

namespace {

using u128 = unsigned __int128;

// The digits of v (v < 10^20), written from `end` back; the new start returned.
char* put_digits_back(char* end, uint64_t v) {
    while (v >= 100u) {
        const uint64_t r = v % 100u;
        v /= 100u;
        end -= 2;
        std::memcpy(end, digits::kDigitPairs + 2 * r, 2);
    }
    if (v >= 10u) {
        end -= 2;
        std::memcpy(end, digits::kDigitPairs + 2 * v, 2);
    } else {
        *--end = static_cast<char>('0' + v);
    }
    return end;
}

// The plain decimal of a float x with 1e-5 <= |x| < 1e16 (or 0) as the
// library's shortest fixed conversion writes it, at buf (room for 40
// characters); its length returned, or 0 where this leaves it to the
// library. A float is m 2^e with an integer m below 2^24:
//  - a whole number (1e16 < 2^54) is written exactly, every digit, as the
//    library does for whole numbers;
//  - otherwise the value reads back from every decimal strictly inside
//    half a unit of the last place on either side, from the ends too when m
//    is even (reading rounds ties to even); below a power of two the unit
//    under it is half the one above. The decimal written has the fewest
//    decimals of those, and of those the one nearest x (of two equally near,
//    the even one). With x = m 2^-s, the bounds over 2^(s+2) are 4m - 2 (or
//    4m - 1 below a power of two) and 4m + 2; times 10^p they are exact
//    integers in 128 bits, so a decimal with p decimals exists when an
//    integer N lies between them after the shift by s + 2.
size_t plain_float_text(char* buf, float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t abits = bits & 0x7FFFFFFFu;
    const uint32_t biased = abits >> 23;
    const uint32_t fraction = abits & 0x7FFFFFu;
    char* const end = buf + 40;
    char* p = end;
    if (abits == 0) {
        *--p = '0';
    } else if (biased == 0) {
        return 0;  // subnormal: outside the plain range anyway
    } else {
        const uint64_t m = fraction | 0x800000u;
        const int e = static_cast<int>(biased) - 150;
        if (e >= 0) {
            if (e > 40) return 0;
            p = put_digits_back(p, m << e);
        } else {
            const int s = -e;
            if (s < 24 && (m & ((uint64_t{1} << s) - 1u)) == 0) {
                p = put_digits_back(p, m >> s);
            } else {
                if (s > 60) return 0;
                const int t = s + 2;
                const u128 lo = 4 * m - (fraction == 0 && biased > 1 ? 1u : 2u);
                const u128 hi = 4 * m + 2;
                const bool inclusive = (m & 1u) == 0;
                const u128 mask = (static_cast<u128>(1) << t) - 1u;
                // The least and greatest N with p decimals inside the bounds.
                const auto range = [&](int dec, uint64_t& nmin, uint64_t& nmax) {
                    const u128 l = lo * digits::kPow10[dec];
                    const u128 h = hi * digits::kPow10[dec];
                    u128 a = l >> t;
                    if ((l & mask) != 0 || !inclusive) ++a;
                    u128 b = h >> t;
                    if ((h & mask) == 0 && !inclusive) --b;
                    nmin = static_cast<uint64_t>(a);
                    nmax = static_cast<uint64_t>(b);
                    return a <= b;
                };
                // The bounds are 2^-s apart (3/4 of that below a power of
                // two): with 10^-p below that, a decimal with p decimals
                // lies between them. Fewer decimals from there down while
                // one still does.
                int dec = ((s * 78913) >> 18) + 2;
                if (dec > 19) return 0;
                uint64_t nmin = 0, nmax = 0;
                while (!range(dec, nmin, nmax)) {
                    if (++dec > 19) return 0;
                }
                uint64_t amin = 0, amax = 0;
                while (dec > 1 && range(dec - 1, amin, amax)) {
                    --dec;
                    nmin = amin;
                    nmax = amax;
                }
                // The one nearest x of those between the bounds.
                const u128 v = static_cast<u128>(4 * m) * digits::kPow10[dec];
                uint64_t n = static_cast<uint64_t>(v >> t);
                const u128 rem = v & mask;
                if (rem != 0) {
                    const u128 half = static_cast<u128>(1) << (t - 1);
                    if (n < nmin) ++n;
                    else if (n + 1 <= nmax && (rem > half || (rem == half && (n & 1u) != 0))) ++n;
                }
                // n with its point before the last `dec` digits.
                char* q = put_digits_back(p, n);
                const int count = static_cast<int>(p - q);
                if (count > dec) {
                    std::memmove(q - 1, q, static_cast<size_t>(count - dec));
                    p[-dec - 1] = '.';
                    p = q - 1;
                } else {
                    const int zeros = dec - count;
                    q -= zeros;
                    std::memset(q, '0', static_cast<size_t>(zeros));
                    *--q = '.';
                    *--q = '0';
                    p = q;
                }
            }
        }
    }
    if (bits >> 31 != 0u) *--p = '-';
    const size_t n = static_cast<size_t>(end - p);
    std::memmove(buf, p, n);
    return n;
}

// Plain decimals for the magnitudes a result has (200000, not the shorter
// 2e+05 that a reader of a CSV would take for a rounded value); the exponent
// form only for magnitudes that would need long runs of zeros. Either is the
// shortest text of its form that reads back as x in x's own type, at most
// 24 characters for the exponent form ("-2.2250738585072014e-308") and
// 1 + 16 + 1 + 5 + 17 for the plain one.
template <typename Real>
void append_shortest(std::string& out, Real x) {
    if (std::isnan(x)) {
        out += "nan";
        return;
    }
    if (std::isinf(x)) {
        out += x > 0 ? "inf" : "-inf";
        return;
    }
    char buf[64];
    const Real a = std::fabs(x);
    const bool plain = a == Real(0) || (a >= Real(1e-5) && a < Real(1e16));
    if constexpr (std::is_same_v<Real, float>) {
        if (plain) {
            const size_t n = plain_float_text(buf, x);
            if (n != 0) {
                out.append(buf, n);
                return;
            }
        }
    }
    const auto r = plain ? std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, r.ptr);
}

}  // namespace

void append_result_number(std::string& out, float x) { append_shortest(out, x); }
void append_result_number(std::string& out, double x) { append_shortest(out, x); }

std::string result_number(float x) {
    std::string s;
    append_result_number(s, x);
    return s;
}

std::string result_number(double x) {
    std::string s;
    append_result_number(s, x);
    return s;
}

}  // namespace quorvel
