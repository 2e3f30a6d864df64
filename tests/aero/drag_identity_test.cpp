// Between the compressibility rows the drag polar finds its bracket and
// fraction directly; it must give, bit for bit, what the table search over
// the Mach numbers of the rows gave. The polar as it was is kept below and
// both are compared at every float Mach number from 0.69 to 0.91, on random
// Mach numbers and lift coefficients, and on special values (with the report
// text of a Mach number that is not a number).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "aero/drag.h"
#include "io/array.h"
#include "numerics/search.h"
#include "tests/support/test_state.h"

namespace quorvel {
namespace {

// Low-speed polar: CD = c1 + c2 CL + c3 CL^2 + c4 CL^3.
constexpr Arr1<float, 4> kLowSpeedPolar{{0.01694372f, 0.01251969f, 8.321553e-05f, 0.06333011f}};

constexpr int32_t kRows = 9;

// Mach number of each compressibility row.
constexpr Arr1<float, kRows> kMval{{0.70f, 0.76f, 0.80f, 0.82f, 0.84f, 0.85f, 0.86f, 0.88f, 0.90f}};

// Coefficients in use in each row.
constexpr Arr1<int32_t, kRows> kIpoly{{4, 4, 4, 4, 4, 5, 4, 4, 4}};

// Drag-coefficient increment over the low-speed polar as a polynomial in CL,
// one row per Mach number (row 1 repeats the low-speed polar and is never
// used as an increment).
constexpr float kCd224[kRows][5] = {
    {0.01694372f, 0.01251969f, 8.321553e-05f, 0.06333011f, 0.0f},
    {-2.137362e-05f, 0.002122186f, -0.01415352f, 0.03065697f, 0.0f},
    {0.001434742f, -0.01360926f, 0.03045387f, 0.01264659f, 0.0f},
    {-0.002396688f, 0.04467819f, -0.2118082f, 0.3233827f, 0.0f},
    {-0.003356013f, 0.06753743f, -0.337228f, 0.5439879f, 0.0f},
    {-0.001555442f, 0.0331126f, -0.04547477f, -0.5356485f, 1.475826f},
    {-0.002261359f, 0.07315081f, -0.4401166f, 0.8555356f, 0.0f},
    {-0.003643833f, 0.1446852f, -0.9749968f, 2.11356f, 0.0f},
    {0.009698153f, -0.04923731f, -0.0928576f, 0.7444338f, 0.0f},
};

constexpr float kMachIncompressible = 0.7f;  // no increment at or below
constexpr float kMachHeld = 0.9f;            // increment held at or above
constexpr float kMachRow2 = 0.76f;           // lower value of a bracket taken only above

// Increment of row k at lift coefficient cl.
float increment(int32_t k, float cl) {
    if (k < 1 || k > kRows) index_fault(k, kRows);
    return extra::polye1(cl, kIpoly(k), View1<const float>{kCd224[k - 1], 5});
}

void reference_cdrag(State& st, float mach, float cl, int32_t /*gear*/, float /*flap*/, float& cd) {
    float dcd = 0.0f;
    if (mach <= kMachIncompressible) {
        dcd = 0.0f;
    } else if (mach >= kMachHeld) {
        dcd = increment(kRows, cl);
    } else {
        float f = 0.0f;
        int32_t k = 1;
        int32_t ierr = 0;
        extra::serch1(st.units.report, kMval, mach, kRows, f, k, ierr, st.table_hints.drag_mach);
        // In the first bracket, 0.70 to 0.76, the increment rises from zero
        // at 0.70 to the 0.76 row; above 0.76 it runs between tabulated rows.
        // At exactly 0.76 the lower value is zero and the fraction is zero,
        // so the increment there is zero (the polar's stated edge).
        const float lower = mach > kMachRow2 ? increment(k, cl) : 0.0f;
        const float upper = increment(k + 1, cl);
        dcd = lower + (upper - lower) * f;
    }
    cd = extra::polye1(cl, 4, kLowSpeedPolar) + dcd;
}

struct Mismatches {
    testing::Harness fast, old;
    int64_t count = 0;
    int64_t compared = 0;
    std::string first;

    void check(float mach, float cl) {
        float got = -1.0f;
        float want = -2.0f;
        cdrag(fast.s(), mach, cl, 0, 0.0f, got);
        reference_cdrag(old.s(), mach, cl, 0, 0.0f, want);
        ++compared;
        if (std::bit_cast<uint32_t>(got) != std::bit_cast<uint32_t>(want)) {
            if (count < 8) first += "M=" + std::to_string(std::bit_cast<uint32_t>(mach)) + " CL=" + std::to_string(cl) + " ";
            ++count;
        }
    }
};

constexpr float kInf = std::numeric_limits<float>::infinity();

// Lift coefficients of flight and beyond it, signed zeros and the extremes.
// Between about 4e9 and 1e19 the quartic row (0.85) overflows while the
// cubic ones do not: the one place where the bracket that ends at the middle
// row's successor (0.84, fraction 1) and the one that starts there (fraction
// 0) give different values.
const std::vector<float> kLift = {0.0f, -0.0f, 0.45f, 0.5f, 0.7f, 1.2f, -0.3f, 3.0e-4f, 25.0f,
                                  5.0e9f, -5.0e9f, 1.0e11f, 1.0e20f, -1.0e20f};

TEST(DragIdentity, EveryMachNumberBetweenTheRows) {
    Mismatches m;
    const uint32_t first = std::bit_cast<uint32_t>(0.69f);
    const uint32_t last = std::bit_cast<uint32_t>(0.91f);
    size_t i = 0;
    for (uint32_t b = first; b <= last; ++b, ++i) {
        const float mach = std::bit_cast<float>(b);
        // Two lift coefficients for each Mach number, taking turns.
        m.check(mach, kLift[i % kLift.size()]);
        m.check(mach, kLift[(i + 5) % kLift.size()]);
    }
    EXPECT_GT(m.compared, 7'000'000);
    EXPECT_EQ(m.count, 0) << m.first;
    EXPECT_EQ(m.fast.report.str(), "");
}

// On a row's own Mach number the bracket below it (fraction 1) and the one
// above it (fraction 0) give the same increment wherever the difference of
// the two rows is exact, as it is at the lift coefficients of flight; far
// beyond them (|CL| of a few units and more) it is not, and thousands of
// such lift coefficients tell the two brackets apart.
TEST(DragIdentity, EveryRowMachNumberAndItsNeighboursAtManyLifts) {
    Mismatches m;
    std::mt19937 gen(76);
    std::uniform_real_distribution<float> lift_of(-1.0f, 2.5f);
    std::uniform_real_distribution<float> far_lift_of(-30.0f, 30.0f);
    std::vector<float> lifts = kLift;
    for (int32_t i = 0; i < 5000; ++i) lifts.push_back(lift_of(gen));
    for (int32_t i = 0; i < 5000; ++i) lifts.push_back(far_lift_of(gen));
    for (float row : {0.70f, 0.76f, 0.80f, 0.82f, 0.84f, 0.85f, 0.86f, 0.88f, 0.90f}) {
        for (float mach : {std::nextafter(row, 0.0f), row, std::nextafter(row, 1.0f)}) {
            for (float cl : lifts) m.check(mach, cl);
        }
    }
    EXPECT_EQ(m.count, 0) << m.first;
}

TEST(DragIdentity, RandomMachAndLift) {
    Mismatches m;
    std::mt19937 gen(20261225);
    std::uniform_real_distribution<float> mach_of(0.0f, 1.2f);
    std::uniform_real_distribution<float> lift_of(-1.0f, 2.5f);
    std::uniform_int_distribution<uint32_t> bits;
    for (int32_t i = 0; i < 1'000'000; ++i) m.check(mach_of(gen), lift_of(gen));
    // Lift coefficients of any finite bit pattern.
    for (int32_t i = 0; i < 200'000; ++i) {
        const float cl = std::bit_cast<float>(bits(gen) & 0xfeffffffu);
        m.check(mach_of(gen), cl);
    }
    EXPECT_EQ(m.count, 0) << m.first;
}

TEST(DragIdentity, SpecialValuesWithTheirReport) {
    Mismatches m;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float mach : {nan, -nan, kInf, -kInf, 0.0f, -0.0f, 0.75f, 0.83f, 0.87f}) {
        for (float cl : {nan, kInf, -kInf, 0.0f, 0.5f}) m.check(mach, cl);
    }
    EXPECT_EQ(m.count, 0) << m.first;
    EXPECT_NE(m.old.report.str(), "");
    EXPECT_EQ(m.fast.report.str(), m.old.report.str());
}

}  // namespace
}  // namespace quorvel
