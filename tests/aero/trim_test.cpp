#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "aero/drag.h"
#include "aero/lift.h"
#include "aero/trim.h"
#include "engine/engine_data.h"
#include "engine/engine_performance.h"
#include "numerics/atmosphere.h"
#include "tests/support/example_engine.h"
#include "tests/support/test_state.h"

namespace quorvel {
namespace {

// A small synthetic engine: maximum EPR `limit` everywhere (cruise rating
// 0.1 below), corrected thrust per engine thrust_of(epr) at every Mach
// number, and a constant TSFC of 0.6 lb/hr/lb on every chart page.
template <class ThrustOf>
void synthetic_engine(State& st, float limit, ThrustOf thrust_of) {
    auto& b = st.boeing;
    for (int i = 1; i <= 13; ++i) b.eprlim_tt(i) = -100.0f + 20.0f * (i - 1);
    for (int j = 1; j <= 5; ++j) b.eprlim_alt(j) = 12500.0f * (j - 1);
    for (int i = 1; i <= 13; ++i)
        for (int j = 1; j <= 5; ++j) b.eprlim(i, j) = limit;
    for (int i = 1; i <= 14; ++i) b.epr(i) = 1.0f + 0.125f * (i - 1);
    for (int j = 1; j <= 10; ++j) b.mach(j) = 0.1f * (j - 1);
    for (int i = 1; i <= 14; ++i)
        for (int j = 1; j <= 10; ++j) b.thrust_corr(i, j) = thrust_of(b.epr(i));
    for (int p = 1; p <= 9; ++p) {
        b.tsfc_alt(p) = 6000.0f * (p - 1);
        for (int r = 1; r <= 30; ++r) b.tsfc_thr(r, p) = 2000.0f * (r - 1);
        for (int c = 1; c <= 8; ++c) b.tsfc_mach(c, p) = 0.13f * (c - 1);
        for (int r = 1; r <= 30; ++r)
            for (int c = 1; c <= 8; ++c) b.tsfc(r, c, p) = 0.6f;
    }
}

constexpr float kSlope = 25000.0f;  // lb per unit EPR, per engine, corrected
float linear_thrust(float epr) { return kSlope * (epr - 1.0f) + 500.0f; }

struct Atmosphere {
    float p, t;
};
Atmosphere standard(float h) {
    Arr1<float, 4> atm;
    extra::at62(h, atm);
    return {atm(2), atm(3)};
}

// True airspeed of Mach number m at h on a day temp_dev warmer than standard.
float speed_at(float m, float h, float temp_dev) {
    return m * 65.76f * std::sqrt(standard(h).t + temp_dev);
}

struct Result {
    float epr, gamma, alpha, fuel_flow;
    int32_t ierr;
    int64_t engine_calls;
};

Result run(State& st, float epr, float v, float h, float w, TrimLimits limits = {}) {
    Result r{epr, 0.0f, -99.0f, -1.0f, -1, 0};
    const int64_t calls = st.engepr_calls;
    trim1(st, r.epr, v, h, w, 1, r.gamma, r.alpha, r.fuel_flow, r.ierr, limits);
    r.engine_calls = st.engepr_calls - calls;
    return r;
}

std::vector<double> numbers_after(const std::string& line, const std::string& text) {
    std::vector<double> v;
    EXPECT_EQ(line.rfind(text, 0), 0u) << line;
    std::istringstream in(line.substr(text.size()));
    double x;
    while (in >> x) v.push_back(x);
    return v;
}

class Trim : public ::testing::Test {
protected:
    void SetUp() override {
        st().dragmn.fuel_model = 1;
        synthetic_engine(st(), 2.0f, linear_thrust);
    }
    State& st() { return h.s(); }
    testing::Harness h;
};

TEST_F(Trim, CruisePointBalancesLiftAndThrust) {
    const float alt = 35000.0f, w = 150000.0f;
    st().cost.temp_dev = 5.0f;
    const float v = speed_at(0.8f, alt, 5.0f);
    const Result r = run(st(), 1.5f, v, alt, w);

    ASSERT_EQ(r.ierr, 0);
    EXPECT_EQ(h.report.str(), "");
    EXPECT_EQ(r.gamma, 0.0f);

    // Non-standard day: 5 K warmer than standard, density from the gas law.
    const Atmosphere a = standard(alt);
    const auto& dm = st().dragmn;
    EXPECT_FLOAT_EQ(dm.temp, a.t + 5.0f);
    EXPECT_NEAR(dm.rho, a.p / (3092.4 * (a.t + 5.0)), 1e-9);
    EXPECT_NEAR(dm.sound_speed, 65.76 * std::sqrt(a.t + 5.0), 1e-3);

    const auto& rt = st().rite;
    EXPECT_NEAR(rt.mach, 0.8f, 1e-6f);
    EXPECT_NEAR(rt.qbar, 0.5 * dm.rho * v * v, 1e-3);
    const double qs = 1560.0 * rt.qbar;

    // Lift balance of level flight: qS CL(alpha) + T alpha/57.296 = w.
    const double al = r.alpha;
    EXPECT_GE(al, -5.0);
    EXPECT_LE(al, 25.0);
    EXPECT_EQ(dm.trim_out, r.alpha);  // the first root
    const double cl = 0.012578 + 0.101778 * al - 0.001426 * al * al + st().trim2.dcl0 + st().trim2.dcla * al;
    EXPECT_NEAR(rt.cl, cl, 1e-6);
    EXPECT_NEAR(qs * cl + rt.thrust * al / 57.296, w, 2.0);

    // Force balance: thrust along the path equals drag within 4 lb.
    float cd = 0.0f;
    cdrag(st(), rt.mach, rt.cl, 0, 0.0f, cd);
    EXPECT_EQ(rt.cd, cd);
    EXPECT_NEAR(rt.drag, cd * qs, 0.05);
    EXPECT_LE(std::fabs(rt.thrust * std::cos(al / 57.296) - rt.drag), 4.0);
    EXPECT_LE(std::fabs(rt.fnet), 4.0f);

    // The power setting inverts the synthetic thrust line at that thrust.
    const double delta = a.p / 2116.2;
    const double per_engine = rt.thrust / (3.0 * delta);
    EXPECT_NEAR(r.epr, 1.0 + (per_engine - 500.0) / kSlope, 1e-4);
    EXPECT_GT(r.epr, 1.0f);
    EXPECT_LT(r.epr, 1.9f);

    // Thrust and fuel flow are the engine's at the trimmed setting.
    float e = r.epr, thrust = 0.0f, ff = 0.0f;
    engine::engepr(st(), alt, rt.mach, e, 1, thrust, ff, 1);
    EXPECT_EQ(e, r.epr);
    EXPECT_NEAR(thrust, rt.thrust, 4.0f);
    EXPECT_EQ(ff, r.fuel_flow);
}

// The trimmed lift coefficient is cl0 + cl1 a + cl2 a^2 + dcla a + dcl0 in
// single precision with the square formed first; over these points
// the other order, (cl2 a) a, gives a different coefficient at least once.
TEST_F(Trim, LiftCoefficientSquaresTheAngleFirst) {
    int32_t orders_differ = 0;
    for (float m = 0.60f; m <= 0.841f; m += 0.01f) {
        for (float w : {120000.0f, 130000.0f, 140000.0f, 150000.0f, 160000.0f, 170000.0f, 180000.0f, 190000.0f}) {
            const Result r = run(st(), 1.5f, speed_at(m, 30000.0f, 0.0f), 30000.0f, w);
            ASSERT_EQ(r.ierr, 0);
            const float a = r.alpha, dcl0 = st().trim2.dcl0, dcla = st().trim2.dcla;
            const float square = a * a;
            EXPECT_EQ(st().rite.cl, 0.012578f + 0.101778f * a + -0.001426f * square + dcla * a + dcl0) << m << " " << w;
            if (st().rite.cl != 0.012578f + 0.101778f * a + -0.001426f * a * a + dcla * a + dcl0) ++orders_differ;
        }
    }
    EXPECT_GT(orders_differ, 0);
}

TEST_F(Trim, BalancedStartReturnsAfterOnePassWithOneEngineCall) {
    const float alt = 30000.0f, w = 160000.0f, v = speed_at(0.78f, alt, 0.0f);
    const Result first = run(st(), 1.3f, v, alt, w);
    ASSERT_EQ(first.ierr, 0);
    EXPECT_GT(first.engine_calls, 1);

    const Result again = run(st(), first.epr, v, alt, w);
    ASSERT_EQ(again.ierr, 0);
    EXPECT_EQ(again.engine_calls, 1);
    EXPECT_EQ(again.epr, first.epr);
    EXPECT_EQ(again.fuel_flow, first.fuel_flow);
}

TEST_F(Trim, EachCallStartsAfresh) {
    const float alt = 33000.0f, w = 140000.0f, v = speed_at(0.82f, alt, 0.0f);
    // A different trim first leaves its slope, thrust and angle behind.
    ASSERT_EQ(run(st(), 1.2f, speed_at(0.6f, 20000.0f, 0.0f), 20000.0f, 190000.0f).ierr, 0);
    const Result after = run(st(), 1.5f, v, alt, w);

    testing::Harness fresh;
    fresh.s().dragmn.fuel_model = 1;
    synthetic_engine(fresh.s(), 2.0f, linear_thrust);
    const Result alone = run(fresh.s(), 1.5f, v, alt, w);

    ASSERT_EQ(after.ierr, 0);
    EXPECT_EQ(after.epr, alone.epr);
    EXPECT_EQ(after.alpha, alone.alpha);
    EXPECT_EQ(after.fuel_flow, alone.fuel_flow);
    EXPECT_EQ(after.engine_calls, alone.engine_calls);
}

TEST_F(Trim, WideToleranceOnlyWithTheTsfcModelAbove35000Ft) {
    const float alt = 36000.0f, w = 150000.0f, v = speed_at(0.8f, alt, 0.0f);
    const Result balanced = run(st(), 1.5f, v, alt, w);
    ASSERT_EQ(balanced.ierr, 0);
    // Start some 15 lb of net force away from the balance.
    const float delta = standard(alt).p / 2116.2f;
    const float start = balanced.epr + 15.0f / (3.0f * kSlope * delta);

    st().dragmn.fuel_model = 2;
    const Result wide = run(st(), start, v, alt, w);
    ASSERT_EQ(wide.ierr, 0);
    const float unbalance = std::fabs(st().rite.fnet);
    EXPECT_GT(unbalance, 4.0f);
    EXPECT_LE(unbalance, 25.0f);
    EXPECT_EQ(wide.engine_calls, 1);
    EXPECT_EQ(wide.epr, start);
    // TSFC 0.6 at the starting setting's thrust, scaled by sqrt(theta).
    EXPECT_NEAR(wide.fuel_flow, 0.6 * st().rite.thrust * std::sqrt(standard(alt).t / 288.0), 0.05);

    st().dragmn.fuel_model = 1;
    const Result tight = run(st(), start, v, alt, w);
    ASSERT_EQ(tight.ierr, 0);
    EXPECT_GT(tight.engine_calls, 1);
    EXPECT_LE(std::fabs(st().rite.fnet), 4.0f);
}

TEST_F(Trim, NegativeDiscriminantWhenTheWingCannotCarryTheWeight) {
    const Result r = run(st(), 1.5f, 200.0f, 0.0f, 1.0e6f);
    EXPECT_EQ(r.ierr, 1);
    const auto lines = h.report_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "");
    ASSERT_EQ(lines[1].size(), 14u + 15u);
    const auto d = numbers_after(lines[1], "discriminat = ");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_LT(d[0], 0.0);
    EXPECT_NE(lines[1].find("E+"), std::string::npos);
}

TEST_F(Trim, NoAngleOfAttackWithinMinus5To25Degrees) {
    // Weight chosen so that 30 degrees solves the lift balance: the other
    // root lies beyond the lift-curve maximum (about 36 degrees), so both
    // roots are above 25 degrees.
    const float alt = 0.0f, m = 0.3f, v = speed_at(m, alt, 0.0f);
    const Atmosphere a = standard(alt);
    const float rho = a.p / (a.t * 3092.4f);
    const float qs = v * rho * v / 2.0f * 1560.0f;
    float e = 1.5f, thrust = 0.0f, ff = 0.0f;
    engine::engepr(st(), alt, v / (65.76f * std::sqrt(a.t)), e, 1, thrust, ff, 1);
    testing::Harness scratch;
    clift(scratch.s(), v / (65.76f * std::sqrt(a.t)), alt);
    const double dcl0 = scratch.s().trim2.dcl0, dcla = scratch.s().trim2.dcla;
    const double cl30 = 0.012578 + 0.101778 * 30 - 0.001426 * 900 + dcl0 + dcla * 30;
    const float w = static_cast<float>(qs * cl30 + thrust * 30.0 / 57.296);

    const Result r = run(st(), 1.5f, v, alt, w);
    EXPECT_EQ(r.ierr, 1);
    const auto lines = h.report_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "");
    const std::string text = "alpha(1), alpha(2), alpha(min), alpha(max) = ";
    ASSERT_EQ(lines[1].size(), text.size() + 4 * 15);
    const auto al = numbers_after(lines[1], text);
    ASSERT_EQ(al.size(), 4u);
    EXPECT_NEAR(al[0], 30.0, 0.05);
    EXPECT_GT(al[1], 25.0);
    EXPECT_EQ(lines[1].substr(text.size() + 30), "  -0.500000E+01   0.250000E+02");
}

TEST_F(Trim, ZeroAirspeedIsRejectedNotANumber) {
    const Result r = run(st(), 1.5f, 0.0f, 10000.0f, 150000.0f);
    EXPECT_EQ(r.ierr, 1);
    const auto lines = h.report_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("alpha(1), alpha(2), alpha(min), alpha(max) = ", 0), 0u);
}

// Sea level, Mach 0.6: about 16,000 lb of drag against an engine that gives
// at most 3 x (2000 x 1.5 + 500) = 10,500 lb.
class WeakEngine : public Trim {
protected:
    static float weak(float epr) { return 2000.0f * (epr - 1.0f) + 500.0f; }
    Result trim_sea_level() { return run(st(), 1.5f, speed_at(0.6f, 0.0f, 0.0f), 0.0f, 150000.0f); }
};

TEST_F(WeakEngine, ThrustLimitAtOrAbove24) {
    synthetic_engine(st(), 2.6f, weak);  // cruise-rated maximum 2.5
    const Result r = trim_sea_level();
    EXPECT_EQ(r.ierr, 1);
    const auto lines = h.report_lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string text = " required thrust, max thrust=";
    ASSERT_EQ(lines[0].size(), text.size() + 2 * 15);
    const auto t = numbers_after(lines[0], text);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0], st().ttrim1.thrust_req, 0.5);
    EXPECT_GT(t[0], 15000.0);
    EXPECT_NEAR(t[1], 3.0 * (2000.0 * 1.5 + 500.0) * standard(0.0f).p / 2116.2, 0.5);
    EXPECT_EQ(lines[0].back(), '.');
}

TEST_F(WeakEngine, HeldAtMaximumBelow24GivesThePenaltyFuelFlow) {
    synthetic_engine(st(), 2.0f, weak);  // cruise-rated maximum 1.9
    const Result r = trim_sea_level();
    EXPECT_EQ(r.ierr, 0);
    EXPECT_EQ(r.fuel_flow, 1.0e6f);
    EXPECT_EQ(h.report.str(), "");
}

// Level flight at sea level, Mach 0.6, 150,000 lb, with an engine whose
// cruise-rated maximum (1.9) is where trim starts, so the first secant step
// is held at the maximum and the secant stalls at once. The engine's slope is
// chosen so that the maximum thrust falls short of the required thrust by a
// given deficit: a stall within 20 lb keeps the engine's fuel flow, beyond
// 20 lb the fuel flow is the penalty 1.0e6 lb/hr. Both without a message.
TEST_F(Trim, StalledAtTheMaximumWithin20LbKeepsTheFuelFlow) {
    const float v = speed_at(0.6f, 0.0f, 0.0f);
    // The required thrust of this condition, from a balanced trim.
    const Result balanced = run(st(), 1.5f, v, 0.0f, 150000.0f);
    ASSERT_EQ(balanced.ierr, 0);
    const float treq = st().rite.drag / std::cos(balanced.alpha / 57.296f);
    const float delta = standard(0.0f).p / 2116.2f;
    struct Case {
        float deficit;  // lb short of the required thrust at the maximum
        bool penalty;
    };
    for (const Case c : {Case{10.0f, false}, Case{19.6f, false}, Case{20.4f, true}, Case{60.0f, true}}) {
        SCOPED_TRACE(c.deficit);
        testing::Harness g;
        State& s = g.s();
        s.dragmn.fuel_model = 1;
        const float k = ((treq - c.deficit) / (3.0f * delta) - 500.0f) / 0.9f;
        synthetic_engine(s, 2.0f, [k](float epr) { return k * (epr - 1.0f) + 500.0f; });
        const Result r = run(s, 1.9f, v, 0.0f, 150000.0f);
        const float unbalance = std::fabs(s.rite.fnet);
        // The fixture: held at the maximum, short by about the deficit.
        ASSERT_FLOAT_EQ(r.epr, 1.9f);
        ASSERT_NEAR(unbalance, c.deficit, 0.3f);
        EXPECT_EQ(r.ierr, 0);
        EXPECT_EQ(g.report.str(), "");
        if (c.penalty) {
            EXPECT_EQ(r.fuel_flow, 1.0e6f);
        } else {
            EXPECT_GT(r.fuel_flow, 0.0f);
            EXPECT_LT(r.fuel_flow, 1.0e5f) << "a stall within 20 lb is accepted as it stands";
        }
    }
}

// Started above the thrust needed with a maximum of 2.5: the first secant
// step lands at 2.4 or above with thrust to spare, which is no thrust limit;
// the secant goes on down to the balance near 2.3.
TEST_F(Trim, SecantStepAt24OrAboveWithEnoughThrustGoesOn) {
    const float alt = 35000.0f, w = 150000.0f, v = speed_at(0.8f, alt, 0.0f);
    const Result balanced = run(st(), 1.5f, v, alt, w);
    ASSERT_EQ(balanced.ierr, 0);
    const float treq = st().rite.drag / std::cos(balanced.alpha / 57.296f);
    const float delta = standard(alt).p / 2116.2f;
    const float k = (treq / (3.0f * delta) - 500.0f) / 1.3f;  // balance at EPR 2.3
    testing::Harness g;
    State& s = g.s();
    s.dragmn.fuel_model = 1;
    synthetic_engine(s, 2.6f, [k](float epr) { return k * (epr - 1.0f) + 500.0f; });
    // The first step from 2.5 at the starting slope of 41,000 lb per unit EPR.
    const float t0 = 3.0f * (k * 1.5f + 500.0f) * delta;
    ASSERT_GE(2.5f - (t0 - treq) / 41000.0f, 2.4f) << "the fixture must step to 2.4 or above";
    const Result r = run(s, 2.5f, v, alt, w);
    EXPECT_EQ(r.ierr, 0) << g.report.str();
    EXPECT_EQ(g.report.str(), "");
    EXPECT_NEAR(r.epr, 2.3f, 0.01f);
    EXPECT_LT(r.fuel_flow, 1.0e5f);
}

TEST_F(Trim, FlatThrustCurveIsAFailureNotANumber) {
    synthetic_engine(st(), 2.6f, [](float epr) { return linear_thrust(std::min(epr, 1.75f)); });
    const Result r = run(st(), 2.0f, speed_at(0.8f, 35000.0f, 0.0f), 35000.0f, 150000.0f);
    EXPECT_EQ(r.ierr, 1);
    const auto lines = h.report_lines();
    ASSERT_EQ(lines.size(), 1u);
    const auto x = numbers_after(lines[0], " thrust independent of power setting, epr, thrust=");
    ASSERT_EQ(x.size(), 2u);
    EXPECT_GT(x[0], 1.75);
    EXPECT_LT(x[0], 2.0);
    EXPECT_NEAR(x[1], 3.0 * linear_thrust(1.75f) * standard(35000.0f).p / 2116.2, 1.0);
}

TEST_F(Trim, IterationBoundsEndInAFailure) {
    const float alt = 35000.0f, w = 150000.0f, v = speed_at(0.8f, alt, 0.0f);
    // The starting slope (41000 lb per EPR) is not the engine's, so one
    // secant step cannot close the balance, and one pass cannot confirm it.
    struct Case {
        TrimLimits limits;
        const char* text;  // names the limit reached
    };
    const Case cases[] = {
        {{1, 100}, " trim not balanced within   1 passes, net force, required thrust="},
        {{100, 1}, " trim power setting not found within   1 secant steps, net force, required thrust="},
    };
    for (const Case& c : cases) {
        testing::Harness hs;
        hs.s().dragmn.fuel_model = 1;
        synthetic_engine(hs.s(), 2.0f, linear_thrust);
        const Result r = run(hs.s(), 1.5f, v, alt, w, c.limits);
        EXPECT_EQ(r.ierr, 1);
        const auto lines = hs.report_lines();
        ASSERT_EQ(lines.size(), 1u);
        const auto x = numbers_after(lines[0], c.text);
        ASSERT_EQ(x.size(), 2u);
        EXPECT_GT(std::fabs(x[0]), 4.0);
        EXPECT_NEAR(x[1], hs.s().ttrim1.thrust_req, 0.5);
    }
    EXPECT_EQ(run(st(), 1.5f, v, alt, w).ierr, 0);
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// Trims with the example engine data file.
class TrimExampleEngine : public testing::ExampleEngineTest {};

TEST_F(TrimExampleEngine, CruisePointsTrimWithBothFuelModels) {
    struct Case {
        float h, mach, w;
    };
    const Case cases[] = {
        {35000.0f, 0.80f, 150000.0f}, {31000.0f, 0.78f, 180000.0f}, {25000.0f, 0.70f, 185000.0f},
        {37000.0f, 0.82f, 130000.0f}, {39000.0f, 0.80f, 120000.0f},
    };
    for (int32_t model : {1, 2}) {
        for (const Case& c : cases) {
            State& st = h.s();
            st.dragmn.fuel_model = model;
            float epr = 1.5f, gamma = 0.0f, alpha = 0.0f, ff = 0.0f;
            int32_t ierr = -1;
            trim1(st, epr, speed_at(c.mach, c.h, 0.0f), c.h, c.w, 1, gamma, alpha, ff, ierr);
            SCOPED_TRACE(::testing::Message() << "model " << model << " h=" << c.h << " M=" << c.mach);
            ASSERT_EQ(ierr, 0);
            EXPECT_EQ(h.report.str(), "");
            const float tol = (model == 2 && c.h > 35000.0f) ? 25.0f : 4.0f;
            EXPECT_LE(std::fabs(st.rite.fnet), tol);
            const double qs = 1560.0 * st.rite.qbar;
            EXPECT_NEAR(qs * st.rite.cl + st.rite.thrust * alpha / 57.296, c.w, 2.0);
            EXPECT_GT(alpha, 0.0f);
            EXPECT_LT(alpha, 10.0f);
            // The trimmed setting is within the cruise-rated limit.
            float e = 9.0f, thrust = 0.0f, ff_max = 0.0f;
            engine::engepr(st, c.h, st.rite.mach, e, 1, thrust, ff_max, model);
            EXPECT_LE(epr, e);
            EXPECT_GT(ff, 1000.0f);
            EXPECT_LT(ff, ff_max + 1.0f);
        }
    }
}

}  // namespace
}  // namespace quorvel
