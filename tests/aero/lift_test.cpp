/*
 * Checks the two lift increments that clift leaves in the state's trim2 block against row
 * polynomials worked out again in double precision. Each evaluation goes through at(), which
 * builds a fresh harness, so no result depends on an earlier call. Stated values come first, then
 * the middle row at its own altitude, then the end rows held beyond 0 and 40000 ft.
 */
#include <gtest/gtest.h>

#include <vector>

#include "aero/lift.h"
#include "tests/support/test_state.h"

namespace quorvel {
namespace {

struct Increments {
    float dcl0, dcla, returned;
};

Increments at(float mach, float h) {
    testing::Harness hs;
    const float r = clift(hs.s(), mach, h);
    return {hs.s().trim2.dcl0, hs.s().trim2.dcla, r};
}

// Rows evaluated by hand in double precision, less the basic lift curve part.
double poly(const std::vector<double>& c, double x) {
    double p = 0.0;
    // Horner's rule from the highest coefficient down: {a, b, c} gives (c x + b) x + a. Testing
    // before decrementing lets the unsigned index reach 0 and stop, and an empty list gives 0.
    for (size_t k = c.size(); k-- > 0;) p = p * x + c[k];
    return p;
}
double dcl0_row(int j, double m) {
    static const std::vector<double> rows[3] = {
        {0.017578, -0.12377, 1.72797, -7.56877, 6.78399, 18.7373, -28.9716},
        {0.017364, 0.017688, -0.172465, 0.369741, -0.292488},
        {0.017732, 0.003925, 0.02681, -0.065259},
    };
    // Rows count from 1. At Mach 0 row 1 leaves 0.017578 - 0.0175 = 7.8e-05, the first stated
    // value.
    return poly(rows[j - 1], m) - 0.0175;
}
double dcla_row(int j, double m) {
    static const std::vector<double> rows[3] = {
        {0.088103, -0.022472, -0.002787},
        {0.088353, -0.018279, 0.019896},
        {0.08963, -0.033409, 0.063451},
    };
    return poly(rows[j - 1], m) - 0.088;
}

TEST(LiftIncrements, StatedValues) {
    struct Case {
        float mach, h;
        double dcl0, dcla, tol0, tola;
    };
    // At 35000 ft the fraction is (35000 - 20000) / 20000 = 0.75. The loose 6e-4 goes with a value
    // stated to three decimals.
    const Case cases[] = {
        {0.0f, 0.0f, 7.8e-05, 1.03e-04, 1e-7, 1e-7},
        {0.8f, 30000.0f, -0.019871, 0.0069873, 6e-7, 6e-8},  // halfway between 20000 and 40000 ft
        {0.8f, 35000.0f, -0.016376, 0.011249, 6e-7, 6e-7},
        {0.8f, 0.0f, -1.544, dcla_row(1, 0.8), 6e-4, 1e-7},  // degree-six sea-level row, used unchanged
    };
    for (const Case& c : cases) {
        const Increments r = at(c.mach, c.h);
        EXPECT_NEAR(r.dcl0, c.dcl0, c.tol0) << "M=" << c.mach << " h=" << c.h;
        EXPECT_NEAR(r.dcla, c.dcla, c.tola) << "M=" << c.mach << " h=" << c.h;
        EXPECT_EQ(r.returned, r.dcl0);
    }
}

TEST(LiftIncrements, At20000FtExactlyTheMiddleRowAlone) {
    for (float m : {0.0f, 0.5f, 0.8f, 0.9f}) {
        const Increments r = at(m, 20000.0f);
        EXPECT_NEAR(r.dcl0, dcl0_row(2, m), 2e-7) << m;
        EXPECT_NEAR(r.dcla, dcla_row(2, m), 2e-7) << m;
    }
}

TEST(LiftIncrements, EndRowsHeldOutsideTheTables) {
    for (float m : {0.3f, 0.8f}) {
        const Increments top = at(m, 40000.0f);
        EXPECT_NEAR(top.dcl0, dcl0_row(3, m), 2e-7);
        EXPECT_NEAR(top.dcla, dcla_row(3, m), 2e-7);
        // Equality is exact because no interpolation may enter here; 40000.1 is still a different
        // float from 40000.
        for (float h : {40000.1f, 45000.0f, 80000.0f}) {
            const Increments r = at(m, h);
            EXPECT_EQ(r.dcl0, top.dcl0) << h;
            EXPECT_EQ(r.dcla, top.dcla) << h;
        }
        // Just below the top row the interpolation meets the held value.
        EXPECT_NEAR(at(m, 39999.0f).dcl0, top.dcl0, 1e-5);

        const Increments sea = at(m, 0.0f);
        for (float h : {-0.5f, -1000.0f, -20000.0f}) {
            const Increments r = at(m, h);
            EXPECT_EQ(r.dcl0, sea.dcl0) << h;
            EXPECT_EQ(r.dcla, sea.dcla) << h;
        }
    }
}

}  // namespace
}  // namespace quorvel
