#include "trajectory/climb_objectives.h"

#include <gtest/gtest.h>

#include <cmath>

#include "aero/drag.h"
#include "numerics/atmosphere.h"
#include "tests/support/example_engine.h"
#include "tests/support/test_state.h"

namespace quorvel {
namespace {

// A 120,000 lb aircraft with fuel at 0.1 $/lb, time at 1000 $/hr and lambda
// 2.4 $/hr per ft/s of ground speed, no wind.
struct Objectives : ::testing::Test {
    testing::Harness h;
    State& st = h.s();
    void SetUp() override {
        testing::synthetic_engine(st);
        st.cost.weight = 120000.0f;
        st.cost.fuel_cost = 0.1f;
        st.cost.time_cost = 1000.0f;
        st.energy.lambda = 2.4f;
        st.epsiln.tol_fine = 0.1f;
        st.epsiln.tol_coarse = 0.2f;
        st.energy.v_low = 330.0f;
    }
    // The shared state of a last evaluated condition at altitude alt.
    void last_condition_at(float alt) {
        Arr1<float, 4> atm;
        extra::at62(alt, atm);
        st.dragmn.alt = alt;
        st.dragmn.rho = atm(1);
        st.dragmn.pressure = atm(2);
        st.dragmn.temp = atm(3);
        st.dragmn.sound_speed = atm(4);
    }
};

TEST_F(Objectives, FclimbEvaluatesTheClimbConditionAtTheEnergy) {
    st.climb.phase = 1;
    st.cost.temp_dev = 5.0f;
    st.energy.spec_energy = 20000.0f;
    st.dragmn.epr_max = 2.4f;
    float v = 600.0f;
    const float c = fclimb(st, v);

    const float alt = 20000.0f - 600.0f * 600.0f / 64.4f;
    Arr1<float, 4> atm;
    extra::at62(alt, atm);
    const float temp = atm(3) + 5.0f;
    const float rho = atm(2) / (3092.4f * temp);
    const float mach = 600.0f / (65.76f * std::sqrt(temp));
    const float qs = 0.5f * 600.0f * 600.0f * 1560.0f * rho;
    float cd = 0.0f;
    cdrag(st, mach, 120000.0f / qs, 0, 0.0f, cd);
    const float drag = cd * qs;
    const float thrust = 30000.0f * 1.2f * atm(2) / 2116.2f;  // at the engine's limit of 2.2
    const float edot = (thrust - drag) * 600.0f / 120000.0f;
    const float expected = (0.1f * st.energy.fuel_flow + 1000.0f - 2.4f * 600.0f) / std::fabs(edot);

    EXPECT_FLOAT_EQ(st.dragmn.alt, alt);
    EXPECT_FLOAT_EQ(st.dragmn.rho, rho);
    EXPECT_FLOAT_EQ(st.climb.mach, mach);
    EXPECT_NEAR(st.climb.drag, drag, 1e-3f * drag);
    EXPECT_NEAR(st.climb.thrust, thrust, 1e-3f * thrust);
    EXPECT_FLOAT_EQ(st.cost.epr, 2.2f) << "the power setting is lowered to the engine's limit";
    EXPECT_GT(st.energy.fuel_flow, 0.0f);
    EXPECT_NEAR(st.energy.edot, edot, 1e-3f * std::fabs(edot));
    EXPECT_NEAR(c, expected, 1e-3f * std::fabs(expected));
    EXPECT_GT(edot, 5.0f) << "a climbing condition, not penalised";
}

// The along-track wind counts in the ground speed that lambda rewards, not
// in the energy rate.
TEST_F(Objectives, FclimbTakesTheWindAtTheTrialAltitude) {
    for (int32_t i = 1; i <= 24; ++i) {
        st.windtd.alt(i) = 2000.0f * static_cast<float>(i - 1);
        st.windtd.vw(i) = 100.0f;
        st.windtd.psiw(i) = 90.0f;
    }
    st.windy.heading = 90.0f;
    st.climb.phase = 1;
    st.energy.spec_energy = 20000.0f;
    st.dragmn.epr_max = 2.4f;
    float v = 600.0f;
    const float calm = fclimb(st, v);
    const float edot = st.energy.edot;
    st.windy.wind_flag = 1;
    const float windy = fclimb(st, v);
    const float w = st.windy.wind_speed;
    EXPECT_NE(w, 0.0f);
    EXPECT_FLOAT_EQ(st.energy.edot, edot);
    EXPECT_NEAR(windy - calm, -2.4f * w / std::fabs(edot), 1e-3f);
}

TEST_F(Objectives, FclimbClampsMachForTheModelsButNotTheSpeed) {
    st.climb.phase = 1;
    st.energy.spec_energy = 30000.0f;
    st.dragmn.epr_max = 2.4f;
    float v = 1100.0f;  // about Mach 1.03 at the resulting 11,211 ft
    fclimb(st, v);
    EXPECT_FLOAT_EQ(st.climb.mach, 0.9f);
    EXPECT_FLOAT_EQ(v, 1100.0f);
    EXPECT_FLOAT_EQ(st.energy.edot, (st.climb.thrust - st.climb.drag) * 1100.0f / st.cost.weight);
}

// The penalty rule, seen as the ratio of one evaluation with the switch that
// triggers it to the same evaluation without.
TEST_F(Objectives, FclimbPenaltyRule) {
    struct Case {
        const char* what;
        int32_t phase, mode, flag_updown;
        float lambda, weight, energy;
        bool penalised;
    };
    const Case cases[] = {
        {"descent near the top with a positive cost", 2, 1, 1, 0.0f, 120000.0f, 20000.0f, true},
        {"descent near the top with a negative cost", 2, 1, 1, 50.0f, 120000.0f, 20000.0f, false},
        {"climb mode 3 losing energy", 1, 3, 0, 2.4f, 400000.0f, 38000.0f, true},
        {"climb mode 2 losing energy", 1, 2, 0, 2.4f, 400000.0f, 38000.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        st.climb.phase = k.phase;
        st.opt.mode = k.mode;
        st.energy.lambda = k.lambda;
        st.cost.weight = k.weight;
        st.energy.spec_energy = k.energy;
        st.dragmn.epr_max = 2.4f;
        st.cost.epr = 2.0f;
        float v = 500.0f;
        st.cruz.flag_updown = 0;
        const int32_t mode = st.opt.mode;
        if (k.phase == 1) st.opt.mode = 1;  // the same evaluation outside mode 3
        const float plain = fclimb(st, v);
        ASSERT_GT(std::fabs(st.energy.edot), 5.0f);
        st.opt.mode = mode;
        st.cruz.flag_updown = k.flag_updown;
        const float c = fclimb(st, v);
        if (k.penalised)
            EXPECT_FLOAT_EQ(c, std::fabs(plain) * 1.0e6f);
        else
            EXPECT_FLOAT_EQ(c, plain);
    }
}

TEST_F(Objectives, FdragDragOnlyAtTheEnteringMachNeverBelowSeaLevel) {
    st.cost.temp_dev = 10.0f;
    st.iii.ibound = 1;
    st.iii.itrace = 1;
    st.climb.mach = 0.5f;
    st.energy.spec_energy = 1000.0f;
    float v = 400.0f;  // all the energy and more as speed: the altitude would be -1,484 ft
    const int64_t calls = st.engepr_calls;
    const float d = fdrag(st, v);

    Arr1<float, 4> atm;
    extra::at62(0.0f, atm);
    const float rho = atm(2) / (3092.4f * (atm(3) + 10.0f));
    const float qs = 400.0f * 400.0f * (0.5f * rho) * 1560.0f;
    float cd = 0.0f;
    cdrag(st, 0.5f, 120000.0f / qs, 0, 0.0f, cd);
    EXPECT_FLOAT_EQ(st.dragmn.alt, 0.0f);
    EXPECT_FLOAT_EQ(d, cd * qs);
    EXPECT_FLOAT_EQ(st.climb.mach, 0.5f);
    EXPECT_EQ(st.engepr_calls, calls) << "the drag alone needs no engine";
    EXPECT_TRUE(h.report.str().empty()) << "nothing traced for the drag alone";
}

TEST_F(Objectives, FdragThrustShortOfDragIsPenalisedAndTraced) {
    st.cost.temp_dev = 10.0f;
    st.iii.ibound = 0;
    st.iii.itrace = 1;
    st.climb.mach = 0.5f;
    st.energy.spec_energy = 10000.0f;
    st.dragmn.epr_max = 1.05f;  // 1,500 lb at sea level: far below the drag
    float v = 400.0f;
    const float r = fdrag(st, v);
    const float alt = 10000.0f - 400.0f * 400.0f / 64.4f;
    Arr1<float, 4> atm;
    extra::at62(alt, atm);
    EXPECT_FLOAT_EQ(st.climb.mach, 400.0f / atm(4)) << "Mach number of the standard day";
    ASSERT_LT(st.climb.thrust, st.climb.drag);
    EXPECT_FLOAT_EQ(r, (st.climb.drag - st.climb.thrust) * 1.0e6f);
    EXPECT_FLOAT_EQ(st.cost.epr, 1.05f);
    EXPECT_NE(h.report.str().find("EPR, T, D, ABS(T-D)      1.05"), std::string::npos) << h.report.str();

    st.dragmn.epr_max = 2.2f;
    const float r2 = fdrag(st, v);
    ASSERT_GT(st.climb.thrust, st.climb.drag);
    EXPECT_FLOAT_EQ(r2, st.climb.thrust - st.climb.drag);
}

// The 250-knot limit holds while the last altitude is at or below 10,000 ft.
TEST_F(Objectives, Fclmb2ClimbSpeedLimitUpTo10000Feet) {
    st.climb.phase = 1;
    st.epsiln.kias250 = 1;
    st.energy.lambda = 3.0f;
    for (const float alt : {10000.0f, 10001.0f}) {
        SCOPED_TRACE(alt);
        st.opt.mode = 1;
        st.energy.spec_energy = 20000.0f;
        last_condition_at(alt);
        const float limit = std::sqrt(0.0023769f / st.dragmn.rho) * 421.95248f;  // about 491 ft/s
        float epr = 0.0f;
        fclmb2(st, epr);
        if (alt <= 10000.0f)
            EXPECT_LE(st.energy.vtas, limit * 1.0001f);
        else
            EXPECT_GT(st.energy.vtas, limit) << "free of the limit, the best climb speed is faster";
        EXPECT_FLOAT_EQ(epr, st.cost.epr);
        EXPECT_GE(epr, 1.1f);
        EXPECT_LE(epr, 2.2f);
        EXPECT_GT(st.energy.edot, 5.0f);
    }
}

// Above 39,999 ft of energy the search keeps the altitude at or below 39,999 ft.
TEST_F(Objectives, Fclmb2StaysBelowTheCeiling) {
    st.cost.weight = 70000.0f;
    for (const int32_t phase : {1, 2}) {
        SCOPED_TRACE(phase);
        st.climb.phase = phase;
        st.opt.mode = 1;
        st.energy.spec_energy = 46000.0f;
        last_condition_at(39000.0f);
        float epr = 2.0f;
        fclmb2(st, epr);
        EXPECT_LE(st.dragmn.alt, 39999.5f);
        EXPECT_GE(st.energy.vtas, std::sqrt(64.4f * 6001.0f) * 0.9999f);
    }
}

// Engine calls of one climb pass in mode 2: the low-speed bound (12), the
// check at the top speed (1), perhaps the high-speed bound (12), the speed
// search and its refinement (24), the level-flight setting (12) and the power
// setting (12): 61 to 73.
TEST_F(Objectives, Fclmb2ClimbAlternationEndsAfterFourPasses) {
    struct Case {
        float tol_coarse, tol_fine;
        int64_t least, most;
    };
    const Case cases[] = {
        {1.0e7f, 1.0e7f, 37, 49},     // the speed cost agrees with the starting 1e6 at once
        {-1.0f, -1.0f, 4 * 61, 4 * 73},  // never agree: four passes, not three, not five
    };
    for (const Case& k : cases) {
        st.climb.phase = 1;
        st.opt.mode = 2;
        st.epsiln.tol_coarse = k.tol_coarse;
        st.epsiln.tol_fine = k.tol_fine;
        st.energy.spec_energy = 15000.0f;
        st.energy.vtas = 450.0f;
        last_condition_at(11000.0f);
        const int64_t before = st.engepr_calls;
        float epr = 0.0f;
        const float c = fclmb2(st, epr);
        const int64_t calls = st.engepr_calls - before;
        EXPECT_GE(calls, k.least);
        EXPECT_LE(calls, k.most);
        EXPECT_LT(c, 1.0e6f);
        EXPECT_GT(st.energy.edot, 5.0f);
    }
}

// Engine calls of a powered descent level: the idle candidate needs none;
// each pass searches the level-flight power setting, the descent power
// setting and the speed, 12 evaluations each (the drag at the new speed
// needs no engine). At most four passes.
TEST_F(Objectives, Fclmb2DescentAlternationEndsAfterFourPasses) {
    struct Case {
        float tol_fine;
        int64_t calls;
    };
    const Case cases[] = {
        {1.0e7f, 2 * 12},      // the power-setting cost agrees with the starting 1e6 at once
        {-1.0f, 4 * 3 * 12},   // never agree: four passes, not three, not five
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tol_fine);
        st.climb.phase = 2;
        st.opt.mode = 2;
        st.epsiln.tol_fine = k.tol_fine;
        st.energy.spec_energy = 20000.0f;
        st.energy.vtas = 450.0f;
        st.cost.epr = 1.5f;
        last_condition_at(17000.0f);
        const int64_t before = st.engepr_calls;
        float epr = 9.9f;
        fclmb2(st, epr);
        EXPECT_EQ(st.engepr_calls - before, k.calls);
        EXPECT_EQ(st.opt.mode, 2);
        EXPECT_LT(st.energy.edot, -5.0f);
    }
}

TEST_F(Objectives, Fclmb2IdleDescentOnlyInMode1) {
    st.climb.phase = 2;
    st.opt.mode = 1;
    st.energy.spec_energy = 20000.0f;
    last_condition_at(17000.0f);
    const int64_t before = st.engepr_calls;
    float epr = 9.9f;
    const float c = fclmb2(st, epr);
    EXPECT_EQ(st.engepr_calls, before) << "no powered candidate";
    EXPECT_EQ(st.cruz.flag_fclmb2, 1);
    EXPECT_FLOAT_EQ(epr, 9.9f);
    EXPECT_LT(st.energy.edot, -5.0f);
    float v = st.energy.vtas;
    EXPECT_FLOAT_EQ(fclimb(st, v), c) << "the state describes the point returned";
}

// Idle must be strictly cheaper than both powered costs; a tie with either
// keeps the powered result.
TEST(IdleDescentChoice, StrictlyCheaperThanBothPoweredCosts) {
    struct Case {
        float idle, clb, thr;
        bool idle_wins;
    };
    const Case cases[] = {
        {1.0f, 2.0f, 3.0f, true},   {1.0f, 1.0f, 3.0f, false}, {1.0f, 3.0f, 1.0f, false},
        {1.0f, 1.0f, 1.0f, false},  {2.0f, 1.0f, 3.0f, false}, {-5.0f, -4.0f, -4.5f, true},
        {1.0e6f, 1.0e6f, 1.0e6f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idle_descent_wins(c.idle, c.clb, c.thr), c.idle_wins) << c.idle << " " << c.clb << " " << c.thr;
}

TEST_F(Objectives, Fclmb2DescentComparesIdleWithPowered) {
    struct Case {
        const char* what;
        float idle_ff, lambda;
        bool idle;
    };
    const Case cases[] = {
        {"idle burns less and descends faster", 400.0f, 1.0f, true},
        {"idle fuel flow priced out", 1.0e6f, 0.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        testing::synthetic_engine(st, 10000.0f, k.idle_ff);
        st.climb.phase = 2;
        st.opt.mode = 2;
        st.energy.lambda = k.lambda;
        st.energy.spec_energy = 20000.0f;
        st.cost.epr = 1.5f;
        last_condition_at(12000.0f);
        // A wind rising by 5 kn every 2,000 ft, along the heading.
        for (int32_t i = 1; i <= 24; ++i) {
            st.windtd.alt(i) = 2000.0f * static_cast<float>(i - 1);
            st.windtd.vw(i) = 5.0f * static_cast<float>(i - 1);
            st.windtd.psiw(i) = 90.0f;
        }
        st.windy.heading = 90.0f;
        st.windy.wind_flag = 1;
        float epr = 9.9f;
        const float c = fclmb2(st, epr);
        EXPECT_EQ(st.opt.mode, 2) << "the mode is restored";
        if (k.idle) {
            EXPECT_EQ(st.cruz.flag_fclmb2, 1);
            EXPECT_FLOAT_EQ(epr, 9.9f);
            // The six kept values and the atmosphere at the restored altitude
            // are those of the idle optimum; lift coefficient, drag and wind
            // stay as the last powered evaluation left them.
            const float v = st.energy.vtas;
            EXPECT_FLOAT_EQ(st.dragmn.alt, 20000.0f - v * v / 64.4f);
            Arr1<float, 4> atm;
            extra::at62(st.dragmn.alt, atm);
            EXPECT_FLOAT_EQ(st.dragmn.pressure, atm(2));
            EXPECT_FLOAT_EQ(st.dragmn.temp, atm(3));
            EXPECT_FLOAT_EQ(st.dragmn.rho, atm(2) / (3092.4f * atm(3)));
            EXPECT_FLOAT_EQ(st.dragmn.sound_speed, 65.76f * std::sqrt(atm(3)));
            EXPECT_FLOAT_EQ(st.climb.mach, v / (65.76f * std::sqrt(atm(3))));
            EXPECT_FLOAT_EQ(st.climb.thrust, 1500.0f);
            EXPECT_FLOAT_EQ(st.energy.fuel_flow, 1200.0f);
            // Both optima of this fixture lie at the top speed, so the last
            // powered evaluation is at the idle point's speed; the example
            // mission_vpi_wind shows the difference end to end.
            EXPECT_FLOAT_EQ(st.energy.edot, (st.climb.thrust - st.climb.drag) * v / st.cost.weight);
        } else {
            EXPECT_EQ(st.cruz.flag_fclmb2, 0);
            EXPECT_FLOAT_EQ(epr, st.cost.epr);
            EXPECT_GE(epr, 1.1f);
            EXPECT_LE(epr, 2.2f);
            EXPECT_LT(c, 1.0e5f);
        }
        EXPECT_LT(st.energy.edot, -5.0f);
    }
}

// A descent level of the example engine where idle wins while the powered
// search ends at another speed: at 12,000 ft of energy, 150,000 lb, fuel
// 0.37 $/lb, time 2500 $/hr, lambda 4 $/hr per ft/s, in a wind that rises
// with altitude. Restored are the six kept values and the atmosphere at the
// restored altitude; the lift coefficient, the drag and the wind stay those
// of the last powered evaluation, not the idle point's.
class IdleDescentRestore : public testing::ExampleEngineTest {};

TEST_F(IdleDescentRestore, SixValuesAndTheAtmosphereOnlyTheRestAsThePoweredSearchLeftIt) {
    State& st = h.s();
    st.dragmn.fuel_model = 1;
    st.cost.weight = 150000.0f;
    st.cost.fuel_cost = 0.37f;
    st.cost.time_cost = 2500.0f;
    st.energy.lambda = 4.0f;
    st.epsiln.tol_fine = 0.162f * 15.0f;
    st.epsiln.tol_coarse = 2.0f * st.epsiln.tol_fine;
    st.energy.v_low = 330.0f;
    st.climb.phase = 2;
    st.opt.mode = 2;
    st.energy.spec_energy = 12000.0f;
    st.cost.epr = 1.5f;
    st.energy.vtas = 500.0f;
    Arr1<float, 4> start;
    extra::at62(9000.0f, start);
    st.dragmn.alt = 9000.0f;
    st.dragmn.rho = start(1);
    st.dragmn.pressure = start(2);
    st.dragmn.temp = start(3);
    st.dragmn.sound_speed = start(4);
    for (int32_t i = 1; i <= 24; ++i) {
        st.windtd.alt(i) = 2000.0f * static_cast<float>(i - 1);
        st.windtd.vw(i) = 10.0f * static_cast<float>(i - 1);
        st.windtd.psiw(i) = 90.0f;
    }
    st.windy.heading = 90.0f;
    st.windy.wind_flag = 1;

    float epr = 9.9f;
    fclmb2(st, epr);
    ASSERT_EQ(st.cruz.flag_fclmb2, 1) << "the fixture must let idle win";
    EXPECT_FLOAT_EQ(epr, 9.9f);
    struct {
        decltype(st.dragmn) dragmn;
        decltype(st.climb) climb;
        decltype(st.energy) energy;
        decltype(st.windy) windy;
    } const left{st.dragmn, st.climb, st.energy, st.windy};

    // The idle optimum evaluated afresh at the restored speed.
    st.opt.mode = 1;
    float v = left.energy.vtas;
    fclimb(st, v);
    EXPECT_EQ(left.dragmn.alt, st.dragmn.alt);
    EXPECT_EQ(left.climb.mach, st.climb.mach);
    EXPECT_EQ(left.climb.thrust, st.climb.thrust);
    EXPECT_EQ(left.energy.fuel_flow, st.energy.fuel_flow);
    EXPECT_EQ(left.energy.edot, st.energy.edot);
    EXPECT_EQ(left.dragmn.pressure, st.dragmn.pressure);
    EXPECT_EQ(left.dragmn.temp, st.dragmn.temp);
    EXPECT_EQ(left.dragmn.rho, st.dragmn.rho);
    EXPECT_EQ(left.dragmn.sound_speed, st.dragmn.sound_speed);
    EXPECT_NE(left.dragmn.cl, st.dragmn.cl) << "lift coefficient of the idle point restored";
    EXPECT_NE(left.climb.drag, st.climb.drag) << "drag of the idle point restored";
    EXPECT_NE(left.windy.wind_speed, st.windy.wind_speed) << "wind of the idle point restored";
}

}  // namespace
}  // namespace quorvel
