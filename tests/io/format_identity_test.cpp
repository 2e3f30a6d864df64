// The line formatter builds its numbers with std::to_chars. These tests
// compare it, field by field, with the conversions it replaced (the runtime's
// snprintf, kept below exactly as the formatter used it) on many values: random
// bit patterns, magnitudes spread over the range reports print, exact decimal
// ties, the values around every point where a field overflows into asterisks
// or loses its leading zero, and the special values. Every width from 1 to 34
// columns and every decimal count from 0 to 11 is covered, which includes every
// field the report and the log use and the edges of the formatter's quick
// paths; an F or E field is checked both alone and inside a line.
//
// FormatIdentity.Sample runs a few million values in the normal suite;
// FormatIdentityFull.HundredMillionValues runs 100 million on several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/format.h"

namespace quorvel {
namespace {

// ---- the conversions through snprintf that the formatter replaced ----

std::string ref_stars(int w) { return std::string(w > 0 ? static_cast<size_t>(w) : 0u, '*'); }

std::string ref_right(int w, const std::string& s) {
    if (static_cast<int>(s.size()) > w) return ref_stars(w);
    return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

std::string ref_non_finite(int w, float x) {
    if (std::isnan(x)) return ref_right(w, "NaN");
    const char* sign = std::signbit(x) ? "-" : "";
    std::string longform = std::string(sign) + "Infinity";
    if (static_cast<int>(longform.size()) <= w) return ref_right(w, longform);
    return ref_right(w, std::string(sign) + "Inf");
}

std::string ref_f(int w, int d, float x) {
    if (!std::isfinite(x)) return ref_non_finite(w, x);
    char buf[64];
    const double v = static_cast<double>(x);
    if (std::fabs(v) >= 1e30) return ref_stars(w);
    std::snprintf(buf, sizeof buf, "%.*f", d, v);
    std::string s(buf);
    if (s[0] != '-' && std::signbit(x)) s.insert(s.begin(), '-');
    if (d == 0) s += '.';
    if (static_cast<int>(s.size()) > w) {
        if (s.compare(0, 2, "0.") == 0) s.erase(0, 1);
        else if (s.compare(0, 3, "-0.") == 0) s.erase(1, 1);
    }
    return ref_right(w, s);
}

std::string ref_e(int w, int d, float x) {
    if (!std::isfinite(x)) return ref_non_finite(w, x);
    std::string digits(static_cast<size_t>(d > 0 ? d : 0), '0');
    int exp10 = 0;
    const bool neg = std::signbit(x);
    if (x != 0.0f && d > 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*e", d - 1, std::fabs(static_cast<double>(x)));
        std::string m(buf);
        const size_t epos = m.find('e');
        std::string mant = m.substr(0, epos);
        digits.clear();
        for (char c : mant)
            if (c != '.') digits += c;
        exp10 = std::atoi(m.c_str() + epos + 1) + 1;
    }
    std::string s = neg ? "-0." : "0.";
    s += digits;
    const int ae = std::abs(exp10);
    char ebuf[16];
    if (ae <= 99) std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exp10 < 0 ? '-' : '+', ae);
    else std::snprintf(ebuf, sizeof ebuf, "%c%03d", exp10 < 0 ? '-' : '+', ae);
    s += ebuf;
    if (static_cast<int>(s.size()) > w) {
        if (s.compare(0, 2, "0.") == 0) s.erase(0, 1);
        else if (s.compare(0, 3, "-0.") == 0) s.erase(1, 1);
    }
    return ref_right(w, s);
}

std::string ref_free(float x) {
    if (!std::isfinite(x)) return std::isnan(x) ? "NaN" : (x < 0 ? "-Infinity" : "Infinity");
    if (x == 0.0f) return std::signbit(x) ? "-0." : "0.";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(x));
    std::string s(buf);
    const size_t epos = s.find('E');
    std::string mant = epos == std::string::npos ? s : s.substr(0, epos);
    std::string expo = epos == std::string::npos ? "" : s.substr(epos);
    if (mant.find('.') == std::string::npos) mant += '.';
    return mant + expo;
}

// ---- comparison ----

// Beyond the widest field (18 columns) and the most decimals (7) the program
// uses, and beyond the shapes its quick F path takes (32 columns, 10 decimals).
constexpr int kMaxWidth = 34;
constexpr int kMaxDecimals = 11;

struct Tally {
    std::atomic<int64_t> values{0};
    std::atomic<int64_t> mismatches{0};
    std::mutex m;
    std::vector<std::string> first;  // the first few mismatches, for the failure message

    void record(const std::string& what) {
        ++mismatches;
        std::lock_guard<std::mutex> lock(m);
        if (first.size() < 10) first.push_back(what);
    }
};

std::string describe(const char* field, int w, int d, float x, const std::string& got, const std::string& want) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g (bits %08x)", static_cast<double>(x), std::bit_cast<uint32_t>(x));
    return std::string(field) + "(" + std::to_string(w) + "," + std::to_string(d) + ") of " + buf + ": got '" + got +
           "', want '" + want + "'";
}

// Both ways a field is made: on its own, and inside a line between other
// text (a line writes its fields in place, and nothing of a field may land
// outside its columns).
void check_f(Tally& t, int w, int d, float x) {
    const std::string want = ref_f(w, d, x);
    const std::string got = fmt_f(w, d, x);
    if (got != want) t.record(describe("F", w, d, x, got, want));
    const std::string in_line = Line().A("<").F(w, d, x).A(">").str();
    if (in_line != "<" + want + ">") t.record(describe("Line F", w, d, x, in_line, "<" + want + ">"));
}

void check_e(Tally& t, int w, int d, float x) {
    const std::string want = ref_e(w, d, x);
    const std::string got = fmt_e(w, d, x);
    if (got != want) t.record(describe("E", w, d, x, got, want));
    const std::string in_line = Line().A("<").E(w, d, x).A(">").str();
    if (in_line != "<" + want + ">") t.record(describe("Line E", w, d, x, in_line, "<" + want + ">"));
}

void check_free(Tally& t, float x) {
    const std::string got = fmt_free_real(x), want = ref_free(x);
    if (got != want) t.record(describe("free", 0, 0, x, got, want));
}

// One value through one F field, one E field and the free form; the field
// shape walks through every width and decimal count as the index goes on.
void check_value(Tally& t, uint64_t index, float x) {
    const int w = 1 + static_cast<int>(index % kMaxWidth);
    const int d = static_cast<int>((index / kMaxWidth) % (kMaxDecimals + 1));
    check_f(t, w, d, x);
    check_e(t, w, d, x);
    check_free(t, x);
}

struct Random {
    uint64_t s;
    uint64_t next() {  // splitmix64
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

// The kinds of values, each producing the i-th value of its own sequence.
enum class Kind { bits, magnitudes, ties, boundaries };

// Points where a field changes shape: the value at which F(w,d) needs one
// more column (or asterisks), where the leading zero must go, and where the
// E mantissa rounds up into the next decade.
std::vector<float> boundary_points() {
    std::vector<float> pts;
    for (int d = 0; d <= kMaxDecimals; ++d) {
        const double half = 0.5 * std::pow(10.0, -d);
        for (int k = -10; k <= 31; ++k) {
            const double decade = std::pow(10.0, k);
            pts.push_back(static_cast<float>(decade - half));
            pts.push_back(static_cast<float>(decade * (1.0 - half)));
            pts.push_back(static_cast<float>(decade));
        }
        pts.push_back(static_cast<float>(half));
    }
    // The magnitude where the quick F path ends (2^23) and where the 64-bit
    // rounding ends (a shift of 64).
    pts.push_back(0x1p23f);
    pts.push_back(0x1p24f);
    pts.push_back(0x1p-40f);
    pts.push_back(0x1p-41f);
    pts.push_back(1e30f);
    pts.push_back(std::numeric_limits<float>::max());
    pts.push_back(std::numeric_limits<float>::min());
    pts.push_back(std::numeric_limits<float>::denorm_min());
    return pts;
}

float make_value(Kind kind, Random& r, uint64_t i, const std::vector<float>& pts) {
    switch (kind) {
        case Kind::bits:
            return std::bit_cast<float>(static_cast<uint32_t>(r.next()));
        case Kind::magnitudes: {
            // Log-uniform over 1e-8 .. 1e10, either sign.
            const double m = std::pow(10.0, -8.0 + 18.0 * r.unit());
            const float x = static_cast<float>(m);
            return (r.next() & 1) ? -x : x;
        }
        case Kind::ties: {
            // n / 2^j has exactly j decimals, the last a 5: a tie for F with
            // j - 1 decimals. Odd integers ending in 5 are ties for the E
            // mantissa and the free form at one digit fewer than they have.
            const uint64_t u = r.next();
            float x;
            if (u & 1) {
                const int j = 1 + static_cast<int>((u >> 1) % 12);
                const uint32_t n = static_cast<uint32_t>((u >> 8) & ((1u << 24) - 1)) | 1u;
                x = std::ldexp(static_cast<float>(n), -j);
            } else {
                const uint32_t n = static_cast<uint32_t>((u >> 8) % 1677721u) * 10u + 5u;
                x = static_cast<float>(n) * std::ldexp(1.0f, static_cast<int>((u >> 40) % 5) - 2);
            }
            return (u >> 63) ? -x : x;
        }
        case Kind::boundaries: {
            // Walk a few thousand ulps on each side of each boundary point.
            const float p = pts[i % pts.size()];
            const int32_t step = static_cast<int32_t>((i / pts.size()) % 4096) - 2048;
            const uint32_t b = std::bit_cast<uint32_t>(p);
            const float x = std::bit_cast<float>(static_cast<uint32_t>(static_cast<int64_t>(b) + step));
            return (i / pts.size() / 4096) & 1 ? -x : x;
        }
    }
    return 0.0f;
}

// Checks `count` values of each kind, spread over the machine's threads.
void run_identity(int64_t count_per_kind, Tally& t) {
    const std::vector<float> pts = boundary_points();
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned k = 0; k < threads; ++k) {
        pool.emplace_back([&, k] {
            for (Kind kind : {Kind::bits, Kind::magnitudes, Kind::ties, Kind::boundaries}) {
                Random r{0x5EED0000ull + 977u * k + 31u * static_cast<uint64_t>(kind)};
                const int64_t first = count_per_kind * k / threads;
                const int64_t last = count_per_kind * (k + 1) / threads;
                for (int64_t i = first; i < last; ++i) {
                    check_value(t, static_cast<uint64_t>(i), make_value(kind, r, static_cast<uint64_t>(i), pts));
                    if ((i & 0xFFFF) == 0 && t.mismatches.load() > 100) return;
                }
                t.values += last - first;
            }
        });
    }
    for (auto& th : pool) th.join();
}

std::string summary(Tally& t) {
    std::string s = std::to_string(t.mismatches.load()) + " mismatches, first:";
    for (const auto& m : t.first) s += "\n  " + m;
    return s;
}

TEST(FormatIdentity, SpecialValuesInEveryField) {
    const float specials[] = {0.0f,
                              -0.0f,
                              std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::signaling_NaN(),
                              std::bit_cast<float>(0x7FC12345u),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::min(),
                              std::numeric_limits<float>::denorm_min(),
                              -std::numeric_limits<float>::denorm_min(),
                              1e30f,
                              std::nextafter(1e30f, 0.0f),
                              -1e30f,
                              0.5f,
                              -0.5f,
                              0.05f,
                              -0.004f,
                              9.5f,
                              99.5f,
                              0.995f,
                              0x1p23f,
                              std::nextafter(0x1p23f, 0.0f),
                              -std::nextafter(0x1p23f, 0.0f),
                              8388607.5f,
                              0.125f,
                              -0.125f,
                              0.0625f,
                              2.5f,
                              3.5f,
                              0.45f,
                              999999.5f,
                              9999999.0f,
                              1e-38f,
                              -1e-45f};
    Tally t;
    for (float x : specials) {
        for (int w = 0; w <= 40; ++w)
            for (int d = 0; d <= 30; ++d) {
                check_f(t, w, d, x);
                check_e(t, w, d, x);
            }
        check_free(t, x);
    }
    EXPECT_EQ(t.mismatches.load(), 0) << summary(t);
}

// Every field shape the report, the log and the table files use, each on
// values of all the kinds above.
TEST(FormatIdentity, FieldsTheProgramUses) {
    struct Shape {
        int w, d;
    };
    const Shape shapes[] = {{6, 0},  {6, 1},  {7, 0},  {7, 2},  {7, 3},  {7, 4},  {8, 0},  {8, 3},  {9, 2},
                            {9, 3},  {9, 4},  {9, 5},  {10, 0}, {10, 2}, {10, 3}, {10, 4}, {10, 5}, {11, 0},
                            {11, 3}, {12, 0}, {12, 3}, {13, 0}, {13, 2}, {14, 0}, {14, 2}, {14, 5}, {15, 0},
                            {15, 4}, {15, 6}, {15, 7}, {18, 0}, {18, 2}};
    const std::vector<float> pts = boundary_points();
    Tally t;
    for (Kind kind : {Kind::bits, Kind::magnitudes, Kind::ties, Kind::boundaries}) {
        Random r{0xF1E1D5ull + static_cast<uint64_t>(kind)};
        for (uint64_t i = 0; i < 40'000; ++i) {
            const float x = make_value(kind, r, i, pts);
            for (const Shape& s : shapes) {
                check_f(t, s.w, s.d, x);
                check_e(t, s.w, s.d, x);
            }
        }
    }
    EXPECT_EQ(t.mismatches.load(), 0) << summary(t);
}

TEST(FormatIdentity, Sample) {
    Tally t;
    run_identity(750'000, t);
    EXPECT_EQ(t.values.load(), 3'000'000);
    EXPECT_EQ(t.mismatches.load(), 0) << summary(t);
}

TEST(FormatIdentityFull, HundredMillionValues) {
    Tally t;
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers every conversion is several times slower: a tenth.
    run_identity(2'500'000, t);
    EXPECT_EQ(t.values.load(), 10'000'000);
#else
    run_identity(25'000'000, t);
    EXPECT_EQ(t.values.load(), 100'000'000);
#endif
    EXPECT_EQ(t.mismatches.load(), 0) << summary(t);
}

}  // namespace
}  // namespace quorvel
