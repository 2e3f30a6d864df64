#include "io/digits.h"

#include <bit>

namespace quorvel::digits {

namespace {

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

}  // namespace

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

}  // namespace quorvel::digits
