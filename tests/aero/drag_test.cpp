#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "aero/drag.h"
#include "tests/support/test_state.h"

namespace quorvel {
namespace {

float cd_at(float mach, float cl) {
    testing::Harness h;
    float cd = -1.0f;
    cdrag(h.s(), mach, cl, 0, 0.0f, cd);
    EXPECT_EQ(h.report.str(), "") << "the drag polar prints nothing";
    return cd;
}

// Low-speed polar and increment rows evaluated by hand in double precision.
double poly(const std::vector<double>& c, double x) {
    double p = 0.0;
    for (size_t k = c.size(); k-- > 0;) p = p * x + c[k];
    return p;
}
const std::vector<double> kLow = {0.01694372, 0.01251969, 8.321553e-05, 0.06333011};
const std::vector<std::vector<double>> kRow = {
    {},
    {-2.137362e-05, 0.002122186, -0.01415352, 0.03065697},
    {0.001434742, -0.01360926, 0.03045387, 0.01264659},
    {-0.002396688, 0.04467819, -0.2118082, 0.3233827},
    {-0.003356013, 0.06753743, -0.337228, 0.5439879},
    {-0.001555442, 0.0331126, -0.04547477, -0.5356485, 1.475826},
    {-0.002261359, 0.07315081, -0.4401166, 0.8555356},
    {-0.003643833, 0.1446852, -0.9749968, 2.11356},
    {0.009698153, -0.04923731, -0.0928576, 0.7444338},
};
const double kMachOfRow[] = {0.70, 0.76, 0.80, 0.82, 0.84, 0.85, 0.86, 0.88, 0.90};

struct Case {
    float mach, cl;
    double cd;
};

TEST(DragPolar, ValuesAtCl05AndTheEdgesOfTheIncrement) {
    const Case cases[] = {
        {0.5f, 0.5f, 0.031141},                  // low-speed polar only
        {0.7f, 0.5f, 0.031141},                  // no increment at 0.70
        {0.8f, 0.5f, 0.034965},                  // row 3 exactly
        {0.9f, 0.5f, 0.086060},                  // row 9
        {0.95f, 0.5f, 0.086060},                 // held above 0.90, not extrapolated
        {1.2f, 0.5f, 0.086060},
        {0.73f, 0.5f, 0.031141 + 0.00066673},    // halfway up the 0.70-0.76 ramp
        {0.76f, 0.5f, 0.031141},                 // exactly 0.76: no increment
        {0.7601f, 0.5f, 0.031141 + 0.0013397},   // just above 0.76
        {0.8f, 0.0f, 0.01694372 + 0.001434742},  // CL = 0
    };
    for (const Case& c : cases) EXPECT_NEAR(cd_at(c.mach, c.cl), c.cd, 6e-7) << "M=" << c.mach << " CL=" << c.cl;
}

TEST(DragPolar, IncrementAtEachMachBreakpointIsThatRow) {
    for (int k = 3; k <= 9; ++k) {
        for (float cl : {0.0f, 0.3f, 0.5f, 0.7f}) {
            const double expected = poly(kLow, cl) + poly(kRow[k - 1], cl);
            EXPECT_NEAR(cd_at(static_cast<float>(kMachOfRow[k - 1]), cl), expected, 2e-7)
                << "row " << k << " CL=" << cl;
        }
    }
}

// Exactly at 0.76 the bracket is row 2 with fraction 0 and the lower value
// is zero because M is not above 0.76, so there is no increment at all; just
// below the ramp of the first bracket has reached the row-2 value and just
// above the row-2 increment is added unchanged.
TEST(DragPolar, AtMach076NoIncrementButTheRow2ValueOnEitherSide) {
    const float below = std::nextafter(0.76f, 0.0f);
    const float above = std::nextafter(0.76f, 1.0f);
    const double row2 = poly(kRow[1], 0.5);
    for (float cl : {0.0f, 0.5f, 0.7f}) EXPECT_EQ(cd_at(0.76f, cl), cd_at(0.7f, cl)) << "CL=" << cl;
    for (float m : {below, above}) EXPECT_NEAR(cd_at(m, 0.5f), poly(kLow, 0.5) + row2, 2e-7) << m;
    // Row 2 is negative at CL = 0 and is added unchanged on either side.
    for (float m : {below, above}) {
        EXPECT_NEAR(cd_at(m, 0.0f), 0.01694372 - 2.137362e-05, 1e-8) << m;
        EXPECT_LT(cd_at(m, 0.0f), cd_at(0.7f, 0.0f)) << m;
    }
}

// A step of 1e-6 in Mach number moves the drag coefficient by at most
// about 1e-5 (the steepest brackets rise by some 10 per unit Mach at CL 0.7);
// a wrong row at a breakpoint would jump by 1e-3 or more. Row 2 (0.76) is the
// one breakpoint where the polar steps by design: the point itself carries no
// increment while both sides carry the row-2 value.
TEST(DragPolar, ContinuousAcrossEveryMachBreakpointButTheStepAt076) {
    for (int k = 1; k <= 9; ++k) {
        const float m = static_cast<float>(kMachOfRow[k - 1]);
        for (float cl : {0.0f, 0.2f, 0.5f, 0.7f}) {
            if (k == 2) {
                EXPECT_NEAR(cd_at(m - 1e-6f, cl), cd_at(m + 1e-6f, cl), 5e-5) << "around row 2 CL=" << cl;
                EXPECT_NEAR(cd_at(m, cl), poly(kLow, cl), 2e-7) << "row 2 CL=" << cl;
                continue;
            }
            EXPECT_NEAR(cd_at(m - 1e-6f, cl), cd_at(m, cl), 5e-5) << "below row " << k << " CL=" << cl;
            EXPECT_NEAR(cd_at(m + 1e-6f, cl), cd_at(m, cl), 5e-5) << "above row " << k << " CL=" << cl;
        }
    }
}

TEST(DragPolar, GearAndFlapDoNotChangeTheCleanPolar) {
    testing::Harness h;
    float clean = 0.0f, other = 0.0f;
    cdrag(h.s(), 0.82f, 0.45f, 0, 0.0f, clean);
    cdrag(h.s(), 0.82f, 0.45f, 1, 30.0f, other);
    EXPECT_EQ(clean, other);
}

}  // namespace
}  // namespace quorvel
