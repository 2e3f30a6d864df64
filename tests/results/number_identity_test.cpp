// result_number writes a float's plain decimal with digits of its own rather
// than through std::to_chars; these tests compare it with the conversion it
// replaced (kept below exactly as the writer used it) on every float the
// quick path takes and on the edges where it hands a value back to the
// library: zeros, whole numbers around 2^23, 2^24 and 2^40, powers of two
// (whose lower neighbour is nearer), the ends of the plain range (1e-5 and
// 1e16), subnormals, the largest float, ties between two shortest decimals,
// NaN and the infinities.
//
// ResultNumberIdentity.* run in the normal suite; ResultNumberIdentityFull.
// EveryFloat compares all 2^32 bit patterns on up to 8 threads (about
// half a minute; a sixteenth of them under the sanitizers).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "results/number.h"

namespace quorvel {
namespace {

// The writer as it was: the library's shortest text, plain for
// 1e-5 <= |x| < 1e16 and 0, with an exponent otherwise.
std::string former(float x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    char buf[64];
    const float a = std::fabs(x);
    const bool plain = a == 0.0f || (a >= 1e-5f && a < 1e16f);
    const auto r = plain ? std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

struct Tally {
    std::atomic<int64_t> values{0}, mismatches{0};
    std::mutex m;
    std::vector<std::string> first;  // the first few differences

    // Whether x is written as it was; counted by the caller.
    bool same(float x, std::string& s) {
        s.clear();
        append_result_number(s, x);
        if (s == former(x)) return true;
        std::lock_guard lock(m);
        if (first.size() < 10)
            first.push_back(std::to_string(std::bit_cast<uint32_t>(x)) + ": " + s + " against " + former(x));
        return false;
    }
    void check(float x) {
        std::string s;
        ++values;
        if (!same(x, s)) ++mismatches;
    }
    std::string summary() {
        std::string t;
        for (const std::string& f : first) t += f + "\n";
        return t;
    }
};

// A value and its neighbours, `n` floats on either side, both signs.
void around(Tally& t, float x, int n) {
    const uint32_t b = std::bit_cast<uint32_t>(std::fabs(x));
    for (int k = -n; k <= n; ++k) {
        const int64_t c = static_cast<int64_t>(b) + k;
        if (c < 0 || c > 0x7F800000) continue;
        const float y = std::bit_cast<float>(static_cast<uint32_t>(c));
        t.check(y);
        t.check(-y);
    }
}

TEST(ResultNumberIdentity, Edges) {
    Tally t;
    for (float x : {0.0f, 1e-5f, 1e16f, 8388608.0f, 16777216.0f, 1099511627776.0f, 0.1f, 0.37f, 1.065f, 1e-45f,
                    std::numeric_limits<float>::min(), std::numeric_limits<float>::max()})
        around(t, x, 2000);
    // Every power of two (the quick path's narrower bound below it) and the
    // numbers half way between whole numbers, where two decimals of the
    // fewest digits can be equally near.
    for (int e = -149; e <= 127; ++e) around(t, std::ldexp(1.0f, e), 3);
    for (int e = 0; e <= 23; ++e) around(t, std::ldexp(1.0f, e) + 0.5f, 3);
    for (int32_t i = 1; i <= 100000; ++i) {
        t.check(static_cast<float>(i) / 1000.0f);  // short decimals as inputs hold them
        t.check(static_cast<float>(i) * 0.5f + 0.25f);
    }
    t.check(std::numeric_limits<float>::quiet_NaN());
    t.check(std::numeric_limits<float>::infinity());
    t.check(-std::numeric_limits<float>::infinity());
    EXPECT_EQ(t.mismatches.load(), 0) << t.summary();
    EXPECT_GT(t.values.load(), 250'000);
}

// Bit patterns 2^32 / stride apart from `first` on up to 8 threads.
void every(Tally& t, uint64_t stride) {
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned k = 0; k < threads; ++k)
        pool.emplace_back([&t, k, threads, stride] {
            std::string s;
            int64_t values = 0, mismatches = 0;
            for (uint64_t b = k * stride; b < (uint64_t{1} << 32); b += threads * stride) {
                ++values;
                if (!t.same(std::bit_cast<float>(static_cast<uint32_t>(b)), s)) ++mismatches;
            }
            t.values += values;
            t.mismatches += mismatches;
        });
    for (std::thread& th : pool) th.join();
}

TEST(ResultNumberIdentity, Sample) {
    Tally t;
    every(t, 997);  // a prime stride: every exponent, scattered mantissas
    EXPECT_EQ(t.mismatches.load(), 0) << t.summary();
    EXPECT_EQ(t.values.load(), static_cast<int64_t>(((uint64_t{1} << 32) + 996) / 997));
}

TEST(ResultNumberIdentityFull, EveryFloat) {
    Tally t;
#if defined(__SANITIZE_ADDRESS__)
    every(t, 16);
    EXPECT_EQ(t.values.load(), int64_t{1} << 28);
#else
    every(t, 1);
    EXPECT_EQ(t.values.load(), int64_t{1} << 32);
#endif
    EXPECT_EQ(t.mismatches.load(), 0) << t.summary();
}

}  // namespace
}  // namespace quorvel
