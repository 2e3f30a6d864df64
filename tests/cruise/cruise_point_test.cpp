#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cruise/cruise_point.h"
#include "io/stop.h"
#include "tests/support/test_state.h"

namespace quorvel {
namespace {

using testing::Harness;

// Fills weight iw of the cruise table: energies e, costs lam, altitudes
// 9000 ft below the energies (a true airspeed of sqrt(9000*64.4) ft/s) and
// fuel flows ff.
void fill_weight(State& st, int32_t iw, float weight, const std::vector<float>& e, const std::vector<float>& lam,
                 float ff = 7000.0f) {
    auto& vt = st.vtrcru;
    vt.wcru(iw) = weight;
    vt.ncru(iw) = static_cast<int32_t>(e.size());
    for (size_t i = 0; i < e.size(); ++i) {
        const int32_t j = static_cast<int32_t>(i) + 1;
        vt.ecru(j, iw) = e[i];
        vt.hcru(j, iw) = e[i] - 9000.0f;
        vt.lamcru(j, iw) = lam[i];
        vt.ffcru(j, iw) = ff + 100.0f * static_cast<float>(j);
    }
}

// Two weights with cost columns that fall linearly to a minimum and then rise:
// weight 1 (160,000 lb) has its minimum 10 $/NM at row 6 (30,000 ft), weight 2
// (150,000 lb) its minimum 8 $/NM at row 7 (35,000 ft). Rows are 5000 ft apart.
void two_weights(State& st) {
    fill_weight(st, 1, 160000.0f, {5000, 10000, 15000, 20000, 25000, 30000, 35000, 40000},
                {20, 18, 16, 14, 12, 10, 11, 13});
    fill_weight(st, 2, 150000.0f, {5000, 10000, 15000, 20000, 25000, 30000, 35000, 40000},
                {18, 16, 14, 12, 10, 9, 8, 8.5f});
    st.io.nwt = 2;
    st.io.cwt(1) = 160000.0f;
    st.io.cwt(2) = 150000.0f;
    st.io.opte(1) = 30000.0f;
    st.io.opte(2) = 35000.0f;
}

struct CruisePointCase {
    float pc;
    float e_cr;    // hand interpolation along the falling costs, then by weight
    float lambda;  // target costs interpolated by weight
    int32_t irow1, irow2;
};

TEST(Wlefhv, CruisePointBetweenTwoWeights) {
    // Weight halfway between the two tables (fraction 0.5).
    const CruisePointCase cases[] = {
        // pc 0: the minimum rows, 30,000 and 35,000 ft; costs 10 and 8.
        {0.0f, 32500.0f, 9.0f, 5, 6},
        // pc 10: 11 $/NM halfway between rows 5 and 6 of weight 1 (27,500 ft);
        // 8.8 $/NM 0.2 of the way from row 6 to 7 of weight 2 (31,000 ft).
        {10.0f, 29250.0f, 9.9f, 5, 6},
        // pc 25: 12.5 $/NM 0.75 of the way from row 4 to 5 of weight 1
        // (23,750 ft); 10 $/NM exactly at row 5 of weight 2 (25,000 ft).
        {25.0f, 24375.0f, 11.25f, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pc);
        Harness h;
        State& st = h.s();
        two_weights(st);
        st.vtrcru.wt_cruise0 = 155000.0f;
        float e_cr = 0, e_top = 0, vg = -1, vtas = -1;
        wlefhv(st, 2, e_cr, e_top, c.pc, vg, vtas);
        EXPECT_EQ(st.crurng.iwt, 1);
        EXPECT_FLOAT_EQ(st.crurng.wt_frac, 0.5f);
        EXPECT_EQ(st.vtrcru.jopt(1), 6);
        EXPECT_EQ(st.vtrcru.jopt(2), 7);
        EXPECT_NEAR(e_cr, c.e_cr, 0.05f);
        EXPECT_FLOAT_EQ(st.crurng.e_cruise, e_cr);
        EXPECT_NEAR(st.energy.lambda, c.lambda, 1e-4f);
        EXPECT_EQ(st.crurng.irow1, c.irow1);
        // Altitude follows the energy 9000 ft below; so the true airspeed is
        // sqrt(9000 * 64.4) / 1.68781 kt, and without wind the ground speed equals it.
        EXPECT_NEAR(st.crurng.h_cruise, c.e_cr - 9000.0f, 0.05f);
        EXPECT_NEAR(vtas, std::sqrt(9000.0f * 64.4f) / 1.68781f, 0.01f);
        EXPECT_FLOAT_EQ(vg, vtas);
        EXPECT_EQ(h.report.str(), "");
    }
}

TEST(Wlefhv, LargerPercentageGivesLowerEnergyAndHigherCost) {
    Harness h;
    State& st = h.s();
    two_weights(st);
    st.vtrcru.wt_cruise0 = 157000.0f;
    float prev_e = 1e9f, prev_lam = 0.0f;
    for (float pc : {0.0f, 2.0f, 5.0f, 10.0f, 20.0f, 40.0f}) {
        float e_cr = 0, e_top = 0, vg = 0, vtas = 0;
        wlefhv(st, 1, e_cr, e_top, pc, vg, vtas);
        EXPECT_LT(e_cr, prev_e) << pc;
        EXPECT_GT(st.energy.lambda, prev_lam) << pc;
        prev_e = e_cr;
        prev_lam = st.energy.lambda;
    }
}

TEST(Wlefhv, TopEnergyIs100FtAboveACruiseWellBelowTheOptimum) {
    struct {
        float opte1, opte2;
        float top_above_cruise;
    } cases[] = {
        {30000.0f, 35000.0f, 0.0f},    // optimum at the cruise energy
        {30080.0f, 35080.0f, 0.0f},    // only 80 ft above
        {30100.0f, 35100.0f, 0.0f},    // exactly 100 ft above: not more than 100
        {30101.0f, 35101.0f, 100.0f},  // 101 ft above
        {30500.0f, 35500.0f, 100.0f},  // 500 ft above
    };
    for (const auto& c : cases) {
        Harness h;
        State& st = h.s();
        two_weights(st);
        st.io.opte(1) = c.opte1;
        st.io.opte(2) = c.opte2;
        st.vtrcru.wt_cruise0 = 155000.0f;
        float e_cr = 0, e_top = 0, vg = 0, vtas = 0;
        wlefhv(st, 1, e_cr, e_top, 0.0f, vg, vtas);
        // Halfway between 30,000 and 35,000 ft and between the two optima:
        // both exact in single precision, so the boundary is met exactly.
        ASSERT_EQ(e_cr, 32500.0f);
        EXPECT_EQ(e_top, e_cr + c.top_above_cruise) << c.opte1;
    }
}

TEST(Wlefhv, TopEnergyReadsTheOptimumOfTheTabulatedWeightsPastAnInsertedSummaryRow) {
    // Three tabulated weights; the summary holds a start-of-cruise row
    // (155,000 lb) inserted between the first two. The cruise weight lies
    // between tabulated weights 2 and 3, whose optimum energies are 500 ft
    // above their minimum-cost rows: the top must be the cruise energy + 100.
    Harness h;
    State& st = h.s();
    two_weights(st);
    fill_weight(st, 3, 140000.0f, {5000, 10000, 15000, 20000, 25000, 30000, 35000, 40000},
                {18, 16, 14, 12, 10, 9, 8, 8.5f});
    auto& io = st.io;
    io.nwt = 4;
    const float cwt[] = {160000, 155000, 150000, 140000};
    const float opte[] = {30500, 28000, 35500, 35500};  // the inserted row's optimum lies far lower
    for (int32_t i = 1; i <= 4; ++i) {
        io.cwt(i) = cwt[i - 1];
        io.opte(i) = opte[i - 1];
    }
    st.vtrcru.wt_cruise0 = 145000.0f;
    float e_cr = 0, e_top = 0, vg = 0, vtas = 0;
    wlefhv(st, 1, e_cr, e_top, 0.0f, vg, vtas);
    EXPECT_EQ(st.crurng.iwt, 2);
    EXPECT_NEAR(e_cr, 35000.0f, 0.05f);
    EXPECT_NEAR(e_top, e_cr + 100.0f, 0.01f);
}

TEST(Wlefhv, TenTabulatedWeightsWithTheStartOfCruiseRowInsertedStayInsideTheTable) {
    // Ten tabulated weights 190,000 .. 100,000 lb and eleven summary rows.
    // The cruise weight lies between the last two tabulated weights.
    Harness h;
    State& st = h.s();
    for (int32_t iw = 1; iw <= 10; ++iw) {
        const float w = 190000.0f - 10000.0f * static_cast<float>(iw - 1);
        fill_weight(st, iw, w, {20000, 25000, 30000, 35000}, {14, 12, 10, 11});
    }
    st.io.nwt = 11;
    for (int32_t i = 1; i <= 11; ++i) {
        st.io.cwt(i) = 190000.0f - 9000.0f * static_cast<float>(i - 1);
        st.io.opte(i) = 30000.0f;
    }
    st.vtrcru.wt_cruise0 = 102500.0f;
    float e_cr = 0, e_top = 0, vg = 0, vtas = 0;
    ASSERT_NO_THROW(wlefhv(st, 3, e_cr, e_top, 0.0f, vg, vtas));
    EXPECT_EQ(st.crurng.iwt, 9);
    EXPECT_FLOAT_EQ(st.crurng.wt_frac, 0.75f);
    EXPECT_NEAR(e_cr, 30000.0f, 0.05f);
    EXPECT_EQ(tabulated_weights(st), 10);
}

TEST(Wlefhv, CostColumnFallingOverAllFilledRowsTakesTheLastFilledRow) {
    // Weight 2's costs fall over its five filled rows; the unfilled rows
    // (zero) after them must not take part.
    Harness h;
    State& st = h.s();
    two_weights(st);
    fill_weight(st, 2, 150000.0f, {5000, 10000, 15000, 20000, 25000}, {18, 16, 14, 12, 10});
    for (int32_t j = 6; j <= 8; ++j) st.vtrcru.lamcru(j, 2) = 0.0f;
    st.vtrcru.wt_cruise0 = 150000.0f;  // at weight 2 (fraction 1)
    float e_cr = 0, e_top = 0, vg = 0, vtas = 0;
    wlefhv(st, 1, e_cr, e_top, 0.0f, vg, vtas);
    EXPECT_EQ(st.vtrcru.jopt(2), 5);
    EXPECT_NEAR(e_cr, 25000.0f, 0.05f);
    EXPECT_FLOAT_EQ(st.energy.lambda, 10.0f);
}

TEST(Wlefhv, TargetCostOutsideTheFallingPartIsHeldAtItsEnds) {
    struct {
        float pc;
        float e_cr;
    } cases[] = {
        {-10.0f, 32500.0f},  // below the minima: the minimum rows
        {150.0f, 5000.0f},   // above the first rows' costs: the first rows
    };
    for (const auto& c : cases) {
        Harness h;
        State& st = h.s();
        two_weights(st);
        st.vtrcru.wt_cruise0 = 155000.0f;
        float e_cr = 0, e_top = 0, vg = 0, vtas = 0;
        wlefhv(st, 1, e_cr, e_top, c.pc, vg, vtas);
        EXPECT_NEAR(e_cr, c.e_cr, 0.05f) << c.pc;
        EXPECT_NE(h.report.str().find("INPUT TO SERCH1 OUTSIDE TABLE"), std::string::npos) << c.pc;
    }
}

TEST(Wlefhv, CostRisingFromTheFirstRowTakesTheFirstRow) {
    // Weight 2's cheapest row is its first (8 $/NM at 5000 ft). Its own cost
    // is found there without a message; any other target cost lies outside
    // the falling part, which the search reports, and the first row is held.
    struct {
        float pc;
        bool message;
    } cases[] = {{0.0f, false}, {10.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pc);
        Harness h;
        State& st = h.s();
        two_weights(st);
        fill_weight(st, 2, 150000.0f, {5000, 10000, 15000, 20000}, {8, 9, 10, 11});
        st.vtrcru.wt_cruise0 = 150000.0f;  // at weight 2 (fraction 1)
        float e_cr = 0, e_top = 0, vg = 0, vtas = 0;
        wlefhv(st, 2, e_cr, e_top, c.pc, vg, vtas);
        EXPECT_EQ(st.vtrcru.jopt(2), 1);
        EXPECT_EQ(st.crurng.irow2, 1);
        EXPECT_NEAR(e_cr, 5000.0f, 0.05f);
        EXPECT_NEAR(st.crurng.h_cruise, -4000.0f, 0.05f);
        EXPECT_EQ(h.report.str().find("INPUT TO SERCH1 OUTSIDE TABLE") != std::string::npos, c.message);
    }
}

// Heavier than the heaviest weight: after the search's message the cruise
// point is taken in the bracket the search leaves (the middle of the two
// weights, index 2/2 = 1) at the fraction of the previous cruise point.
TEST(Wlefhv, WeightHeavierThanTheHeaviestGoesOnInTheBracketTheSearchLeaves) {
    Harness h;
    State& st = h.s();
    two_weights(st);
    st.crurng.wt_frac = 0.25f;
    st.vtrcru.wt_cruise0 = 165000.0f;
    float e_cr = 0, e_top = 0, vg = 0, vtas = 0;
    ASSERT_NO_THROW(wlefhv(st, 1, e_cr, e_top, 0.0f, vg, vtas));
    EXPECT_NE(h.report.str().find("INPUT TO SERCH1 OUTSIDE TABLE"), std::string::npos);
    EXPECT_EQ(h.report.str().find("LIES OUTSIDE THE TABULATED CRUISE WEIGHTS"), std::string::npos);
    EXPECT_EQ(st.crurng.iwt, 1);
    EXPECT_FLOAT_EQ(st.crurng.wt_frac, 0.25f);
    // The same cruise point as a weight a quarter of the way from the first weight to the second.
    Harness g;
    two_weights(g.s());
    g.s().vtrcru.wt_cruise0 = 0.75f * g.s().vtrcru.wcru(1) + 0.25f * g.s().vtrcru.wcru(2);
    float e2 = 0, t2 = 0;
    wlefhv(g.s(), 1, e2, t2, 0.0f, vg, vtas);
    EXPECT_NEAR(e_cr, e2, 1e-3f * std::fabs(e2));
    EXPECT_NEAR(st.energy.lambda, g.s().energy.lambda, 1e-5f * std::fabs(g.s().energy.lambda));
}

TEST(Wlefhv, WeightLighterThanTheLightestStopsTheRun) {
    Harness h;
    State& st = h.s();
    two_weights(st);
    st.io.nwt = 3;  // a start-of-cruise summary row does not widen the search
    st.io.cwt(3) = 140000.0f;
    st.vtrcru.wt_cruise0 = 149000.0f;
    float e_cr = 0, e_top = 0, vg = 0, vtas = 0;
    testing::expect_stop(exit_no_result, Ending::stopped, [&] { wlefhv(st, 1, e_cr, e_top, 0.0f, vg, vtas); });
    const std::string rep = h.report.str();
    // The search's message over the two tabulated weights (L = 2/2, NX = 2),
    // never a bracket against the empty slot after them.
    EXPECT_NE(rep.find("INPUT TO SERCH1 OUTSIDE TABLE (L,NX,X,TX(L),TX(NX)=   1   2     149000.0000000 "
                       "160000.0000000 150000.0000000"),
              std::string::npos)
        << rep;
    EXPECT_NE(rep.find("LIES OUTSIDE THE TABULATED CRUISE WEIGHTS"), std::string::npos);
    EXPECT_EQ(rep.find("      0.0000000"), std::string::npos) << "bracketed against the empty slot";
}

// A weight above the heaviest: the search runs over io.nwt entries, one more
// than the tabulated weights once the start-of-cruise row is in the summary.
// With three tabulated weights the four entries give L = 4/2 = 2 and
// TX(NX) = 0 (the empty fourth slot); the run goes on with bracket 2-3.
// With the summary row not yet inserted (io.nwt = 3) it is L = 1, TX(NX) the
// lightest weight.
TEST(Wlefhv, WeightHeavierThanTheHeaviestSearchesTheSummaryCount) {
    struct Case {
        int32_t nwt, iwt;
        const char* message;
    };
    const Case cases[] = {
        {4, 2, "(L,NX,X,TX(L),TX(NX)=   2   4     170000.0000000 160000.0000000      0.0000000"},
        {3, 1, "(L,NX,X,TX(L),TX(NX)=   1   3     170000.0000000 160000.0000000 140000.0000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nwt);
        Harness h;
        State& st = h.s();
        two_weights(st);
        fill_weight(st, 3, 140000.0f, {5000, 10000, 15000, 20000, 25000, 30000, 35000, 40000},
                    {17, 15, 13, 11, 9, 8, 7, 7.5f});
        st.io.nwt = c.nwt;
        st.io.cwt(3) = 140000.0f;
        st.io.opte(3) = 35000.0f;
        st.vtrcru.wt_cruise0 = 170000.0f;
        float e_cr = 0, e_top = 0, vg = 0, vtas = 0;
        wlefhv(st, 1, e_cr, e_top, 0.0f, vg, vtas);
        EXPECT_EQ(st.crurng.iwt, c.iwt);
        EXPECT_NE(h.report.str().find(c.message), std::string::npos) << h.report.str();
        EXPECT_EQ(h.report.str().find("LIES OUTSIDE"), std::string::npos);
    }
}

TEST(Wlefhv, WeightWithTooShortATableStopsTheRun) {
    Harness h;
    State& st = h.s();
    two_weights(st);
    st.vtrcru.ncru(2) = 1;
    st.vtrcru.wt_cruise0 = 155000.0f;
    float e_cr = 0, e_top = 0, vg = 0, vtas = 0;
    testing::expect_stop(exit_no_result, Ending::stopped, [&] { wlefhv(st, 1, e_cr, e_top, 0.0f, vg, vtas); });
    EXPECT_NE(h.report.str().find("FEWER THAN THE TWO THE CRUISE POINT NEEDS"), std::string::npos);
}

TEST(Wlefhv, WindChangesTheGroundSpeedOnly) {
    Harness h;
    State& st = h.s();
    two_weights(st);
    for (int32_t k = 1; k <= 24; ++k) {
        st.windtd.alt(k) = 2000.0f * static_cast<float>(k - 1);
        st.windtd.vw(k) = 50.0f;  // ft/s, blowing along the heading
        st.windtd.psiw(k) = 90.0f;
    }
    st.windy.heading = 90.0f;
    st.vtrcru.wt_cruise0 = 155000.0f;
    float e_cr = 0, e_top = 0, vg0 = 0, vtas0 = 0, vg1 = 0, vtas1 = 0;
    wlefhv(st, 2, e_cr, e_top, 0.0f, vg0, vtas0);
    st.windy.wind_flag = 1;
    wlefhv(st, 2, e_cr, e_top, 0.0f, vg1, vtas1);
    EXPECT_FLOAT_EQ(vtas1, vtas0);
    EXPECT_NEAR(vg1 - vtas1, 50.0f / 1.68781f, 1e-3f);
    EXPECT_NEAR(st.windy.wind_speed, 50.0f, 1e-3f);
}

// Every weight's table has its minimum at row 2, at energy e (1000 ft rows).
void flat_minimum(State& st, int32_t iw, float weight, float e) {
    fill_weight(st, iw, weight, {e - 1000.0f, e, e + 1000.0f}, {10, 9, 10});
}

TEST(Fulest, SettlesOnTheFixedPointOfTheEstimate) {
    // Cruise energy linear in weight: 30,000 ft at 200,000 lb, 35,000 ft at
    // 150,000 lb. With take-off weight W, the estimate f solves
    // f = (e(W - f) - e_init) k1 k2 W / 136,000.
    struct {
        int32_t ivpi;
        double k1, k2c;
    } cases[] = {{0, 0.1079, 4.6849e-6}, {1, 0.113, 6.1463e-6}};
    for (const auto& c : cases) {
        Harness h;
        State& st = h.s();
        flat_minimum(st, 1, 200000.0f, 30000.0f);
        flat_minimum(st, 2, 150000.0f, 35000.0f);
        st.io.nwt = 2;
        st.vtrcru.wt_takeoff = 180000.0f;
        const double W = 180000.0, e_init = 4400.0, fuel_cost = 0.30, time_cost = 2500.0;
        const double K = c.k1 * (1.0 + time_cost / fuel_cost * c.k2c) * W / 136000.0;
        // e(W - f) = 30000 + 0.1 (200000 - W + f) = 32000 + 0.1 f
        const double f_fixed = K * (32000.0 - e_init) / (1.0 - 0.1 * K);
        float e_cr = 0, e_top = 0;
        const float f = fulest(st, c.ivpi, 4400.0f, 0.30f, 2500.0f, 0.0f, e_cr, e_top);
        EXPECT_NEAR(f, f_fixed, 100.0) << c.ivpi;
        EXPECT_FLOAT_EQ(st.vtrcru.wt_cruise0, 180000.0f - f);
        EXPECT_EQ(h.report.str(), "");
        const auto log = h.log_lines();
        ASSERT_GE(log.size(), 1u);
        EXPECT_EQ(log[0], " entering Fulest");
        if (c.ivpi == 0) {
            EXPECT_EQ(log.size(), 1u);
        } else {
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[1].rfind(" starting the 72 loop in fulest, k1,k2= 0.113", 0), 0u) << log[1];
        }
    }
}

TEST(Fulest, EstimateThatSwingsIsReportedAndTheLastIsUsed) {
    // Heavier weights cruise much higher here, so the estimate swings between
    // 1500 and 2000 lb for ever: with W = 200,000 lb and no time cost,
    // f = 0.1079 * 200,000 / 136,000 * e = e / 6.3021.
    Harness h;
    State& st = h.s();
    const float scale = 0.1079f * 200000.0f / 136000.0f;
    flat_minimum(st, 1, 200000.0f, 2500.0f / scale);
    flat_minimum(st, 2, 199000.0f, 2500.0f / scale);
    flat_minimum(st, 3, 198000.0f, 1500.0f / scale);
    flat_minimum(st, 4, 197000.0f, 1500.0f / scale);
    st.io.nwt = 4;
    st.vtrcru.wt_takeoff = 200000.0f;
    float e_cr = 0, e_top = 0;
    const float f = fulest(st, 0, 0.0f, 0.30f, 0.0f, 0.0f, e_cr, e_top);
    EXPECT_TRUE(std::fabs(f - 1500.0f) < 1.0f || std::fabs(f - 2000.0f) < 1.0f) << f;
    EXPECT_FLOAT_EQ(st.vtrcru.wt_cruise0, 200000.0f - f);
    EXPECT_NE(h.report.str().find("CLIMB FUEL ESTIMATE NOT SETTLED"), std::string::npos);
}

TEST(Fulest, ZeroFuelCostStopsTheRunWithAMessage) {
    // k2 = 1 + (time cost / fuel cost) 4.6849e-6 has no bound at a zero fuel
    // cost; with no time cost either it is not a number.
    for (float time_cost : {2500.0f, 0.0f}) {
        SCOPED_TRACE(time_cost);
        Harness h;
        State& st = h.s();
        flat_minimum(st, 1, 160000.0f, 30000.0f);
        flat_minimum(st, 2, 140000.0f, 35000.0f);
        st.vtrcru.wt_takeoff = 150000.0f;
        float e_cr = 0, e_top = 0;
        testing::expect_stop(exit_no_result, Ending::stopped, [&] { fulest(st, 0, 4400.0f, 0.0f, time_cost, 0.0f, e_cr, e_top); });
        EXPECT_NE(h.report.str().find(" CLIMB FUEL ESTIMATE IS NOT A NUMBER: FUEL COST   0.0000 $/LB"),
                  std::string::npos)
            << h.report.str();
    }
}

// An estimate of exactly 100 lb is within the 100 lb of the first pass's
// zero, so it is the result, at the cruise energy of the take-off weight;
// another pass would take the energy at 100 lb less, 100 ft higher here.
TEST(Fulest, EstimateOfExactly100LbReturnsAtOnce) {
    Harness h;
    State& st = h.s();
    flat_minimum(st, 1, 164118.0f, 20000.0f);  // the take-off weight itself
    flat_minimum(st, 2, 154118.0f, 30000.0f);  // 1 ft of cruise energy per lb lighter
    st.io.nwt = 2;
    st.vtrcru.wt_takeoff = 164118.0f;
    // 768 ft to gain, speed only, no time cost (k2 = 1): in single precision
    // 768 * 0.1079 * 1 * 164118 / 136000 is 100 exactly.
    const float first = 768.0f * 0.1079f * 1.0f * 164118.0f / 136000.0f;
    ASSERT_EQ(first, 100.0f);
    float e_cr = 0, e_top = 0;
    const float f = fulest(st, 0, 20000.0f - 768.0f, 0.30f, 0.0f, 0.0f, e_cr, e_top);
    EXPECT_EQ(f, 100.0f);
    EXPECT_EQ(e_cr, 20000.0f);
    EXPECT_EQ(st.vtrcru.wt_cruise0, 164018.0f);
}

TEST(Fulest, SmallEstimateReturnsAtOnce) {
    // A cruise energy only 500 ft above the start energy: the first estimate,
    // (500 * 0.1079 * 150,000 / 136,000) = 59.5 lb, is within 100 lb of zero.
    Harness h;
    State& st = h.s();
    flat_minimum(st, 1, 160000.0f, 10000.0f);
    flat_minimum(st, 2, 140000.0f, 20000.0f);
    st.io.nwt = 2;
    st.vtrcru.wt_takeoff = 150000.0f;
    float e_cr = 0, e_top = 0;
    const float f = fulest(st, 0, 14500.0f, 0.30f, 0.0f, 0.0f, e_cr, e_top);
    EXPECT_NEAR(f, 500.0 * 0.1079 * 150000.0 / 136000.0, 0.05);
    EXPECT_NEAR(e_cr, 15000.0f, 0.01f);  // at the take-off weight, halfway
}

}  // namespace
}  // namespace quorvel
