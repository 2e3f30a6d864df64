#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "aero/drag.h"
#include "cruise/objectives.h"
#include "engine/engine_data.h"
#include "engine/engine_performance.h"
#include "numerics/atmosphere.h"
#include "numerics/minimise.h"
#include "tests/support/test_state.h"

namespace quorvel {
namespace {

using testing::Harness;

// Standard-day atmosphere of altitude h in dragmn, as the cruise scan sets it.
void set_altitude(State& st, float h) {
    Arr1<float, 4> atm;
    extra::at62(h, atm);
    st.dragmn.alt = h;
    st.dragmn.temp = atm(3) + st.cost.temp_dev;
    st.dragmn.pressure = atm(2);
    st.dragmn.rho = st.dragmn.pressure / (3092.4f * st.dragmn.temp);
    st.dragmn.sound_speed = 65.76f * std::sqrt(st.dragmn.temp);
}

// Clean drag (lb) by the polar, computed here from its definition.
float drag_by_hand(State& st, float mach) {
    const float v = mach * st.dragmn.sound_speed;
    const float qs = v * v * 0.5f * 1560.0f * st.dragmn.rho;
    float cd = 0.0f;
    cdrag(st, mach, st.cost.weight / qs, 0, 0.0f, cd);
    return cd * qs;
}

// Harness with the example engine data loaded.
class WithEngine : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string text = testing::read_file(testing::source_path("examples/engine.dat"));
        if (text.empty()) GTEST_SKIP() << "examples/engine.dat not present";
        h.set_engine(text);
        engine::cpmep1(h.s(), 0);
        h.report.str("");
        h.s().dragmn.fuel_model = 1;
    }
    // Thrust (lb) and the limited power setting at (alt, mach) from the engine model.
    float thrust(float alt, float mach, float& epr, int32_t irate) {
        float t = 0.0f;
        float ff = 0.0f;
        engine::engepr(h.s(), alt, mach, epr, irate, t, ff, h.s().dragmn.fuel_model);
        return t;
    }
    Harness h;
};

TEST(Fbound, DragModeReturnsThePolarDragWithoutTheEngine) {
    Harness h;
    State& st = h.s();
    st.cost.weight = 160000.0f;
    set_altitude(st, 30000.0f);
    st.iii.ibound = 1;
    st.iii.itrace = 1;
    st.dragmn.epr_max = 2.4f;
    float m = 0.78f;
    const float d = fbound(st, m);
    EXPECT_FLOAT_EQ(d, drag_by_hand(st, 0.78f));
    const float v = 0.78f * st.dragmn.sound_speed;
    EXPECT_NEAR(st.dragmn.cl, 160000.0f / (v * v * 0.5f * 1560.0f * st.dragmn.rho), 1e-6f);
    EXPECT_EQ(st.dragmn.epr_max, 2.4f);
    EXPECT_EQ(m, 0.78f);
    EXPECT_TRUE(h.report.str().empty());
}

TEST_F(WithEngine, FboundThrustModeMarginOrPenaltyAndLowersTheLimit) {
    State& st = h.s();
    struct Case {
        float weight, alt, mach;
        bool thrust_short;
    };
    // A light aircraft at cruise, and a very heavy one slow and high.
    const std::vector<Case> cases = {{150000.0f, 30000.0f, 0.8f, false}, {900000.0f, 39000.0f, 0.45f, true}};
    for (const auto& c : cases) {
        st.cost.weight = c.weight;
        set_altitude(st, c.alt);
        const float d = drag_by_hand(st, c.mach);
        float limit = 2.4f;
        const float t = thrust(c.alt, c.mach, limit, 1);
        ASSERT_EQ(t < d, c.thrust_short) << "case does not bracket: T=" << t << " D=" << d;

        st.iii.ibound = 2;
        st.iii.itrace = 0;
        st.dragmn.epr_max = 2.4f;
        float m = c.mach;
        const float r = fbound(st, m);
        EXPECT_FLOAT_EQ(st.dragmn.epr_max, limit);
        if (c.thrust_short) {
            EXPECT_FLOAT_EQ(r, (d - t) * 1.0e6f);
        } else {
            EXPECT_FLOAT_EQ(r, t - d);
        }
    }
    EXPECT_LT(st.dragmn.epr_max, 2.4f);
}

// Thrust exactly equal to drag is no shortfall: the margin is 0, neither
// negative nor penalised. The weight is found by bisection over single
// precision values so that the polar drag equals the maximum cruise thrust
// to the last bit.
TEST_F(WithEngine, FboundThrustEqualToDragReturnsZero) {
    State& st = h.s();
    set_altitude(st, 35000.0f);
    float limit = 2.4f;
    bool found = false;
    for (float mach = 0.70f; mach < 0.86f && !found; mach += 0.01f) {
        const float t = thrust(35000.0f, mach, limit, 1);
        // Drag rises with weight: bisect between a weight short of it and one above.
        float lo = 50000.0f, hi = 2000000.0f;
        st.cost.weight = lo;
        if (!(drag_by_hand(st, mach) < t)) continue;
        st.cost.weight = hi;
        if (!(drag_by_hand(st, mach) > t)) continue;
        for (int i = 0; i < 200 && std::nextafter(lo, hi) != hi; ++i) {
            const float mid = lo + (hi - lo) / 2.0f;
            st.cost.weight = mid;
            const float d = drag_by_hand(st, mach);
            if (d == t) {
                lo = hi = mid;
                break;
            }
            (d < t ? lo : hi) = mid;
        }
        for (float w : {lo, hi}) {
            st.cost.weight = w;
            if (drag_by_hand(st, mach) != t) continue;
            found = true;
            st.iii.ibound = 2;
            st.iii.itrace = 0;
            st.dragmn.epr_max = 2.4f;
            float m = mach;
            EXPECT_EQ(fbound(st, m), 0.0f) << "M=" << mach << " W=" << w;
            break;
        }
    }
    ASSERT_TRUE(found) << "no weight gives drag equal to thrust to the last bit";
}

TEST_F(WithEngine, FboundTraceLine) {
    State& st = h.s();
    st.cost.weight = 150000.0f;
    set_altitude(st, 30000.0f);
    st.iii.ibound = 2;
    st.iii.itrace = 1;
    st.dragmn.epr_max = 2.4f;
    float m = 0.8f;
    fbound(st, m);
    const auto rep = h.report_lines();
    ASSERT_EQ(rep.size(), 2u);
    EXPECT_EQ(rep[0], "");
    const std::string head = "EPRMAX, TMAX, D, ABS(T-D)";
    ASSERT_EQ(rep[1].size(), head.size() + 50);
    EXPECT_EQ(rep[1].substr(0, head.size()), head);
    EXPECT_EQ(rep[1].substr(head.size() + 40), "   0.80000");
    EXPECT_EQ(rep[1][head.size() + 7], '.');  // EPR with two decimals
}

TEST_F(WithEngine, FcostIsTheTrimmedCostPerDistanceOrFuelFlow) {
    State& st = h.s();
    st.cost.weight = 160000.0f;
    st.cost.fuel_cost = 0.1f;
    st.cost.time_cost = 1000.0f;
    set_altitude(st, 33000.0f);
    st.cost.epr = 1.5f;
    float m = 0.8f;
    const float v = 0.8f * st.dragmn.sound_speed;

    st.cost.criterion = 1;
    st.windy.wind_speed = 0.0f;
    const float still = fcost(st, m);
    const float ff = st.cost.cruise_fuel_flow;
    ASSERT_GT(ff, 1000.0f);
    EXPECT_GT(st.cost.epr, 1.0f);
    EXPECT_LE(st.cost.epr, 2.4f);
    // $/hr over knots of ground speed, a nautical mile counted as 6080 ft.
    EXPECT_NEAR(still, (1000.0f + 0.1f * ff) / (v * 3600.0f / 6080.0f), 1e-4f * still);

    // A tailwind of 100 ft/s shortens the time per mile, not the trim.
    st.windy.wind_speed = 100.0f;
    const float tail = fcost(st, m);
    EXPECT_NEAR(st.cost.cruise_fuel_flow, ff, 1e-3f * ff);
    EXPECT_NEAR(tail / still, v / (v + 100.0f), 1e-4f);

    // Criterion 2 is the fuel flow whatever the costs and the wind.
    st.cost.criterion = 2;
    const float f2 = fcost(st, m);
    st.cost.fuel_cost = 5.0f;
    st.cost.time_cost = 0.0f;
    st.windy.wind_speed = -200.0f;
    const float f2b = fcost(st, m);
    EXPECT_NEAR(f2, ff, 1e-3f * ff);
    EXPECT_NEAR(f2b, f2, 1e-3f * f2);
    EXPECT_EQ(f2b, st.cost.cruise_fuel_flow);
    EXPECT_EQ(h.report.str().find("OUTSIDE"), std::string::npos);
}

TEST_F(WithEngine, FcostUntrimmablePointIsReportedAndCostsFarAboveAnyRealCost) {
    State& st = h.s();
    st.cost.weight = 900000.0f;
    st.cost.fuel_cost = 0.1f;
    st.cost.time_cost = 1000.0f;
    st.cost.criterion = 1;
    set_altitude(st, 39000.0f);
    st.cost.epr = 1.5f;
    float m = 0.5f;
    const float c = fcost(st, m);
    const auto rep = h.report_lines();
    ASSERT_FALSE(rep.empty());
    EXPECT_EQ(rep.back(), " 0FUNCTION OUTSIDE RANGE");  // a free-form line: one leading blank
    EXPECT_TRUE(std::isfinite(c));
    EXPECT_GE(c, 1.0e6f * 100.0f);  // a million times any real cost per mile
}

TEST_F(WithEngine, FoptLeavesTheStateOfItsBestSpeed) {
    State& st = h.s();
    st.cost.weight = 160000.0f;
    st.cost.fuel_cost = 0.1f;
    st.cost.time_cost = 1000.0f;
    st.cost.epr = 1.5f;
    for (int32_t k = 1; k <= 2; ++k) {
        st.cost.criterion = k;
        float alt = 33000.0f;
        const float best = fopt(st, alt);
        EXPECT_EQ(alt, 33000.0f);
        EXPECT_EQ(st.dragmn.alt, 33000.0f);
        Arr1<float, 4> atm;
        extra::at62(33000.0f, atm);
        EXPECT_FLOAT_EQ(st.dragmn.pressure, atm(2));
        EXPECT_FLOAT_EQ(st.dragmn.sound_speed, 65.76f * std::sqrt(atm(3)));
        // The shared state is that of opt.mach: evaluating there again gives
        // the same cost and power setting.
        const float epr = st.cost.epr;
        float m = st.opt.mach;
        EXPECT_NEAR(fcost(st, m), best, 2e-3f * best) << k;
        EXPECT_NEAR(st.cost.epr, epr, 2e-3f) << k;

        // The minimum-drag Mach number, found the same way fopt finds it.
        st.iii.ibound = 1;
        float mmd = 0.0f;
        auto bound = [&](float& x) -> float { return fbound(st, x); };
        extra::minf(st.units.report, 0.0f, 0.9f, bound, mmd, 0);
        if (k == 1) {
            EXPECT_GE(st.opt.mach, mmd) << "cost per distance searched below minimum drag";
        } else {
            EXPECT_LT(st.opt.mach, mmd) << "minimum fuel per time is slower than minimum drag";
            EXPECT_GE(st.opt.mach, mmd - 0.1f - 1e-6f);
        }
    }
    EXPECT_EQ(h.report.str().find("OUTSIDE"), std::string::npos);
}

TEST_F(WithEngine, FoptAltitudeBeyondTheThrustIsReportedAsZero) {
    State& st = h.s();
    st.cost.weight = 900000.0f;
    st.cost.criterion = 1;
    float alt = 39000.0f;
    EXPECT_EQ(fopt(st, alt), 0.0f);
    const auto rep = h.report_lines();
    ASSERT_EQ(rep.size(), 1u);
    EXPECT_EQ(rep[0].substr(0, 24), " DRAG EXCEEDS MAX THRUST");
    EXPECT_EQ(rep[0].size(), 24u + 20u);
}

// Climb and descent condition at 20000 ft, Mach 0.6, with the drag placed
// a given number of lb below the thrust at the power setting pi.
class ClimbPoint : public WithEngine {
protected:
    void place(float pi, float thrust_minus_drag) {
        State& st = h.s();
        set_altitude(st, 20000.0f);
        st.climb.mach = 0.6f;
        float p = pi;
        const float t = thrust(20000.0f, 0.6f, p, 0);
        st.climb.drag = t - thrust_minus_drag;
        st.cost.weight = 100000.0f;
        st.energy.vtas = 500.0f;
        st.cost.fuel_cost = 0.1f;
        st.cost.time_cost = 1000.0f;
        st.energy.lambda = 5.0f;
        st.windy.wind_speed = 0.0f;
    }
};

TEST_F(ClimbPoint, FthrstPenalties) {
    State& st = h.s();
    struct Case {
        const char* name;
        float excess;  // thrust - drag, lb; edot = 500 * excess / 100000
        int32_t phase, mode, near_top;
        float lambda;  // $/NM: 0 makes the cost positive, 5 negative
        bool penalised;
    };
    const std::vector<Case> cases = {
        {"edot exactly 5", 1000.0f, 1, 1, 0, 5.0f, true},
        {"edot 5.001", 1000.2f, 1, 1, 0, 5.0f, false},
        {"edot -5 in descent", -1000.0f, 2, 1, 0, 5.0f, true},
        {"descent near top with positive cost", -4000.0f, 2, 2, 1, 0.0f, true},
        {"descent near top with negative cost", -4000.0f, 2, 2, 1, 5.0f, false},
        {"descent away from top", -4000.0f, 2, 2, 0, 0.0f, false},
        {"climb mode 3 at a loss of energy", -4000.0f, 1, 3, 0, 5.0f, true},
        {"climb mode 2 at a loss of energy", -4000.0f, 1, 2, 0, 5.0f, false},
        {"climb mode 3 gaining", 4000.0f, 1, 3, 0, 5.0f, false},
    };
    for (const auto& c : cases) {
        place(1.6f, c.excess);
        st.climb.phase = c.phase;
        st.opt.mode = c.mode;
        st.cruz.flag_updown = c.near_top;
        st.energy.lambda = c.lambda;
        float pi = 1.6f;
        const float r = fthrst(st, pi);
        const float edot = st.energy.edot;
        EXPECT_NEAR(edot, 500.0f * c.excess / 100000.0f, 1e-3f) << c.name;
        const float f =
            (0.1f * st.energy.fuel_flow + 1000.0f - c.lambda * 500.0f) / std::fabs(edot);
        ASSERT_GT(st.energy.fuel_flow, 100.0f) << c.name;
        ASSERT_EQ(f > 0.0f, c.lambda == 0.0f) << c.name << ": the case does not have the sign it names";
        if (c.penalised) {
            EXPECT_NEAR(r, std::fabs(f) * 1.0e6f, 1e-4f * std::fabs(f) * 1.0e6f) << c.name;
        } else {
            EXPECT_NEAR(r, f, 1e-4f * std::fabs(f)) << c.name;
        }
    }
}

TEST_F(ClimbPoint, FthrstTinyEnergyRateDividesAsItIsAndOnlyZeroIsReplaced) {
    State& st = h.s();
    // 1 lb of excess thrust on 1e9 lb at 500 ft/s: edot = 5e-7 ft/s, below
    // the stand-in divisor 1e-6 used only where the rate is exactly zero.
    struct Case {
        float excess, divisor;
    };
    for (const Case& c : {Case{1.0f, 5.0e-7f}, Case{0.0f, 1.0e-6f}}) {
        place(1.6f, c.excess);
        st.cost.weight = 1.0e9f;
        st.climb.phase = 1;
        st.opt.mode = 1;
        st.cruz.flag_updown = 0;
        float pi = 1.6f;
        const float r = fthrst(st, pi);
        ASSERT_NEAR(st.energy.edot, c.divisor * (c.excess == 0.0f ? 0.0f : 1.0f), 1e-9f) << c.excess;
        const float num = 0.1f * st.energy.fuel_flow + 1000.0f - 5.0f * 500.0f;
        EXPECT_NEAR(r, std::fabs(num / c.divisor) * 1.0e6f, 1e-4f * std::fabs(num / c.divisor) * 1.0e6f) << c.excess;
    }
}

TEST_F(ClimbPoint, FthrstAndPilimtEvaluateTheLimitedPowerSetting) {
    State& st = h.s();
    place(1.6f, 3000.0f);
    st.climb.phase = 1;
    float limit = 5.0f;
    const float tmax = thrust(20000.0f, 0.6f, limit, 0);
    ASSERT_LT(limit, 5.0f);
    float pi = 5.0f;
    fthrst(st, pi);
    EXPECT_FLOAT_EQ(pi, limit);
    EXPECT_FLOAT_EQ(st.climb.thrust, tmax);
    pi = 5.0f;
    pilimt(st, pi);
    EXPECT_FLOAT_EQ(pi, limit);
    EXPECT_FLOAT_EQ(st.climb.thrust, tmax);
}

TEST_F(ClimbPoint, PilimtPenalisesTheWrongSideOfLevelFlight) {
    State& st = h.s();
    struct Case {
        float excess;
        int32_t phase;
        bool penalised;
    };
    const std::vector<Case> cases = {{300.0f, 1, false}, {300.0f, 2, true}, {-300.0f, 1, true}, {-300.0f, 2, false}};
    for (const auto& c : cases) {
        place(1.6f, c.excess);
        st.climb.phase = c.phase;
        float pi = 1.6f;
        const float g = pilimt(st, pi);
        const float plain = std::fabs(c.excess);
        EXPECT_NEAR(g, c.penalised ? plain * 1.0e6f : plain, (c.penalised ? 1.0e6f : 1.0f) * 0.05f)
            << c.excess << " phase " << c.phase;
    }
}

}  // namespace
}  // namespace quorvel
