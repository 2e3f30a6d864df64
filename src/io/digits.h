// The exact decimal digits of a float, for the fields of io/format.h: a
// float is m 2^e with an integer m below 2^24, so its value times a power of
// ten is an exact integer quotient, rounded ties to even as the general
// conversions round. The common F field's text is inline here, as the
// fields are built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorvel::digits {

// Powers of ten that fit 64 bits, 10^0 to 10^19.
inline constexpr uint64_t kPow10[20] = {1u,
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

// "00" to "99".
inline constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Fixed-point text of x with d decimals (0 <= d <= 18, |x| < 1e15), exactly
// rounded, ties to even, as the general conversion gives it: x = m 2^e with
// an integer m below 2^24, so x 10^d is computed exactly in 128 bits and
// rounded to an integer whose digits are then placed around the point.
// Writes at p (room for 36 characters) and returns the length. The sign is
// left to the caller.
size_t fixed_digits(char* p, float ax, int d);

// The digits of q, exactly `count` of them (q < 10^count <= 10^9), at p.
inline void place_exact_digits(char* p, uint32_t q, int count) {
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
uint64_t exponent_digits(float x, int d, int& k);

// The common F field: 0 <= d <= 10, |x| < 2^23 and a width of 1 to 32
// columns, which holds for nearly every field of the report and the log.
inline bool is_common_f(int w, int d, uint32_t bits) {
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
inline constexpr size_t kCommonText = 19;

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
inline constexpr CommonText kCommonTexts[11] = {
    common_f_text<0>, common_f_text<1>, common_f_text<2>, common_f_text<3>, common_f_text<4>, common_f_text<5>,
    common_f_text<6>, common_f_text<7>, common_f_text<8>, common_f_text<9>, common_f_text<10>};

}  // namespace quorvel::digits
