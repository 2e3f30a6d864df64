// The lift increments unroll each row's polynomial and evaluate the end row
// once outside the tables; they must give, bit for bit, what the general
// polynomial evaluated twice gave. The lift model as it was is kept below and
// both are compared on a dense sweep of the Mach numbers' bit patterns at
// altitudes in and around every row, on random conditions and on special
// values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "aero/lift.h"
#include "io/array.h"
#include "numerics/search.h"
#include "tests/support/test_state.h"

namespace quorvel {
namespace {

constexpr int32_t kRows = 3;

// Altitude of each increment row, ft.
constexpr Arr1<float, kRows> kAlt{{0.0f, 20000.0f, 40000.0f}};

// Zero-angle increment as a polynomial in Mach number, and the coefficients
// in use in each row.
constexpr Arr1<int32_t, kRows> kL218{{7, 5, 4}};
constexpr float kCl218[kRows][7] = {
    {0.017578f, -0.12377f, 1.72797f, -7.56877f, 6.78399f, 18.7373f, -28.9716f},
    {0.017364f, 0.017688f, -0.172465f, 0.369741f, -0.292488f, 0.0f, 0.0f},
    {0.017732f, 0.003925f, 0.02681f, -0.065259f, 0.0f, 0.0f, 0.0f},
};

// Slope increment (per degree) as a quadratic in Mach number.
constexpr float kCl219[kRows][3] = {
    {0.088103f, -0.022472f, -0.002787f},
    {0.088353f, -0.018279f, 0.019896f},
    {0.08963f, -0.033409f, 0.063451f},
};

// Parts of the polynomials that belong to the basic lift curve.
constexpr float kDcl0Base = 0.0175f;
constexpr float kDclaBase = 0.088f;

float zero_angle(int32_t j, float mach) {
    if (j < 1 || j > kRows) index_fault(j, kRows);
    return extra::polye1(mach, kL218(j), View1<const float>{kCl218[j - 1], 7});
}

float slope(int32_t j, float mach) {
    if (j < 1 || j > kRows) index_fault(j, kRows);
    return extra::polye1(mach, 3, View1<const float>{kCl219[j - 1], 3});
}

float reference_clift(State& st, float mach, float h) {
    // Rows j and j1 bracket h with fraction b; outside the tables the end row
    // is used alone.
    int32_t j = 1;
    int32_t j1 = 1;
    float b = 0.0f;
    if (h >= kAlt(kRows)) {
        j = kRows;
        j1 = kRows;
    } else if (h >= kAlt(1)) {
        j = h >= kAlt(2) ? 2 : 1;
        j1 = j + 1;
        b = (h - kAlt(j)) / (kAlt(j1) - kAlt(j));
    }

    const float p1 = zero_angle(j, mach);
    const float p2 = zero_angle(j1, mach);
    st.trim2.dcl0 = p1 + (p2 - p1) * b - kDcl0Base;

    const float q1 = slope(j, mach);
    const float q2 = slope(j1, mach);
    st.trim2.dcla = q1 + (q2 - q1) * b - kDclaBase;

    return st.trim2.dcl0;
}

struct Mismatches {
    testing::Harness fast, old;
    int64_t count = 0;
    int64_t compared = 0;
    std::string first;

    static uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }

    void check(float mach, float h) {
        const float got = clift(fast.s(), mach, h);
        const float want = reference_clift(old.s(), mach, h);
        ++compared;
        if (bits(got) != bits(want) || bits(fast.s().trim2.dcl0) != bits(old.s().trim2.dcl0) ||
            bits(fast.s().trim2.dcla) != bits(old.s().trim2.dcla)) {
            if (count < 8) first += "M=" + std::to_string(bits(mach)) + " h=" + std::to_string(h) + " ";
            ++count;
        }
    }
};

constexpr float kInf = std::numeric_limits<float>::infinity();

// Altitudes below, on, between and above the rows, and their neighbours.
const float kAltitudes[] = {-1000.0f, std::nextafter(0.0f, -1.0f), -0.0f, 0.0f, 7000.0f, 19999.998f, 20000.0f,
                            31000.0f, 39999.0f, std::nextafter(40000.0f, 0.0f), 40000.0f, 45000.0f, 1.0e6f};

TEST(LiftIdentity, DenseMachSweepAtEveryRowAndBetween) {
    Mismatches m;
    // Every 17th pattern from 0 to Mach 1.2, each at the altitudes in turn.
    const uint32_t last = std::bit_cast<uint32_t>(1.2f);
    size_t i = 0;
    for (uint32_t b = 0; b <= last; b += 17, ++i) {
        const float mach = std::bit_cast<float>(b);
        m.check(mach, kAltitudes[i % std::size(kAltitudes)]);
    }
    EXPECT_GT(m.compared, 60'000'000);
    EXPECT_EQ(m.count, 0) << m.first;
}

TEST(LiftIdentity, FlightMachNumbersAtEveryAltitude) {
    Mismatches m;
    const uint32_t first = std::bit_cast<uint32_t>(0.1f);
    const uint32_t last = std::bit_cast<uint32_t>(0.9f);
    for (uint32_t b = first; b <= last; b += 1009) {
        for (float h : kAltitudes) m.check(std::bit_cast<float>(b), h);
    }
    EXPECT_EQ(m.count, 0) << m.first;
}

TEST(LiftIdentity, RandomConditionsAndSpecialValues) {
    Mismatches m;
    std::mt19937 gen(1962);
    std::uniform_real_distribution<float> mach_of(0.0f, 1.0f);
    std::uniform_real_distribution<float> h_of(-2000.0f, 50000.0f);
    std::uniform_int_distribution<uint32_t> bits;
    for (int32_t i = 0; i < 1'000'000; ++i) m.check(mach_of(gen), h_of(gen));
    for (int32_t i = 0; i < 200'000; ++i) m.check(std::bit_cast<float>(bits(gen)), h_of(gen));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float mach : {nan, kInf, -kInf, 0.0f, -0.0f, 0.85f, 30.0f, -30.0f}) {
        for (float h : {nan, kInf, -kInf, 0.0f, 30000.0f, 40000.0f}) m.check(mach, h);
    }
    EXPECT_EQ(m.count, 0) << m.first;
}

}  // namespace
}  // namespace quorvel
