#include "trajectory/updown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine_data.h"
#include "io/stop.h"
#include "tests/support/test_state.h"

namespace quorvel {
namespace {

constexpr float kLambdaPerNm = 4.0f;  // $/NM before the climb converts it
constexpr float kTakeoff = 120000.0f;
constexpr float kLanding = 100000.0f;

struct Profile : ::testing::Test {
    testing::Harness h;
    State& st = h.s();
    void SetUp() override { setup(st); }
    static void setup(State& s, float thrust_per_epr = 10000.0f) {
        testing::synthetic_engine(s, thrust_per_epr);
        s.cost.fuel_cost = 0.1f;
        s.cost.time_cost = 1000.0f;
        s.epsiln.tol_fine = 0.162f * kLambdaPerNm;
        s.epsiln.tol_coarse = 2.0f * s.epsiln.tol_fine;
        s.io.h_init = 1500.0f;
        s.io.kias_init = 200.0f;
        s.io.h_final = 1500.0f;
        s.io.kias_final = 200.0f;
    }
    void climb(State& s, float e_top) {
        s.climb.phase = 1;
        s.energy.lambda = kLambdaPerNm;
        updown(s, e_top, 1, kTakeoff, kLanding, e_top, 110000.0f);
    }
    void descend(State& s, float e_top, int32_t iprt) {
        s.climb.phase = 2;
        s.energy.lambda = kLambdaPerNm * 0.59210527f;
        updown(s, e_top, iprt, kTakeoff, kLanding, e_top, 110000.0f);
    }
    // Report lines that are rows of a profile table: they start with the
    // energy in a 10-column field.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& l : h.report_lines()) {
            if (l.size() > 100 && l.find(':') != std::string::npos && l.find("ENERGY") == std::string::npos &&
                l.find("HR:MN") == std::string::npos)
                out.push_back(l);
        }
        return out;
    }
};

// The start energy for a take-off at 1,500 ft and an indicated airspeed near
// 200 kt chosen so that E0 + 2999 - 2999 is E0 again in single precision:
// then a top 2,999 ft above the start gives a first step of exactly 0.
float exact_start(State& s) {
    for (float kias = 200.0f; kias < 220.0f; kias += 1.0f) {
        testing::Harness probe;
        Profile::setup(probe.s());
        probe.s().io.kias_init = kias;
        probe.s().climb.phase = 1;
        updown(probe.s(), 0.0f, 1, kTakeoff, kLanding, 0.0f, 110000.0f);
        const float e0 = probe.s().vupdwn.e_up(1);
        if ((e0 + 2999.0f) - 2999.0f == e0) {
            s.io.kias_init = kias;
            return e0;
        }
    }
    ADD_FAILURE() << "no start speed found";
    return 0.0f;
}

TEST_F(Profile, FirstStepOfTheLadder) {
    const float e0 = exact_start(st);
    const float whole = std::round(e0);
    struct Case {
        const char* what;
        float e_top;
    };
    const Case cases[] = {
        {"positive first step", whole + 2999.0f + 17000.0f + 137.0f},
        {"whole multiple of the step", e0 + 2999.0f},
        {"start within 2,999 ft of the top", whole + 2999.0f - 199.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        testing::Harness hh;
        State& s = hh.s();
        setup(s);
        s.io.kias_init = st.io.kias_init;
        climb(s, k.e_top);
        const auto& up = s.vupdwn;
        const double r = std::fmod(double(k.e_top) - 2999.0 - double(e0), 500.0);
        ASSERT_GE(up.n_up, 3);
        EXPECT_EQ(up.e_up(1), e0);
        EXPECT_NEAR(up.e_up(2) - up.e_up(1), r, 0.01);
        EXPECT_FLOAT_EQ(up.e_up(up.n_up), k.e_top - 50.0f) << "the final level";
        EXPECT_LT(up.e_up(up.n_up - 1), k.e_top - 100.0f);
        EXPECT_GE(up.e_up(up.n_up - 1), k.e_top - 100.0f - 250.0f);
        // From level 2 on: 500 ft apart up to e_top - 2999, 250 ft from there.
        for (int32_t i = 3; i < up.n_up; ++i) {
            const float step = up.e_up(i - 1) >= k.e_top - 2999.01f ? 250.0f : 500.0f;
            EXPECT_NEAR(up.e_up(i) - up.e_up(i - 1), step, 0.01f) << "row " << i;
        }
        EXPECT_GT(up.time_up(1), 0.0f) << "level 1 adds the time of one step";
        EXPECT_GT(up.fuel_up(1), 0.0f);
        EXPECT_EQ(up.dist_up(1), 0.0f);
    }
    // d = 0: level 2 repeats level 1 exactly.
    testing::Harness hh;
    setup(hh.s());
    hh.s().io.kias_init = st.io.kias_init;
    climb(hh.s(), e0 + 2999.0f);
    EXPECT_EQ(hh.s().vupdwn.e_up(2), e0);
}

TEST_F(Profile, AlignedLadderHalvesOnTheLevelAt2999BelowTheTop) {
    const float e0 = exact_start(st);
    const float e_top = std::round(e0) + 2999.0f + 17000.0f + 137.0f;
    st.io.vpi_flag = 1;
    climb(st, e_top);
    const auto& up = st.vupdwn;
    // E0, then 34 steps of 500 ft up to e_top - 2999, 11 of 250 ft, and the final level.
    ASSERT_EQ(up.n_up, 2 + 34 + 11 + 1);
    EXPECT_NEAR(up.e_up(36), e_top - 2999.0f, 0.01f);
    EXPECT_NEAR(up.e_up(37), e_top - 2749.0f, 0.01f);
    EXPECT_NEAR(up.e_up(47), e_top - 249.0f, 0.01f);
    EXPECT_FLOAT_EQ(up.e_up(48), e_top - 50.0f);
    EXPECT_EQ(st.opt.mode, 3);
}

TEST_F(Profile, ClimbRowsRiseAndAccumulate) {
    climb(st, 28000.0f);
    const auto& up = st.vupdwn;
    ASSERT_GT(up.n_up, 40);
    for (int32_t i = 2; i <= up.n_up; ++i) {
        SCOPED_TRACE(i);
        if (i >= 3) {
            EXPECT_GT(up.e_up(i), up.e_up(i - 1));
        }
        EXPECT_GT(up.time_up(i), up.time_up(i - 1));
        EXPECT_GT(up.fuel_up(i), up.fuel_up(i - 1));
        EXPECT_GT(up.dist_up(i), up.dist_up(i - 1));
    }
    EXPECT_FLOAT_EQ(up.e_up(up.n_up), 27950.0f);
    EXPECT_NEAR(kTakeoff - st.cost.weight, up.fuel_up(up.n_up), 1.0f) << "the weight falls by the fuel burnt";
    EXPECT_FLOAT_EQ(st.energy.lambda, kLambdaPerNm * 0.59210527f);
    // Stored row i holds the climb cost per energy printed in row i.
    const auto printed = rows();
    ASSERT_EQ(static_cast<int32_t>(printed.size()), up.n_up);
    for (int32_t i = 1; i <= up.n_up; ++i)
        EXPECT_NEAR(std::stof(printed[i - 1].substr(printed[i - 1].size() - 10)), st.updown.cost_up(i), 0.0006f);
    for (int32_t i = up.n_up + 1; i <= 110; ++i) EXPECT_EQ(st.updown.cost_up(i), 0.0f);
    // The last row's speeds from the condition the last level left: true
    // airspeed in knots, and the indicated airspeed from the Mach number and
    // the static pressure, 29 sqrt(((1 + 0.2 M^2)^3.5 - 1) p) ft/s.
    const double m = st.climb.mach;
    const double vias = 29.0 * std::sqrt((std::pow(1.0 + 0.2 * m * m, 3.5) - 1.0) * st.dragmn.pressure) / 1.68781;
    EXPECT_NEAR(std::stof(printed.back().substr(29, 6)), vias, 0.5001);
    EXPECT_NEAR(std::stof(printed.back().substr(35, 6)), st.energy.vtas / 1.68781, 0.5001);
    // The table heading, to the column.
    const std::string report = h.report.str();
    EXPECT_NE(report.find("\nAIRCRAFT TAKE OFF WT =  120000.  #S, INITIAL WT =   110000.#S, CRUISE ENERGY =  28000.  FT\n"),
              std::string::npos)
        << report.substr(0, 400);
    EXPECT_NE(report.find("\nINITIAL ALT (FT), SPEED (KIAS)     1500.      200.\n"), std::string::npos);
    EXPECT_NE(report.find("\nFUEL COST($/#)   0.1000  TIME COST($/HR)= 1000.00  TEMP VAR (DEG K) =   0.00LAMBDA =     4.000$/NM\n"),
              std::string::npos);
    EXPECT_NE(report.find("\nCLIMB OPTIMIZATION:\n    ENERGY  ALTITUDE    MACH   VIAS  VTAS      EDOT     GAMMA      TIME      "
                          "DIST     FUEL USED PWR SETG   COST/E\n      FT         FT       NO    KNOT  KNOT     FT/SEC     "
                          "DEG     HR:MN:SEC  N MILE        #        EPR     $/ E FT\n"),
              std::string::npos);
}

// A shorter climb after a longer one: the climb cost of the rows it does not
// reach reads 0 again, so that a descent from the same start adds nothing
// there; the descent tables of the earlier descent stay as they were.
TEST_F(Profile, EveryClimbClearsTheClimbCostByRow) {
    climb(st, 28000.0f);
    const int32_t n_long = st.vupdwn.n_up;
    descend(st, 28000.0f, 0);
    const auto dn = st.vupdwn;
    climb(st, 12000.0f);
    const int32_t n_short = st.vupdwn.n_up;
    ASSERT_LT(n_short + 5, n_long);
    for (int32_t i = 1; i <= n_short; ++i) EXPECT_NE(st.updown.cost_up(i), 0.0f) << i;
    for (int32_t i = n_short + 1; i <= 110; ++i) EXPECT_EQ(st.updown.cost_up(i), 0.0f) << i;
    EXPECT_EQ(st.vupdwn.n_dn, dn.n_dn);
    EXPECT_EQ(st.vupdwn.sumcost_dn(dn.n_dn), dn.sumcost_dn(dn.n_dn));
}

// Without a cost of time on the ground speed (lambda 0) the wind does not
// change the optimum, so a tail wind of 100 ft/s at every altitude flies the
// same levels; it adds 100 ft/s times the time from row 1 to the last row to
// the distance (a little more, as the distance is the horizontal part of a
// path that climbs at a few degrees).
TEST_F(Profile, TailWindAddsItsDistance) {
    auto fly = [](testing::Harness& hh, int32_t wind_flag) {
        State& s = hh.s();
        setup(s);
        for (int32_t k = 1; k <= 24; ++k) {
            s.windtd.alt(k) = 2000.0f * static_cast<float>(k - 1);
            s.windtd.vw(k) = 100.0f;
            s.windtd.psiw(k) = 90.0f;
        }
        s.windy.heading = 90.0f;
        s.windy.wind_flag = wind_flag;
        s.windy.wind_speed = 0.0f;
        s.climb.phase = 1;
        s.energy.lambda = 0.0f;
        updown(s, 20000.0f, 1, kTakeoff, kLanding, 20000.0f, 110000.0f);
    };
    testing::Harness calm, windy;
    fly(calm, 0);
    fly(windy, 1);
    const auto& a = calm.s().vupdwn;
    const auto& b = windy.s().vupdwn;
    ASSERT_EQ(a.n_up, b.n_up);
    ASSERT_GT(a.n_up, 20);
    const int32_t n = a.n_up;
    for (int32_t i = 1; i <= n; ++i) {
        EXPECT_EQ(a.e_up(i), b.e_up(i)) << i;
        EXPECT_EQ(a.time_up(i), b.time_up(i)) << i;
        EXPECT_EQ(a.fuel_up(i), b.fuel_up(i)) << i;
    }
    const double added = 100.0 * (double(a.time_up(n)) - double(a.time_up(1))) / 6080.0;
    const double gained = double(b.dist_up(n)) - double(a.dist_up(n));
    EXPECT_GE(gained, added * 0.999);
    EXPECT_LE(gained, added * 1.03);
}

// Past the aircraft's ceiling the step halves until a level below 10 ft
// fails; the profile ends there, and never stores a level that loses energy.
TEST_F(Profile, ClimbEndsAtTheCeilingAfterTheStepHalvings) {
    climb(st, 60000.0f);
    const auto& up = st.vupdwn;
    ASSERT_GT(up.n_up, 10);
    ASSERT_LT(up.n_up, 110);
    EXPECT_LT(up.e_up(up.n_up), 60000.0f - 100.0f) << "the top is out of reach";
    EXPECT_GT(up.e_up(up.n_up), up.e_up(up.n_up - 1));
    EXPECT_LE(up.e_up(up.n_up) - up.e_up(up.n_up - 1), 15.625f) << "the last rows are the halvings' retries";
    const auto printed = rows();
    ASSERT_EQ(static_cast<int32_t>(printed.size()), up.n_up);
    for (const auto& row : printed) EXPECT_GE(std::stof(row.substr(41, 10)), 5.0f) << row;
    EXPECT_EQ(h.report.str().find("CUT AT"), std::string::npos);
}

// From rest at 5,000 ft every speed of the first level's search loses
// energy: such a level is not flown; the step is halved back to a level
// that gains energy.
TEST_F(Profile, ClimbNeverStoresALevelThatLosesEnergy) {
    st.io.h_init = 5000.0f;
    st.io.kias_init = 0.0f;
    climb(st, 20000.0f);
    const auto& up = st.vupdwn;
    ASSERT_GT(up.n_up, 3);
    EXPECT_LT(up.e_up(1), 5000.0f);
    const auto printed = rows();
    ASSERT_EQ(static_cast<int32_t>(printed.size()), up.n_up);
    for (const auto& row : printed) EXPECT_GE(std::stof(row.substr(41, 10)), 5.0f) << row;
    EXPECT_NEAR(kTakeoff - st.cost.weight, up.fuel_up(up.n_up), 1.0f);
}

TEST_F(Profile, ProfilesAreCutAt110Rows) {
    testing::Harness hh;
    State& s = hh.s();
    setup(s, 100000.0f);  // thrust to climb anywhere
    s.epsiln.kias250 = 1;  // and at 250 kt the energy goes into height
    climb(s, 65000.0f);   // about 135 levels
    EXPECT_EQ(s.vupdwn.n_up, 110);
    EXPECT_LT(s.vupdwn.e_up(110), 65000.0f - 100.0f);
    EXPECT_NE(hh.report.str().find(" CLIMB PROFILE CUT AT 110 ROWS, BELOW THE TOP ENERGY"), std::string::npos);
    // Held at 250 kt, this much thrust gains height faster than the speed:
    // steeper than vertical, which is flown as vertical, and the distance
    // stays a number.
    int32_t vertical = 0;
    for (const auto& l : hh.report_lines()) {
        if (l.size() < 113 || l.find(':') == std::string::npos || l.find("HR:MN") != std::string::npos) continue;
        const float gamma = std::stof(l.substr(51, 10));
        EXPECT_LE(std::fabs(gamma), 90.0f) << l;
        if (gamma == 90.0f) ++vertical;
    }
    EXPECT_GT(vertical, 0);
    for (int32_t i = 2; i <= 110; ++i) {
        ASSERT_TRUE(std::isfinite(s.vupdwn.dist_up(i))) << i;
        EXPECT_GE(s.vupdwn.dist_up(i), s.vupdwn.dist_up(i - 1));
    }
    descend(s, 65000.0f, 0);
    EXPECT_EQ(s.vupdwn.n_dn, 110);
    EXPECT_NE(hh.report.str().find(" DESCENT PROFILE CUT AT 110 ROWS, BELOW THE TOP ENERGY"), std::string::npos);
}

TEST_F(Profile, IdleDescentRunsBackwardsInTime) {
    climb(st, 28000.0f);
    const int32_t n_up = st.vupdwn.n_up;
    const float fuel_up = st.vupdwn.fuel_up(n_up);
    h.report.str("");
    descend(st, 28000.0f, 1);
    const auto& dn = st.vupdwn;
    ASSERT_GT(dn.n_dn, 40);
    EXPECT_EQ(dn.n_up, n_up) << "the climb is left untouched";
    EXPECT_EQ(dn.fuel_up(n_up), fuel_up);
    for (int32_t i = 2; i <= dn.n_dn; ++i) {
        SCOPED_TRACE(i);
        if (i >= 3) {
            EXPECT_GT(dn.e_dn(i), dn.e_dn(i - 1));
        }
        EXPECT_GT(dn.time_dn(i), dn.time_dn(i - 1));
        EXPECT_GT(dn.fuel_dn(i), dn.fuel_dn(i - 1));
        EXPECT_GT(dn.dist_dn(i), dn.dist_dn(i - 1));
    }
    EXPECT_FLOAT_EQ(dn.e_dn(dn.n_dn), 27950.0f);
    EXPECT_NEAR(st.cost.weight - kLanding, dn.fuel_dn(dn.n_dn), 1.0f) << "the weight grows towards the top";
    const auto printed = rows();
    ASSERT_EQ(static_cast<int32_t>(printed.size()), dn.n_dn);
    for (const auto& row : printed) {
        EXPECT_EQ(row.substr(93, 10), "     IDLE ") << row;
        EXPECT_LE(std::stof(row.substr(41, 10)), -5.0f) << row;
    }
    const std::string report = h.report.str();
    EXPECT_EQ(report.rfind("\nAIRCRAFT LANDING WT =    100000.  #S, CRUISE ENERGY =     28000.  FT\n", 0), 0u);
    EXPECT_NE(report.find("\nFINAL ALT(FT), SPEED (KIAS) =      1500.      200.\n"), std::string::npos);
    EXPECT_NE(report.find("\nDESCEND OPTIMIZATION:\n    ENERGY  ALTITUDE    MACH   VIAS  VTAS      EDOT     GAMMA      TIME      "
                          "DIST     FUEL USED PWR SETG   COST/E  SUM COST/E\n      FT         FT       NO    KNOT  KNOT     "
                          "FT/SEC     DEG     HR:MN:SEC  N MILE        #        EPR     $/ E FT    $/E FT\n"),
              std::string::npos);
}

TEST_F(Profile, UnprintedDescentStoresItsRows) {
    climb(st, 28000.0f);
    h.report.str("");
    descend(st, 28000.0f, 0);
    EXPECT_GT(st.vupdwn.n_dn, 40);
    const auto lines = h.report_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1].rfind("AIRCRAFT LANDING WT =", 0), 0u);
}

// SUM COST/E adds the climb's cost per energy at the descent row's energy:
// by row when the descent starts from the climb's start energy, by
// interpolation over the climb energies otherwise, and nothing where the
// climb has no row or no interval to interpolate in. The descent's top lies
// 200 ft off the climb's ladder, so that the two ladders differ.
TEST_F(Profile, DescentAddsTheClimbCostAtItsEnergy) {
    constexpr float kDescentTop = 28700.0f;
    // The descent's own cost per energy: a descent after no climb at all.
    testing::Harness alone;
    setup(alone.s());
    descend(alone.s(), kDescentTop, 0);
    const auto& own = alone.s().vupdwn;

    climb(st, 28000.0f);
    const auto up = st.vupdwn;
    const auto cost_up = st.updown.cost_up;
    ASSERT_GT(own.n_dn, up.n_up) << "the descent goes higher than the climb";
    ASSERT_GT(up.e_up(2), up.e_up(1));

    // Linear interpolation of the climb cost at energy e between stored rows.
    auto interpolated = [&](float e) {
        if (e < up.e_up(1) || e > up.e_up(up.n_up)) return 0.0f;
        for (int32_t l = 1; l < up.n_up; ++l) {
            if (e >= up.e_up(l) && e <= up.e_up(l + 1)) {
                const float f = (e - up.e_up(l)) / (up.e_up(l + 1) - up.e_up(l));
                return cost_up(l) + (cost_up(l + 1) - cost_up(l)) * f;
            }
        }
        return 0.0f;
    };
    for (const bool same_start : {true, false}) {
        SCOPED_TRACE(same_start);
        st.io.e_init = same_start ? up.e_up(1) : up.e_up(1) + 1.0f;
        descend(st, kDescentTop, 0);
        ASSERT_EQ(st.vupdwn.n_dn, own.n_dn);
        for (int32_t i = 1; i <= own.n_dn; ++i) {
            const float e = st.vupdwn.e_dn(i);
            const float climb_part = same_start ? (i <= up.n_up ? cost_up(i) : 0.0f) : interpolated(e);
            EXPECT_NEAR(st.vupdwn.sumcost_dn(i), own.sumcost_dn(i) + climb_part, 1e-3f) << "row " << i;
        }
    }

    // A climb of a single row leaves nothing to interpolate.
    st.vupdwn.n_up = 1;
    st.vupdwn.e_up(1) = 9000.0f;
    st.io.e_init = 0.0f;
    descend(st, kDescentTop, 0);
    for (int32_t i = 1; i <= own.n_dn; ++i) EXPECT_FLOAT_EQ(st.vupdwn.sumcost_dn(i), own.sumcost_dn(i)) << i;
}

// Legal but extreme inputs end every profile within its 110 rows, and every
// stored row holds numbers: a top below the start, a start at rest, no costs
// at all, a start far above any ceiling.
TEST_F(Profile, ExtremeInputsEndWithinTheTables) {
    struct Case {
        const char* what;
        float e_top, h_init, kias_init, costs;
    };
    const Case cases[] = {
        {"top below the start", 1000.0f, 1500.0f, 200.0f, 1.0f},
        {"start at rest", 20000.0f, 1500.0f, 0.0f, 1.0f},
        {"no costs", 20000.0f, 1500.0f, 200.0f, 0.0f},
        {"start far above the ceiling", 2.0e5f, 1.5e5f, 200.0f, 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        testing::Harness hh;
        State& s = hh.s();
        setup(s);
        s.io.h_init = s.io.h_final = k.h_init;
        s.io.kias_init = s.io.kias_final = k.kias_init;
        s.cost.fuel_cost *= k.costs;
        s.cost.time_cost *= k.costs;
        s.climb.phase = 1;
        s.energy.lambda = kLambdaPerNm * k.costs;
        updown(s, k.e_top, 1, kTakeoff, kLanding, 20000.0f, 110000.0f);
        s.climb.phase = 2;
        updown(s, k.e_top, 1, kTakeoff, kLanding, 20000.0f, 110000.0f);
        const auto& p = s.vupdwn;
        ASSERT_GE(p.n_up, 0);
        ASSERT_LE(p.n_up, 110);
        ASSERT_GE(p.n_dn, 0);
        ASSERT_LE(p.n_dn, 110);
        for (int32_t i = 1; i <= p.n_up; ++i) {
            EXPECT_TRUE(std::isfinite(p.e_up(i)) && std::isfinite(p.time_up(i)) && std::isfinite(p.fuel_up(i)) &&
                        std::isfinite(p.dist_up(i)))
                << "climb row " << i;
        }
        for (int32_t i = 1; i <= p.n_dn; ++i) {
            EXPECT_TRUE(std::isfinite(p.e_dn(i)) && std::isfinite(p.time_dn(i)) && std::isfinite(p.fuel_dn(i)) &&
                        std::isfinite(p.dist_dn(i)) && std::isfinite(p.sumcost_dn(i)))
                << "descent row " << i;
        }
    }
}

// A top or start energy or a start weight that is not a number leaves no
// profile: the run stops with a line saying which, before any level is
// searched.
TEST_F(Profile, EnergyNotANumberStopsTheRun) {
    struct Case {
        const char* what;
        int32_t phase;
        float e_top, kias, w_land;
        const char* line;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"climb top not a number", 1, nan, 200.0f, kLanding,
         " CLIMB NOT COMPUTED: THE TOP ENERGY IS NOT A NUMBER; THE RUN STOPS"},
        {"descent top infinite", 2, INFINITY, 200.0f, kLanding,
         " DESCENT NOT COMPUTED: THE TOP ENERGY IS NOT A NUMBER; THE RUN STOPS"},
        {"start speed not a number", 1, 20000.0f, nan, kLanding,
         " CLIMB NOT COMPUTED: THE START ENERGY IS NOT A NUMBER; THE RUN STOPS"},
        {"landing weight not a number", 2, 20000.0f, 200.0f, nan,
         " DESCENT NOT COMPUTED: THE START WEIGHT IS NOT A NUMBER; THE RUN STOPS"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        testing::Harness hh;
        State& s = hh.s();
        setup(s);
        s.io.kias_init = s.io.kias_final = k.kias;
        s.climb.phase = k.phase;
        s.energy.lambda = kLambdaPerNm;
        const int64_t before = s.engepr_calls;
        testing::expect_stop(exit_no_result, Ending::stopped, [&] { updown(s, k.e_top, 1, kTakeoff, k.w_land, 20000.0f, 110000.0f); });
        EXPECT_EQ(hh.report_lines().back(), k.line);
        EXPECT_EQ(s.engepr_calls, before);
    }
}

// With the example engine: a take-off at 1,500 ft and 250 kt, climb to
// 33,000 ft of energy with the 250-knot limit, and the descent back.
TEST(ProfileExample, ClimbAndDescentWithTheExampleEngine) {
    testing::Harness h;
    const std::string engine = testing::read_file(testing::source_path("examples/engine.dat"));
    if (engine.empty()) GTEST_SKIP() << "examples/engine.dat not there yet";
    h.set_engine(engine);
    State& st = h.s();
    engine::cpmep1(st, 0);
    st.dragmn.fuel_model = 2;
    st.cost.fuel_cost = 0.1f;
    st.cost.time_cost = 1000.0f;
    st.epsiln.tol_fine = 0.162f * kLambdaPerNm;
    st.epsiln.tol_coarse = 2.0f * st.epsiln.tol_fine;
    st.epsiln.kias250 = 1;
    st.io.vpi_flag = 1;
    st.io.h_init = 1500.0f;
    st.io.kias_init = 250.0f;
    st.io.h_final = 1500.0f;
    st.io.kias_final = 250.0f;
    st.climb.phase = 1;
    st.energy.lambda = kLambdaPerNm;
    updown(st, 33000.0f, 1, 150000.0f, 130000.0f, 33000.0f, 145000.0f);
    const auto& up = st.vupdwn;
    ASSERT_GT(up.n_up, 50);
    EXPECT_FLOAT_EQ(up.e_up(up.n_up), 32950.0f);
    for (int32_t i = 2; i <= up.n_up; ++i) {
        EXPECT_GT(up.time_up(i), up.time_up(i - 1));
        EXPECT_GT(up.fuel_up(i), up.fuel_up(i - 1));
    }
    const float fuel = up.fuel_up(up.n_up);
    EXPECT_GT(fuel, 2000.0f);
    EXPECT_LT(fuel, 15000.0f);
    // Flown between 250 and 520 kt true airspeed, at climb angles below 15 degrees.
    const float hours = up.time_up(up.n_up) / 3600.0f;
    EXPECT_GT(up.dist_up(up.n_up), hours * 250.0f * 0.96f);
    EXPECT_LT(up.dist_up(up.n_up), hours * 520.0f);
    // Below 10,000 ft the indicated airspeed stays about 250 kt.
    for (const auto& l : h.report_lines()) {
        if (l.size() < 110 || l.find(':') == std::string::npos || l.find("HR:MN") != std::string::npos) continue;
        const float alt = std::stof(l.substr(10, 10));
        if (alt < 9000.0f) {
            EXPECT_LE(std::stof(l.substr(29, 6)), 256.0f) << l;
        }
    }

    st.climb.phase = 2;
    st.io.e_init = up.e_up(1);
    st.energy.lambda = kLambdaPerNm * 0.59210527f;
    updown(st, 33000.0f, 1, 150000.0f, 130000.0f, 33000.0f, 145000.0f);
    const auto& dn = st.vupdwn;
    ASSERT_GT(dn.n_dn, 50);
    EXPECT_FLOAT_EQ(dn.e_dn(dn.n_dn), 32950.0f);
    EXPECT_GT(dn.fuel_dn(dn.n_dn), 0.0f);
    EXPECT_LT(dn.fuel_dn(dn.n_dn), fuel) << "a descent burns less than the climb";
    EXPECT_GT(st.cost.weight, 130000.0f);
}

}  // namespace
}  // namespace quorvel
