#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "io/stop.h"
#include "numerics/atmosphere.h"
#include "tests/support/test_state.h"
#include "trajectory/voptrj.h"

namespace quorvel {
namespace {

// Cruise at an energy 10,000 ft above its altitude: sqrt(10000 * 64.4) ft/s.
const float kCruiseKnots = std::sqrt(644000.0f) / 1.68781f;  // 475.4659 kt
constexpr float kCruiseFuelFlow = 6000.0f;                   // lb/hr

// A synthetic flight: a cruise table with two weights of equal columns
// (cost 9, 8, 7, 6, 5 falling to its minimum at 30,000 ft, then rising) and
// climb and descent profiles of five rows at 10,000 ... 18,000 ft.
// Climb row i: fuel 100 i, time 60 i, dist 10 i. Descent row i: fuel 50 i,
// time 120 i, dist 20 i. Fuel 0.10 $/lb, time 1800 $/hr.
struct Flight : ::testing::Test {
    testing::Harness h;
    State& st = h.s();

    void SetUp() override {
        st.cost.fuel_cost = 0.1f;
        st.cost.time_cost = 1800.0f;
        auto& vt = st.vtrcru;
        const std::array<float, 8> lam = {9, 8, 7, 6, 5, 6, 7, 8};
        for (int32_t iw = 1; iw <= 2; ++iw) {
            vt.wcru(iw) = iw == 1 ? 200000.0f : 150000.0f;
            vt.ncru(iw) = 8;
            for (int32_t j = 1; j <= 8; ++j) {
                vt.lamcru(j, iw) = lam[j - 1];
                vt.ecru(j, iw) = 20000.0f + 2000.0f * j;
                vt.hcru(j, iw) = vt.ecru(j, iw) - 10000.0f;
                vt.ffcru(j, iw) = kCruiseFuelFlow;
            }
            st.io.cwt(iw) = vt.wcru(iw);
            st.io.opte(iw) = 30000.0f;
        }
        st.io.nwt = 2;
        vt.wt_takeoff = 180000.0f;
        vt.wt_cruise0 = 179000.0f;

        auto& p = st.vupdwn;
        p.n_up = p.n_dn = 5;
        for (int32_t i = 1; i <= 5; ++i) {
            p.e_up(i) = p.e_dn(i) = 10000.0f + 2000.0f * (i - 1);
            p.fuel_up(i) = 100.0f * i;
            p.time_up(i) = 60.0f * i;
            p.dist_up(i) = 10.0f * i;
            p.fuel_dn(i) = 50.0f * i;
            p.time_dn(i) = 120.0f * i;
            p.dist_dn(i) = 20.0f * i;
        }
        set_sums({-3, -2, -1, 1, 2});
    }

    void set_sums(const std::vector<float>& s) {
        for (size_t i = 0; i < s.size(); ++i) st.vupdwn.sumcost_dn(static_cast<int32_t>(i) + 1) = s[i];
    }

    // d(lambda)/dE of 0.002 $/NM per ft at the bracket (weight 1 at 0.001,
    // weight 2 at 0.003, half way).
    void set_cost_slope() {
        st.crurng.iwt = 1;
        st.crurng.wt_frac = 0.5f;
        st.vtrcru.abcru(2, 1) = 0.001f;
        st.vtrcru.abcru(2, 2) = 0.003f;
    }

    struct Result {
        float w_land = 0, dist_tot = 0, e_top = 0;
    };
    Result fly(float pc, int32_t more, float trip_range, int32_t ivpi, int32_t ipass) {
        Result r;
        voptrj(st, r.w_land, r.dist_tot, pc, more, trip_range, ivpi, r.e_top, ipass);
        return r;
    }

    std::vector<std::string> lines_starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : h.report_lines())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    bool report_has(const std::string& text) const { return h.report.str().find(text) != std::string::npos; }
};

TEST_F(Flight, TooShortToCruiseJoinsAtTheBalancePoint) {
    // SUM COST/E turns from -1 to +1 half way between 14,000 and 16,000 ft:
    // climb and descent are read at row 3.5.
    const auto r = fly(0.0f, 1, 500.0f, 1, 1);
    EXPECT_FLOAT_EQ(r.dist_tot, 35.0f + 70.0f);
    EXPECT_FLOAT_EQ(r.w_land, 180000.0f - 350.0f - 175.0f);
    // The end-of-cruise point at pc = 0 is the minimum-cost row, and the
    // cost parameter is left per ft/s of ground speed for the descent.
    EXPECT_FLOAT_EQ(r.e_top, 30000.0f);
    EXPECT_FLOAT_EQ(st.crurng.e_cruise, 30000.0f);
    EXPECT_FLOAT_EQ(st.energy.lambda, 5.0f / 1.68781f);

    EXPECT_EQ(lines_starting("WEIGHT(LB)"),
              std::vector<std::string>{"WEIGHT(LB)    179650.     179650.      TAS              475.          475."});
    EXPECT_EQ(lines_starting(" COST($/NM)")[0].substr(0, 34), " COST($/NM)      5.000       5.000");
    EXPECT_EQ(lines_starting(" ENERGY(FT)")[0], " ENERGY(FT)     30000.      30000.      GR SP KN       475.47        475.47");
    EXPECT_EQ(lines_starting(" ALTITUDE")[0].substr(0, 34), " ALTITUDE       20000.      20000.");
    EXPECT_EQ(lines_starting(" CLIMB"), std::vector<std::string>{" CLIMB    350.00     35.00     0: 3:30    140.00      4.00"});
    EXPECT_EQ(lines_starting(" DESCEND"),
              std::vector<std::string>{" DESCEND    175.00     70.00     0: 7: 0    227.50      3.25"});
    EXPECT_EQ(lines_starting(" CRUISE"), std::vector<std::string>{" CRUISE      0.00      0.00     0: 0: 0      0.00      0.00"});
    EXPECT_EQ(lines_starting(" TOTAL"), std::vector<std::string>{" TOTAL    525.00    105.00     0:10:30    367.50      3.50"});
    EXPECT_EQ(lines_starting("LANDING WEIGHT = "), std::vector<std::string>{"LANDING WEIGHT =    179475."});
    EXPECT_EQ(lines_starting("CRUISE & OVERALL"),
              std::vector<std::string>{"CRUISE & OVERALL EFFICIENCY     0.000     5.000#/NM"});
    EXPECT_FALSE(report_has("OUTSIDE TABLE"));
}

TEST_F(Flight, JoinEnergyBySignOfSumCost) {
    struct Case {
        std::vector<float> sums;
        float climb_dist, descent_dist;  // NM
    };
    const std::vector<Case> cases = {
        {{-3, -2, -1, 1, 2}, 35, 70},     // crossing at row 3.5
        {{2, 1, -1, -2, -3}, 25, 50},     // falling crossing at row 2.5
        {{-2, -1, 0, 1, 2}, 30, 60},      // a zero sum is the balance itself: row 3
        {{-5, -4, -3, -2, -1}, 50, 100},  // no sign change: tops of both profiles
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sums[0]);
        set_sums(c.sums);
        const auto r = fly(0.0f, 1, 500.0f, 1, 1);
        EXPECT_FLOAT_EQ(r.dist_tot, c.climb_dist + c.descent_dist);
    }
    EXPECT_FALSE(report_has("OUTSIDE TABLE"));
}

// The balance point is looked for among the rows both profiles have: rows
// i and i+1 for i up to min(n_up, n_dn) - 1. With a climb of four rows and a
// descent of six, a sign change between rows 3 and 4 is found (the join at
// row 3.5: 35 NM of climb, 70 of descent), one between rows 4 and 5 is not,
// and the join is then where it is with no sign change at all.
TEST_F(Flight, BalancePointOnlyAmongTheRowsBothProfilesHave) {
    auto& p = st.vupdwn;
    p.n_dn = 6;
    p.e_dn(6) = 20000.0f;
    p.fuel_dn(6) = 300.0f;
    p.time_dn(6) = 720.0f;
    p.dist_dn(6) = 120.0f;
    p.n_up = 4;
    set_sums({-3, -2, -1, 1, 2, 3});
    EXPECT_FLOAT_EQ(fly(0.0f, 1, 500.0f, 1, 1).dist_tot, 35.0f + 70.0f);

    set_sums({-5, -4, -3, -2, -1, -0.5f});
    const float no_change = fly(0.0f, 1, 500.0f, 1, 1).dist_tot;
    set_sums({-3, -2, -1, -0.5f, 1, 2});
    EXPECT_FLOAT_EQ(fly(0.0f, 1, 500.0f, 1, 1).dist_tot, no_change) << "a sign change past the climb's rows";
}

TEST_F(Flight, SpeedOnlyCruiseIsSizedByTheCostBalance) {
    // Join at 15,000 ft (row 3.5), SUM COST/E there -2.5 $/ft against
    // d(lambda)/dE 0.002: a cruise of 1250 NM at 6000 lb/hr and 475.47 kt.
    set_sums({-5, -4, -3, -2, -1});
    set_cost_slope();
    st.crurng.e_cruise = 15000.0f;
    const auto r = fly(0.0f, 1, 500.0f, 0, 1);
    const float fuel_cruise = 1250.0f * kCruiseFuelFlow / kCruiseKnots;  // 15774.0 lb
    EXPECT_NEAR(r.dist_tot, 35.0f + 70.0f + 1250.0f, 1e-3f);
    EXPECT_NEAR(r.w_land, 180000.0f - 350.0f - fuel_cruise - 175.0f, 0.1f);
    EXPECT_NEAR(st.vtrcru.wt_cruise0, 180000.0f - 350.0f - fuel_cruise, 0.1f);
    // 1250 NM at 475.47 kt is 9464.4 s: 2 h 37 min 44 s; 12.619 lb/NM.
    const auto cruise = lines_starting(" CRUISE");
    ASSERT_EQ(cruise.size(), 1u);
    EXPECT_EQ(cruise[0].substr(0, 39), " CRUISE  15774.00   1250.00     2:37:44");
    EXPECT_EQ(lines_starting("CRUISE & OVERALL")[0].substr(0, 37), "CRUISE & OVERALL EFFICIENCY    12.619");
}

TEST_F(Flight, ZeroCostSlopeStopsTheRun) {
    set_sums({-5, -4, -3, -2, -1});
    set_cost_slope();
    st.vtrcru.abcru(2, 1) = 0.0f;
    st.vtrcru.abcru(2, 2) = 0.0f;
    st.crurng.e_cruise = 15000.0f;
    testing::expect_stop(exit_no_result, Ending::stopped, [&] { fly(0.0f, 1, 500.0f, 0, 1); });
    EXPECT_TRUE(report_has("TRAJECTORY ASSEMBLY STOPPED: THE CRUISE COST SLOPE D(LAMBDA)/DE IS ZERO"));
}

TEST_F(Flight, ZeroGroundSpeedStopsTheRun) {
    // Cruise rows with altitude equal to energy have no airspeed.
    for (int32_t iw = 1; iw <= 2; ++iw)
        for (int32_t j = 1; j <= 8; ++j) st.vtrcru.hcru(j, iw) = st.vtrcru.ecru(j, iw);
    set_sums({-5, -4, -3, -2, -1});
    set_cost_slope();
    st.crurng.e_cruise = 15000.0f;
    testing::expect_stop(exit_no_result, Ending::stopped, [&] { fly(0.0f, 1, 500.0f, 0, 1); });
    EXPECT_TRUE(report_has("CRUISE GROUND SPEED IS NOT POSITIVE"));
}

TEST_F(Flight, PassTwoKeepsClimbAndStartOfCruise) {
    fly(0.0f, 1, 500.0f, 1, 1);
    const auto first = h.report_lines();
    h.report.str("");

    // A new descent whose balance lies at row 2.5 (13,000 ft), with twice the fuel.
    set_sums({-3, -1, 1, 2, 3});
    for (int32_t i = 1; i <= 5; ++i) st.vupdwn.fuel_dn(i) = 100.0f * i;
    const auto r = fly(0.0f, 1, 500.0f, 1, 2);
    const auto second = h.report_lines();
    ASSERT_EQ(first.size(), second.size());

    EXPECT_FLOAT_EQ(r.dist_tot, 35.0f + 50.0f);
    for (size_t i = 0; i < first.size(); ++i) {
        const std::string& a = first[i];
        if (a.rfind("WEIGHT(LB)", 0) == 0 || a.rfind(" COST(", 0) == 0 || a.rfind(" ENERGY", 0) == 0 ||
            a.rfind(" ALTITUDE", 0) == 0) {
            EXPECT_EQ(a.substr(0, 23), second[i].substr(0, 23));
        }
        if (a.rfind(" CLIMB", 0) == 0) {
            EXPECT_EQ(a, second[i]);
        }
        if (a.rfind(" DESCEND", 0) == 0) {
            EXPECT_NE(a, second[i]);
        }
    }
    EXPECT_EQ(lines_starting(" DESCEND")[0].substr(0, 28), " DESCEND    250.00     50.00");
    EXPECT_EQ(lines_starting(" CRUISE")[0], " CRUISE      0.00      0.00     0: 0: 0      0.00      0.00");
}

TEST_F(Flight, FinalPassFillsTheRange) {
    // Tops of both profiles: 50 + 100 NM, so 450 NM of cruise in a 600 NM trip.
    auto r = fly(1.0f, 0, 600.0f, 2, 1);
    EXPECT_FLOAT_EQ(r.dist_tot, 600.0f);
    const float fuel_cruise = 450.0f * kCruiseFuelFlow / kCruiseKnots;  // 5678.6 lb
    EXPECT_NEAR(r.w_land, 180000.0f - 500.0f - fuel_cruise - 250.0f, 0.1f);

    // Pass 2 with a longer descent shortens the cruise, not the trip.
    for (int32_t i = 1; i <= 5; ++i) st.vupdwn.dist_dn(i) = 22.0f * i;
    h.report.str("");
    r = fly(1.0f, 0, 600.0f, 2, 2);
    EXPECT_FLOAT_EQ(r.dist_tot, 600.0f);
    EXPECT_NEAR(r.w_land, 180000.0f - 500.0f - 440.0f * kCruiseFuelFlow / kCruiseKnots - 250.0f, 0.1f);
    EXPECT_EQ(lines_starting(" CRUISE")[0].substr(17, 10), "    440.00");
    EXPECT_EQ(lines_starting(" TOTAL")[0].substr(16, 10), "    600.00");
}

TEST_F(Flight, FinalPassWithoutRoomForCruiseBurnsNoCruiseFuel) {
    // Cruise rows whose altitude equals their energy have no airspeed; a
    // 150 NM trip is filled by the tops of climb (50) and descent (100), so
    // the cruise has no length and no fuel, and the run goes on.
    for (int32_t iw = 1; iw <= 2; ++iw)
        for (int32_t j = 1; j <= 8; ++j) st.vtrcru.hcru(j, iw) = st.vtrcru.ecru(j, iw);
    const auto r = fly(1.0f, 0, 150.0f, 2, 1);
    EXPECT_FLOAT_EQ(r.dist_tot, 150.0f);
    EXPECT_FLOAT_EQ(r.w_land, 180000.0f - 500.0f - 250.0f);
    EXPECT_EQ(lines_starting(" CRUISE"), std::vector<std::string>{" CRUISE      0.00      0.00     0: 0: 0      0.00      0.00"});
    EXPECT_EQ(lines_starting("LANDING WEIGHT = "), std::vector<std::string>{"LANDING WEIGHT =    179250."});
}

TEST_F(Flight, CruiseOfNoLengthKeepsTheLastCruiseTimeAndEfficiency) {
    // A speed-only flight cruises 1250 NM: 9464.4 s and 12.619 lb/NM.
    set_sums({-5, -4, -3, -2, -1});
    set_cost_slope();
    st.crurng.e_cruise = 15000.0f;
    fly(0.0f, 1, 500.0f, 0, 1);
    h.report.str("");

    // A final pass to 150 NM is filled by the tops of climb (50) and descent
    // (100): no cruise distance and no cruise fuel, but the cruise time and
    // fuel per distance are not formed again and keep their values. The
    // cruise time costs 9464.4 s * 0.5 $/s = 4732.20 $; the flight's total
    // time is 300 + 600 + 9464.4 s = 2 h 52 min 44 s.
    const auto r = fly(0.0f, 0, 150.0f, 0, 1);
    EXPECT_FLOAT_EQ(r.dist_tot, 150.0f);
    EXPECT_EQ(lines_starting(" CRUISE"),
              std::vector<std::string>{" CRUISE      0.00      0.00     2:37:44   4732.20      0.00"});
    EXPECT_EQ(lines_starting(" TOTAL")[0].substr(0, 38), " TOTAL    750.00    150.00     2:52:44");
    EXPECT_EQ(lines_starting("CRUISE & OVERALL"),
              std::vector<std::string>{"CRUISE & OVERALL EFFICIENCY    12.619     5.000#/NM"});
}

TEST_F(Flight, MachNumberAndIndicatedAirspeedOfTheCruisePoints) {
    // Cruise at 20,000 ft and 475.47 kt true on the standard day (248.53 K,
    // 972.5 lb/ft^2): M = V / (65.76 sqrt(T)) and the indicated airspeed from
    // the impact pressure, sqrt(((1 + 0.2 M^2)^3.5 - 1) p) 29 / 1.68781.
    fly(0.0f, 1, 500.0f, 1, 1);
    Arr1<float, 4> atm;
    extra::at62(20000.0f, atm);
    const double v = std::sqrt(644000.0);
    const double mach = v / (65.76 * std::sqrt(static_cast<double>(atm(3))));
    const double kias =
        std::sqrt((std::pow(1.0 + 0.2 * mach * mach, 3.5) - 1.0) * static_cast<double>(atm(2))) * 29.0 / 1.68781;
    const std::string ias = lines_starting(" COST($/NM)")[0];
    const std::string alt = lines_starting(" ALTITUDE")[0];
    // 34 columns of weights and costs, 6 blanks and the 3 or 7 letters of
    // the name, then fields of 18 and 14 (IAS) or 14 and 14 (Mach number).
    ASSERT_EQ(ias.size(), 75u);
    ASSERT_EQ(alt.size(), 75u);
    EXPECT_NEAR(std::stod(ias.substr(43, 18)), kias, 0.006);
    EXPECT_NEAR(std::stod(ias.substr(61, 14)), kias, 0.006);
    EXPECT_NEAR(std::stod(alt.substr(47, 14)), mach, 6e-6);
    EXPECT_NEAR(std::stod(alt.substr(61, 14)), mach, 6e-6);
}

TEST_F(Flight, LaddersThatDifferAreSearchedEachInItsOwnEnergies) {
    // The descent rows lie 1000 ft above the climb's: the balance half way
    // between descent rows 3 and 4 is at 16,000 ft, climb row 4.
    for (int32_t i = 1; i <= 5; ++i) st.vupdwn.e_dn(i) = 11000.0f + 2000.0f * (i - 1);
    auto r = fly(0.0f, 1, 500.0f, 1, 1);
    EXPECT_FLOAT_EQ(r.dist_tot, 40.0f + 70.0f);

    // Speed-only cruise at 15,000 ft: SUM COST/E read in the descent at its
    // row 3 (-3), giving 1500 NM of cruise.
    set_sums({-5, -4, -3, -2, -1});
    set_cost_slope();
    st.crurng.e_cruise = 15000.0f;
    r = fly(0.0f, 1, 500.0f, 0, 1);
    EXPECT_NEAR(r.dist_tot, 35.0f + 60.0f + 1500.0f, 1e-3f);
}

TEST_F(Flight, JoinAboveTheProfilesIsHeldAtTheirTops) {
    set_sums({-5, -4, -3, -2, -1});
    set_cost_slope();
    st.crurng.e_cruise = 25000.0f;
    const auto r = fly(0.0f, 1, 500.0f, 0, 1);
    EXPECT_TRUE(report_has("INPUT TO SERCH1 OUTSIDE TABLE"));
    // Top rows: 50 + 100 NM, and 1 $/ft over 0.002 gives 500 NM of cruise.
    EXPECT_NEAR(r.dist_tot, 50.0f + 100.0f + 500.0f, 1e-3f);
}

TEST_F(Flight, FullProfilesAreReadAtTheirLastRow) {
    auto& p = st.vupdwn;
    p.n_up = p.n_dn = 110;
    for (int32_t i = 1; i <= 110; ++i) {
        p.e_up(i) = p.e_dn(i) = 10000.0f + 200.0f * (i - 1);
        p.dist_up(i) = 1.0f * i;
        p.dist_dn(i) = 2.0f * i;
        p.sumcost_dn(i) = -1.0f;
    }
    const auto r = fly(0.0f, 1, 500.0f, 1, 1);
    EXPECT_FLOAT_EQ(r.dist_tot, 110.0f + 220.0f);
}

TEST_F(Flight, AProfileWithoutRowsStopsTheRun) {
    st.vupdwn.n_dn = 0;
    testing::expect_stop(exit_no_result, Ending::stopped, [&] { fly(0.0f, 1, 500.0f, 1, 1); });
    EXPECT_TRUE(report_has("THE DESCENT PROFILE HAS NO ROWS"));
}

TEST_F(Flight, LandingWeightEstimateBySwitch) {
    // Descent fuel at pc 10: (-1.11423 - 1.28974) * 10 + 689.89 = 665.85 lb.
    const float fuel_descent = 665.8503f;

    // Speed and power: the cruise energy is held at the climb's top, 18,000
    // ft (climb fuel 500), and the cost parameter is left alone.
    st.crurng.e_cruise = 25000.0f;
    st.energy.lambda = 1.234f;
    float w_land = 0.0f;
    watest(st, st.crurng.e_cruise, w_land, 10.0f, 1);
    EXPECT_FLOAT_EQ(st.crurng.e_cruise, 18000.0f);
    EXPECT_NEAR(w_land, 180000.0f - 500.0f - fuel_descent, 0.01f);
    EXPECT_FLOAT_EQ(st.energy.lambda, 1.234f);

    // Speed only: climb fuel at 15,000 ft (350 lb) and a cruise of
    // 28.8399 NM (the distance polynomial at 10) at 6000 lb/hr; the cruise
    // point at 10 per cent over the minimum (cost 5.5, half way between rows
    // 4 and 5: 29,000 ft) resets the cruise energy and the cost parameter.
    st.crurng.e_cruise = 15000.0f;
    watest(st, st.crurng.e_cruise, w_land, 10.0f, 0);
    const float fuel_cruise = 28.839915f * kCruiseFuelFlow / kCruiseKnots;  // 363.94 lb
    EXPECT_NEAR(w_land, 180000.0f - 350.0f - fuel_cruise - fuel_descent, 0.02f);
    EXPECT_FLOAT_EQ(st.crurng.e_cruise, 29000.0f);
    EXPECT_FLOAT_EQ(st.energy.lambda, 5.5f);
}

// The join energy of a trip without a cruise, on profiles of three rows
// each, by hand: the climb covers 5, 15, 35 NM up to 1000, 2000, 3000 ft;
// the descent 0, 15, 35 NM from 500, 2000, 4000 ft. Both hold 1000 to
// 3000 ft, where the two add up to 10 NM at 1000 ft, 30 at 2000, 60 at
// 3000, linearly between (30 + 30 x at 2000 + 1000 x ft).
TEST(WithoutCruise, TheJoinEnergyCoversTheTrip) {
    struct Case {
        const char* what;
        float trip;
        bool found;
        float energy;  // ft; the bisection ends on adjacent floats
    };
    const Case cases[] = {
        {"shorter than the lowest join", 9.99f, false, 0.0f},
        {"the lowest join itself", 10.0f, true, 1000.0f},
        {"on a row of both", 30.0f, true, 2000.0f},
        {"between rows", 45.0f, true, 2500.0f},
        {"the highest join itself", 60.0f, true, 3000.0f},
        {"longer than the highest join: held there", 100.0f, true, 3000.0f},
    };
    testing::Harness h;
    State& st = h.s();
    auto& p = st.vupdwn;
    const float e_up[] = {1000.0f, 2000.0f, 3000.0f}, dist_up[] = {5.0f, 15.0f, 35.0f};
    const float e_dn[] = {500.0f, 2000.0f, 4000.0f}, dist_dn[] = {0.0f, 15.0f, 35.0f};
    for (int32_t i = 1; i <= 3; ++i) {
        p.e_up(i) = e_up[i - 1];
        p.dist_up(i) = dist_up[i - 1];
        p.e_dn(i) = e_dn[i - 1];
        p.dist_dn(i) = dist_dn[i - 1];
    }
    p.n_up = p.n_dn = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float e = -1.0f, shortest = -1.0f;
        EXPECT_EQ(energy_without_cruise(st, c.trip, e, shortest), c.found);
        EXPECT_NEAR(shortest, 10.0f, 1e-4f);
        if (c.found) EXPECT_NEAR(e, c.energy, 0.01f);
    }
    // A profile of one row, and profiles with no energy in common, join nowhere.
    float e = -1.0f, shortest = -1.0f;
    p.n_up = 1;
    EXPECT_FALSE(energy_without_cruise(st, 45.0f, e, shortest));
    EXPECT_EQ(shortest, 0.0f);
    p.n_up = 3;
    for (int32_t i = 1; i <= 3; ++i) p.e_dn(i) = 3000.0f + 1000.0f * static_cast<float>(i);
    EXPECT_FALSE(energy_without_cruise(st, 45.0f, e, shortest));
    EXPECT_EQ(shortest, 0.0f);
}

}  // namespace
}  // namespace quorvel
