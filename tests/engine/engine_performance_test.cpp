// Engine performance and idle characteristics on hand-made tables whose
// values follow simple formulas, so every expected value is a hand
// calculation; plus the idle grid of the example file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/engine_data.h"
#include "engine/engine_performance.h"
#include "engine/idle.h"
#include "io/array.h"
#include "numerics/atmosphere.h"
#include "tests/support/test_state.h"

namespace quorvel {
namespace {

using testing::Harness;

// Maximum EPR 2.0 at -2000 ft rising 0.02 per altitude column, less 0.001
// per 15 K of total temperature (rows -80 C ... 100 C).
float limit_formula(float ttc, int32_t column) { return 2.0f + 0.02f * (column - 1) - 0.001f * (ttc + 80.0f) / 15.0f; }
// Thrust over delta of one engine: 10000 per unit EPR plus 1000 per unit Mach.
float thrust_formula(float epr, float mach) { return 10000.0f * epr + 1000.0f * mach; }

constexpr int32_t kMaxt[9] = {30, 30, 30, 30, 30, 30, 28, 29, 29};
constexpr int32_t kMaxmak[9] = {6, 6, 7, 7, 7, 7, 6, 6, 6};

// TSFC of page p: linear in thrust and Mach number on the rows and columns
// the lookup uses; a value that must never be read elsewhere.
float tsfc_formula(int32_t p, float thr, float mach) { return 0.5f + 0.01f * p + 1.0e-6f * thr + 0.1f * mach; }
constexpr float kNeverRead = 99.0f;

struct Atmosphere {
    float delta, theta, ttc, delta_t;
};
Atmosphere atmosphere(float alt, float mach, float temp_dev) {
    Arr1<float, 4> atm;
    extra::at62(alt, atm);
    const double t = atm(3) + temp_dev;
    const double k = 1.0 + 0.2 * mach * mach;
    const double delta = atm(2) / 2116.2;
    return {static_cast<float>(delta), static_cast<float>(t / 288.0), static_cast<float>(k * t - 273.15),
            static_cast<float>(delta * std::pow(k, 3.5))};
}

class EngineTables : public ::testing::Test {
protected:
    void SetUp() override {
        auto& b = h.s().boeing;
        const float limit_alts[5] = {-2000, 10000, 20000, 30000, 50000};
        for (int32_t j = 1; j <= 5; ++j) b.eprlim_alt(j) = limit_alts[j - 1];
        for (int32_t i = 1; i <= 13; ++i) {
            b.eprlim_tt(i) = -80.0f + 15.0f * (i - 1);
            for (int32_t j = 1; j <= 5; ++j) b.eprlim(i, j) = limit_formula(b.eprlim_tt(i), j);
        }
        for (int32_t j = 1; j <= 10; ++j) b.mach(j) = 0.1f * (j - 1);
        for (int32_t i = 1; i <= 14; ++i) {
            b.epr(i) = 1.0f + 0.1f * (i - 1);
            for (int32_t j = 1; j <= 10; ++j) b.thrust_corr(i, j) = thrust_formula(b.epr(i), b.mach(j));
        }
        for (int32_t p = 1; p <= 9; ++p) {
            b.tsfc_alt(p) = 5000.0f * (p - 1);
            for (int32_t m = 1; m <= 8; ++m) b.tsfc_mach(m, p) = 0.1f * m;
            for (int32_t r = 1; r <= 30; ++r) {
                b.tsfc_thr(r, p) = 2500.0f * r;
                for (int32_t m = 1; m <= 8; ++m) {
                    const bool used = r <= kMaxt[p - 1] && m <= kMaxmak[p - 1];
                    b.tsfc(r, m, p) = used ? tsfc_formula(p, b.tsfc_thr(r, p), b.tsfc_mach(m, p)) : kNeverRead;
                }
            }
        }
    }
    int32_t messages() const {
        const std::string s = h.report.str();
        int32_t n = 0;
        for (size_t at = s.find("INPUT TO SERCH1 OUTSIDE TABLE"); at != std::string::npos;
             at = s.find("INPUT TO SERCH1 OUTSIDE TABLE", at + 1))
            ++n;
        return n;
    }
    Harness h;
};

// Maker's curves, ascending powers of EPR.
constexpr double kCurves[5][6] = {
    {-6053.414, 3158.016, 5070.555, -1103.562, -889.9834, 332.9619},
    {-4155.113, 2862.128, 3424.648, -583.6367, -632.5012, 239.0175},
    {-617.3311, -743.4917, 3462.835, 190.6228, -750.6321, 214.6133},
    {-230.7649, -428.9509, 2437.024, 641.0098, -678.4924, 169.6867},
    {994.3538, -1921.537, 2557.642, 1251.383, -1011.685, 230.7005},
};
double curve(int c, double e) {
    double p = 0.0;
    for (int k = 5; k >= 0; --k) p = p * e + kCurves[c - 1][k];
    return p;
}

TEST_F(EngineTables, LimitsThePowerSettingInPlace) {
    State& st = h.s();
    const float alt = 10000.0f, mach = 0.5f;
    const Atmosphere a = atmosphere(alt, mach, 0.0f);
    const float limit = limit_formula(a.ttc, 2);
    struct Case {
        float request;
        int32_t irate;
        float expected;
    };
    const std::vector<Case> cases = {
        {2.4f, 0, limit}, {2.4f, 1, limit - 0.1f}, {1.5f, 0, 1.5f}, {1.5f, 1, 1.5f}, {limit - 0.05f, 1, limit - 0.1f}};
    for (const Case& c : cases) {
        st.dragmn.epr_max = c.request;
        float thrust = 0.0f, ff = 0.0f;
        engine::engepr(st, alt, mach, st.dragmn.epr_max, c.irate, thrust, ff, 1);
        EXPECT_NEAR(st.dragmn.epr_max, c.expected, 1e-5f) << "request " << c.request << " irate " << c.irate;
        EXPECT_NEAR(thrust, 3.0f * thrust_formula(c.expected, mach) * a.delta, 0.5f);
    }
    EXPECT_EQ(messages(), 0);
    EXPECT_EQ(st.engepr_calls, static_cast<int64_t>(cases.size()));
}

TEST_F(EngineTables, CurveFuelFlowModel) {
    struct Case {
        float alt, mach, epr, temp_dev;
        double w;  // corrected fuel flow of one engine by the blending rules
    };
    auto c = [](int n, double e) { return curve(n, e); };
    const std::vector<Case> cases = {
        {0, 0.0f, 1.8f, 0, c(1, 1.8)},
        {0, 0.2f, 1.8f, 10, c(1, 1.8) + (c(2, 1.8) - c(1, 1.8)) * 0.5},
        {10000, 0.4f, 1.9f, 0, c(2, 1.9)},
        {10000, 0.6f, 1.9f, -15, c(2, 1.9) + (c(3, 1.9) - c(2, 1.9)) * 0.5},
        {20000, 0.8f, 1.9f, 0, c(3, 1.9)},
        {20000, 0.9f, 1.9f, 0, c(3, 1.9)},  // no extrapolation above Mach 0.8
        {25000, 0.6f, 2.0f, 0, c(2, 2.0) + (c(3, 2.0) - c(2, 2.0)) * 0.5},  // lower branch at 25,000 ft
        {30000, 0.8f, 2.0f, 0, c(3, 2.0) + (c(4, 2.0) - c(3, 2.0)) * 0.5},
        {30000, 0.2f, 2.0f, 0, 0.5 * (c(1, 2.0) + (c(2, 2.0) - c(1, 2.0)) * 0.5) + 0.5 * c(4, 2.0)},
        {35000, 0.8f, 2.0f, 0, c(4, 2.0)},
        {40000, 0.8f, 2.0f, 0, c(4, 2.0) + (c(5, 2.0) - c(4, 2.0)) * 0.5},
        {50000, 0.8f, 1.9f, 0, c(4, 1.9) + (c(5, 1.9) - c(4, 1.9)) * 1.5},  // extended beyond 45,000 ft
    };
    State& st = h.s();
    for (const Case& k : cases) {
        st.cost.temp_dev = k.temp_dev;
        const Atmosphere a = atmosphere(k.alt, k.mach, k.temp_dev);
        float epr = k.epr, thrust = 0.0f, ff = 0.0f;
        engine::engepr(st, k.alt, k.mach, epr, 0, thrust, ff, 1);
        ASSERT_FLOAT_EQ(epr, k.epr);
        const double expected = 3.0 * k.w * a.delta_t * (0.00223181 * a.ttc + 0.9675897);
        EXPECT_NEAR(ff, expected, 2e-4 * expected) << k.alt << " ft, M " << k.mach;
    }
    // Continuous across 35,000 ft, where the high-altitude blend takes over.
    st.cost.temp_dev = 0.0f;
    float e1 = 2.0f, e2 = 2.0f, t = 0.0f, below = 0.0f, above = 0.0f;
    engine::engepr(st, 35000.0f, 0.8f, e1, 0, t, below, 1);
    engine::engepr(st, 35001.0f, 0.8f, e2, 0, t, above, 1);
    EXPECT_NEAR(above, below, 1e-3f * below);
    EXPECT_EQ(messages(), 0);
}

TEST_F(EngineTables, TsfcChartModel) {
    struct Case {
        float alt, mach, epr;
        int32_t page;     // lower page
        float g;          // fraction towards the next page
        float mach_low;   // Mach number the lower page is read at (held at its last column in use)
        float mach_high;  // the same on the upper page
    };
    const std::vector<Case> cases = {
        {7500, 0.5f, 1.8f, 2, 0.5f, 0.5f, 0.5f},
        {7500, 0.05f, 1.8f, 2, 0.5f, 0.1f, 0.1f},   // below the first column
        {12500, 0.65f, 1.8f, 3, 0.5f, 0.65f, 0.65f},
        {2500, 0.65f, 1.8f, 1, 0.5f, 0.6f, 0.6f},   // page 1 and 2 use 6 columns
        {27500, 0.75f, 1.8f, 6, 0.5f, 0.7f, 0.6f},  // pages 3-6 use 7, page 7 uses 6
        {32500, 0.75f, 2.3f, 7, 0.5f, 0.6f, 0.6f},  // beyond row 28 of page 7: extrapolated
        {37500, 0.8f, 2.3f, 8, 0.5f, 0.6f, 0.6f},
    };
    State& st = h.s();
    auto& b = st.boeing;
    for (int32_t i = 1; i <= 13; ++i)
        for (int32_t j = 1; j <= 5; ++j) b.eprlim(i, j) = 2.5f;
    for (const Case& k : cases) {
        const Atmosphere a = atmosphere(k.alt, k.mach, 0.0f);
        float epr = k.epr, thrust = 0.0f, ff = 0.0f;
        engine::engepr(st, k.alt, k.mach, epr, 0, thrust, ff, 2);
        const float thr_corr = 3.0f * thrust_formula(k.epr, k.mach);
        const float s1 = tsfc_formula(k.page, thr_corr, k.mach_low);
        const float s2 = tsfc_formula(k.page + 1, thr_corr, k.mach_high);
        const float expected = (s1 + (s2 - s1) * k.g) * thrust * std::sqrt(a.theta);
        EXPECT_NEAR(ff, expected, 2e-4f * expected) << k.alt << " ft, M " << k.mach;
    }
    EXPECT_EQ(messages(), 0);
}

TEST_F(EngineTables, OtherFuelModelLeavesFuelFlowAlone) {
    for (int32_t ifuel : {0, 3, -1}) {
        float epr = 1.8f, thrust = 0.0f, ff = 12345.0f;
        engine::engepr(h.s(), 20000.0f, 0.6f, epr, 0, thrust, ff, ifuel);
        EXPECT_EQ(ff, 12345.0f);
        EXPECT_NEAR(thrust, 3.0f * thrust_formula(1.8f, 0.6f) * atmosphere(20000.0f, 0.6f, 0.0f).delta, 0.5f);
    }
    EXPECT_EQ(h.s().engepr_calls, 3);
}

// Outside a table the search reports the condition once and the lookup is
// evaluated at the nearest table edge.
TEST_F(EngineTables, OutOfTableConditionsClampToTheEdge) {
    State& st = h.s();
    {
        // Above the top altitude column and hotter than the last temperature row.
        st.cost.temp_dev = 150.0f;
        float epr = 2.4f, thrust = 0.0f, ff = 0.0f;
        engine::engepr(st, 55000.0f, 0.5f, epr, 0, thrust, ff, 1);
        EXPECT_NEAR(epr, limit_formula(100.0f, 5), 1e-5f);
        EXPECT_EQ(messages(), 2);
        st.cost.temp_dev = 0.0f;
    }
    {
        // Power setting below the thrust table, Mach number above it.
        h.report.str("");
        float epr = 0.8f, thrust = 0.0f, ff = 0.0f;
        engine::engepr(st, 10000.0f, 0.95f, epr, 0, thrust, ff, 0);
        EXPECT_FLOAT_EQ(epr, 0.8f);
        EXPECT_NEAR(thrust, 3.0f * thrust_formula(1.0f, 0.9f) * atmosphere(10000.0f, 0.95f, 0.0f).delta, 0.5f);
        EXPECT_EQ(messages(), 2);
    }
    for (float alt : {-500.0f, 45000.0f}) {
        // Outside the TSFC pages (0 to 40,000 ft) the edge page is used alone.
        h.report.str("");
        float epr = 1.8f, thrust = 0.0f, ff = 0.0f;
        engine::engepr(st, alt, 0.5f, epr, 0, thrust, ff, 2);
        const int32_t page = alt < 0.0f ? 1 : 9;
        const float s = tsfc_formula(page, 3.0f * thrust_formula(1.8f, 0.5f), std::min(0.5f, 0.1f * kMaxmak[page - 1]));
        const float expected = s * thrust * std::sqrt(atmosphere(alt, 0.5f, 0.0f).theta);
        EXPECT_NEAR(ff, expected, 2e-4f * expected) << alt;
        EXPECT_EQ(messages(), 1) << alt;
    }
}

// The ram factor is 1 + 0.2 M^2 in single precision, the square formed
// first: at these Mach numbers (0.2 M) M rounds differently from 0.2 (M M),
// and the total temperature and pressure ratio carry the difference.
TEST(InletCondition, RamFactorSquaresTheMachNumberFirst) {
    for (float mach : {0.595f, 0.642f, 0.708f, 0.827f}) {
        Arr1<float, 4> atm;
        extra::at62(20000.0f, atm);
        const float t = atm(3) + 5.0f;
        const float square = mach * mach;
        const float k = 1.0f + 0.2f * square;
        ASSERT_NE(k, 1.0f + (0.2f * mach) * mach) << "orders agree at " << mach;
        const engine::InletCondition c = engine::inlet_condition(20000.0f, mach, 5.0f);
        EXPECT_EQ(c.ttc, k * t - 273.15f) << mach;
        EXPECT_EQ(c.delta_t, atm(2) / 2116.2f * std::pow(k, 3.5f)) << mach;
    }
}

class IdleTables : public ::testing::Test {
protected:
    void SetUp() override {
        auto& b = h.s().boeing;
        for (int32_t j = 1; j <= 10; ++j) b.mach(j) = 0.1f * (j - 1);
        for (int32_t i = 1; i <= 10; ++i) {
            b.alt_idle_thr(i) = 5000.0f * (i - 1);
            b.alt_idle_ff(i) = -1000.0f + 5000.0f * (i - 1);
            for (int32_t j = 1; j <= 10; ++j) {
                b.idle_thr(i, j) = 900.0f - 60.0f * i - 80.0f * j;
                b.idle_ff(i, j) = 1000.0f - 70.0f * i + 20.0f * j;
            }
        }
    }
    Harness h;
};

TEST_F(IdleTables, EachTableOnItsOwnAltitudes) {
    float thrust = 0.0f, ff = 0.0f;
    // 2500 ft: halfway between thrust rows 1 and 2; 0.7 of the way between
    // fuel-flow rows 1 (-1000 ft) and 2 (4000 ft). Mach 0.35: halfway between
    // columns 4 and 5.
    engine::idlecharacteristics(h.s(), 2500.0f, 0.35f, thrust, ff);
    EXPECT_NEAR(thrust, 3.0f * (900.0f - 60.0f * 1.5f - 80.0f * 4.5f), 1e-3f);
    EXPECT_NEAR(ff, 3.0f * (1000.0f - 70.0f * 1.7f + 20.0f * 4.5f), 1e-3f);
    EXPECT_EQ(h.report.str(), "");
}

TEST_F(IdleTables, OutsideTheTablesClampsToTheEdge) {
    float thrust = 0.0f, ff = 0.0f;
    engine::idlecharacteristics(h.s(), 60000.0f, 0.95f, thrust, ff);
    EXPECT_FLOAT_EQ(thrust, 3.0f * h.s().boeing.idle_thr(10, 10));
    EXPECT_FLOAT_EQ(ff, 3.0f * h.s().boeing.idle_ff(10, 10));
    const std::string r = h.report.str();
    EXPECT_NE(r.find("INPUT TO SERCH1 OUTSIDE TABLE"), std::string::npos);
}

// At a grid point the lookup returns the entry itself, up to the rounding of
// t(l) + (t(l+1) - t(l)) * 1 when the search brackets it from below.
TEST(IdleExample, GridPointsGiveThreeTimesTheTable) {
    Harness h;
    h.set_engine(testing::read_file(testing::source_path("examples/engine.dat")));
    engine::cpmep1(h.s(), 0);
    const auto& b = h.s().boeing;
    for (int32_t i = 1; i <= 10; ++i) {
        for (int32_t j = 1; j <= 10; ++j) {
            float thrust = 0.0f, ff = 0.0f;
            engine::idlecharacteristics(h.s(), b.alt_idle_thr(i), b.mach(j), thrust, ff);
            EXPECT_FLOAT_EQ(thrust, 3.0f * b.idle_thr(i, j)) << i << "," << j;
            engine::idlecharacteristics(h.s(), b.alt_idle_ff(i), b.mach(j), thrust, ff);
            EXPECT_FLOAT_EQ(ff, 3.0f * b.idle_ff(i, j)) << i << "," << j;
        }
    }
}

}  // namespace
}  // namespace quorvel
