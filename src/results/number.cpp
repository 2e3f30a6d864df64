#include "results/number.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "io/digits.h"

namespace quorvel {

namespace {

using u128 = unsigned __int128;

// The digits of v, written from `end` back; the new start returned.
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

// n with its point before the last D digits and at least one digit before
// it, written from `end` back; the new start returned.
using FixedBack = char* (*)(char*, uint64_t);
template <int D>
char* fixed_back(char* end, uint64_t n) {
    return digits::place_fixed_back<D>(end, n);
}
template <int... D>
constexpr std::array<FixedBack, sizeof...(D)> fixed_backs(std::integer_sequence<int, D...>) {
    return {fixed_back<D>...};
}
constexpr auto kFixedBack = fixed_backs(std::make_integer_sequence<int, 20>{});

// The decimal of x = m 2^-s (m below 2^24, not a whole number) with the
// fewest decimals that reads back as x, and of those the nearest x (of two
// equally near, the even one): its digits n and count of decimals dec; false
// when it needs more decimals than kMaxDecimals or U does not hold the
// products. The value reads back from every decimal strictly inside half a
// unit of the last place on either side, from the ends too when m is even
// (reading rounds ties to even); below a power of two the unit under it is
// half the one above. Over 2^(s+2) the bounds are 4m - 2 (4m - 1 below a
// power of two) and 4m + 2: times 10^p they are exact integers in U, and a
// decimal with p decimals exists when an integer lies between them after
// the shift by s + 2.
template <class U, int kMaxDecimals>
bool shortest_decimal(uint64_t m, bool below_power, int s, uint64_t& n, int& dec) {
    const int t = s + 2;
    const U lo = 4 * m - (below_power ? 1u : 2u);
    const U hi = 4 * m + 2;
    const bool inclusive = (m & 1u) == 0;
    const U mask = (static_cast<U>(1) << t) - 1u;
    // The least and greatest N with p decimals inside the bounds.
    const auto range = [&](int p, uint64_t& nmin, uint64_t& nmax) {
        const U l = lo * digits::kPow10[p];
        const U h = hi * digits::kPow10[p];
        U a = l >> t;
        if ((l & mask) != 0 || !inclusive) ++a;
        U b = h >> t;
        if ((h & mask) == 0 && !inclusive) --b;
        nmin = static_cast<uint64_t>(a);
        nmax = static_cast<uint64_t>(b);
        return a <= b;
    };
    // The bounds are 2^-s apart (3/4 of that below a power of two): with
    // 10^-p below that, a decimal with p decimals lies between them. Fewer
    // decimals from there down while one still does.
    dec = ((s * 78913) >> 18) + 2;
    if (dec > kMaxDecimals) return false;
    uint64_t nmin = 0, nmax = 0;
    while (!range(dec, nmin, nmax))
        if (++dec > kMaxDecimals) return false;
    uint64_t amin = 0, amax = 0;
    while (dec > 1 && range(dec - 1, amin, amax)) {
        --dec;
        nmin = amin;
        nmax = amax;
    }
    // The one nearest x of those between the bounds.
    const U v = static_cast<U>(4 * m) * digits::kPow10[dec];
    n = static_cast<uint64_t>(v >> t);
    const U rem = v & mask;
    if (rem != 0) {
        const U half = static_cast<U>(1) << (t - 1);
        if (n < nmin) ++n;
        else if (n + 1 <= nmax && (rem > half || (rem == half && (n & 1u) != 0))) ++n;
    }
    return true;
}

// The plain decimal of a float x with 1e-5 <= |x| < 1e16 (or 0) as the
// library's shortest fixed conversion writes it, appended to out; false
// (nothing appended) where this leaves it to the library. A whole number
// (1e16 < 2^54) is written exactly, every digit, as the library writes
// whole numbers; any other value as its shortest decimal.
bool append_plain_float(std::string& out, float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t abits = bits & 0x7FFFFFFFu;
    const uint32_t biased = abits >> 23;
    const uint32_t fraction = abits & 0x7FFFFFu;
    char text[48];
    char* const end = text + sizeof text;
    char* p = end;
    if (abits == 0) {
        *--p = '0';
    } else if (biased == 0) {
        return false;  // subnormal: outside the plain range anyway
    } else {
        const uint64_t m = fraction | 0x800000u;
        const int e = static_cast<int>(biased) - 150;
        const int s = -e;
        if (e >= 0) {
            if (e > 40) return false;
            p = put_digits_back(p, m << e);
        } else if (s < 24 && (m & ((uint64_t{1} << s) - 1u)) == 0) {
            p = put_digits_back(p, m >> s);
        } else {
            // In 64 bits while 10^p 4m and the shift fit them (p <= 11,
            // s <= 40: 1.6e18 < 2^63), past that in 128.
            const bool below_power = fraction == 0 && biased > 1;
            uint64_t n = 0;
            int dec = 0;
            if (!(s <= 40 && shortest_decimal<uint64_t, 11>(m, below_power, s, n, dec)) &&
                !(s <= 60 && shortest_decimal<u128, 19>(m, below_power, s, n, dec)))
                return false;
            p = kFixedBack[static_cast<size_t>(dec)](p, n);
        }
    }
    if (bits >> 31 != 0u) *--p = '-';
    out.append(p, end);
    return true;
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
        if (plain && append_plain_float(out, x)) return;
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
