#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>
#include <limits>
#include <string>
#include <vector>

#include "io/stop.h"
#include "tests/support/test_state.h"
#include "trajectory/pccomp.h"

namespace quorvel {
namespace {

// The variables of a run to a trip of `trip` NM, and one pccomp call.
struct CostRun {
    testing::Harness h;
    State& st = h.s();
    float trip = 500.0f;
    float pc = 30.0f;
    int32_t ipc = 1;
    int32_t code = -1;
    int32_t ivpi = 1;
    int32_t more = 1;

    void call(float dist) { pccomp(st, pc, ipc, 1.0f / trip, trip, dist, code, ivpi, more); }
    bool report_has(const std::string& text) const { return h.report.str().find(text) != std::string::npos; }
    bool log_has(const std::string& text) const { return h.log.str().find(text) != std::string::npos; }
};

struct Iteration : ::testing::Test, CostRun {};

// The ending an orderly stop of f names; unspecified when f does not stop.
Ending ending_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const OrderlyStop& stop) {
        EXPECT_EQ(stop.status, exit_orderly);
        return stop.ending;
    }
    return Ending::unspecified;
}

// The quadratic through the origin in reciprocal distance, in Lagrange form.
double quadratic_pc(double c1, double r1, double c2, double r2, double trip) {
    const double x1 = 1 / r1, x2 = 1 / r2, x = 1 / trip;
    return c1 * (x / x1) * (x - x2) / (x1 - x2) + c2 * (x / x2) * (x - x1) / (x2 - x1);
}

TEST_F(Iteration, FirstFlightLongerThanTheRangeEndsTheRun) {
    testing::expect_stop(exit_orderly, Ending::first_flight_longer, [&] { call(600.0f); });
    const auto lines = h.report_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "cost (% over lambda) =        30.00No of iterations =    -1");
    EXPECT_TRUE(log_has(" Entering PcComp, ipc= 1"));
}

TEST_F(Iteration, FirstShortFlightSetsTheOnePerCentTrial) {
    call(300.0f);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ipc, 2);
    EXPECT_FLOAT_EQ(pc, 1.0f);
    EXPECT_FLOAT_EQ(st.pccomp.costpc(1), 30.0f);
    EXPECT_FLOAT_EQ(st.pccomp.range(1), 300.0f);
    EXPECT_EQ(more, 1);
}

TEST_F(Iteration, SecondFlightWithinFiveMilesEndsTheRun) {
    for (float dist : {495.0f, 505.0f}) {
        SCOPED_TRACE(dist);
        pc = 30.0f, ipc = 1;
        call(300.0f);
        testing::expect_stop(exit_orderly, Ending::converged, [&] { call(dist); });
    }
}

TEST_F(Iteration, SecondFlightShortGivesOneFinalPass) {
    call(300.0f);
    call(494.0f);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(ivpi, 2);
    EXPECT_EQ(ipc, 2);
    EXPECT_FLOAT_EQ(pc, 1.0f);
    // The final pass is printed, then the next call ends the run.
    testing::expect_stop(exit_orderly, Ending::final_pass, [&] { call(500.0f); });
    EXPECT_TRUE(report_has("cost (% over lambda) =         1.00No of iterations =     0"));

    // The speed-only switch stays as it is.
    CostRun other;
    other.ivpi = 0;
    other.call(300.0f);
    other.call(494.0f);
    EXPECT_EQ(other.ivpi, 0);
    EXPECT_EQ(other.more, 0);
}

TEST_F(Iteration, PlainInterpolationIsUsedOnlyOnce) {
    // 300 NM at 30 %, 800 NM at 1 %: both more than 100 NM from the range,
    // so the next pc is 40 % of the way: 30 - 0.4 * 29 = 18.4.
    call(300.0f);
    call(800.0f);
    EXPECT_NEAR(pc, 18.4f, 1e-4f);
    EXPECT_EQ(ipc, 3);
    EXPECT_TRUE(log_has(" at 353 in pccomp, ipc,insert,isum= 2 1 4"));

    // 350 NM at 18.4 %: still more than 100 NM on both sides, but the plain
    // interpolation is spent. The second point below, 300 NM, is with the
    // 20 NM margin still closer than 800 NM above, so the two points below
    // are fitted: linearly to a negative pc, so by the quadratic in
    // reciprocal distance instead.
    call(350.0f);
    EXPECT_NEAR(pc, quadratic_pc(18.4, 350, 30, 300, 500), 1e-3);
    EXPECT_EQ(ipc, 4);
    EXPECT_FLOAT_EQ(st.pccomp.range(2), 350.0f);
    EXPECT_FLOAT_EQ(st.pccomp.range(4), 800.0f);
}

TEST_F(Iteration, LinearThenReciprocalFits) {
    // 450 and 560 NM bracket 500 NM: linear in distance, 30 - 50 * 29 / 110.
    call(450.0f);
    call(560.0f);
    const float linear = 30.0f - 50.0f * 29.0f / 110.0f;
    EXPECT_NEAR(pc, linear, 1e-4f);
    EXPECT_EQ(st.pccomp.fit_method, 2);

    // Next a reciprocal fit (pc above 2: the quadratic) through 450 NM and
    // the new 520 NM.
    call(520.0f);
    EXPECT_NEAR(pc, quadratic_pc(30, 450, linear, 520, 500), 1e-3);
}

TEST_F(Iteration, StraightReciprocalFitAtLowPercentages) {
    // Start at 1.5 %: the reciprocal fit is a straight line, and the method
    // turns back to linear in distance.
    pc = 1.5f;
    call(450.0f);
    call(560.0f);  // linear: 1.5 - 50 * 0.5 / 110
    const float first = 1.5f - 50.0f * 0.5f / 110.0f;
    EXPECT_NEAR(pc, first, 1e-5f);
    call(520.0f);
    const double x1 = 1.0 / 450, x2 = 1.0 / 520, x = 1.0 / 500;
    EXPECT_NEAR(pc, 1.5 + (first - 1.5) * (x - x1) / (x2 - x1), 1e-4);
    EXPECT_EQ(st.pccomp.fit_method, 1);
}

// Tables after some flights: entry i flew costpc(i) over range(i) NM, and
// the newest pc, at position ins, is the one just flown.
void set_tables(CostRun& run, std::initializer_list<std::pair<float, float>> flights, int32_t ins) {
    auto& p = run.st.pccomp;
    int32_t i = 0;
    for (const auto& [c, r] : flights) {
        ++i;
        p.costpc(i) = c;
        p.range(i) = r;
    }
    p.ins = ins;
    p.first_interp_used = 1;
    run.ipc = i;
    run.pc = p.costpc(ins);
}

TEST_F(Iteration, TwoPointsAboveTheRangeAfterTheMove) {
    // 300 NM at 40 %, then 520 NM at 10 % (just flown) and 540 NM at 8 %:
    // the second point above (540 NM, 40 NM off) is with its 20 NM margin
    // closer than the point below (200 NM off), so 520 and 540 NM are
    // fitted, linearly in distance: 8 + (500 - 540) * 2 / (520 - 540) = 12.
    set_tables(*this, {{40.0f, 300.0f}, {10.0f, 0.0f}, {8.0f, 540.0f}}, 2);
    st.pccomp.fit_method = 1;
    call(520.0f);
    EXPECT_NEAR(pc, 12.0f, 1e-4f);
    EXPECT_EQ(ipc, 4);
    EXPECT_EQ(st.pccomp.ins, 2);
    EXPECT_EQ(st.pccomp.fit_method, 2);
    EXPECT_TRUE(log_has(" at 353 in pccomp, ipc,insert,isum= 3 1 5"));
    const float want[] = {300.0f, 520.0f, 520.0f, 540.0f};
    for (int32_t i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(st.pccomp.range(i), want[i - 1]) << i;
}

// From the third call on the run ends only when the flight is strictly
// closer than 5 NM to the range: 5 NM off on either side flies again.
TEST_F(Iteration, FromTheThirdCallOnStrictlyWithinFiveMilesEndsTheRun) {
    for (const float dist : {495.0f, 505.0f}) {
        SCOPED_TRACE(dist);
        CostRun run;
        set_tables(run, {{40.0f, 300.0f}, {10.0f, 0.0f}, {8.0f, 540.0f}}, 2);
        run.st.pccomp.fit_method = 1;
        run.call(dist);
        EXPECT_EQ(run.ipc, 4);
    }
    for (const float dist : {495.01f, 504.99f}) {
        SCOPED_TRACE(dist);
        CostRun run;
        set_tables(run, {{40.0f, 300.0f}, {10.0f, 0.0f}, {8.0f, 540.0f}}, 2);
        testing::expect_stop(exit_orderly, Ending::converged, [&] { run.call(dist); });
    }
}

// Two fitted pcs at most 0.2 apart are fitted linearly in distance even when
// the reciprocal fit is next; 0.21 apart they get the reciprocal fit (a
// straight line in 1/distance below 2 %). The points: 450 NM (pc c1, ahead of
// the range) and 560 NM just flown at 0.03125 % (exact in single precision,
// as is c1 - c2 = 0.2 for c1 = 0.03125 + 0.2).
TEST_F(Iteration, PercentagesWithin02AreFittedLinearly) {
    const float c2 = 0.03125f;
    struct Case {
        float c1;
        bool linear;
    };
    for (const Case c : {Case{c2 + 0.2f, true}, Case{c2 + 0.21f, false}}) {
        SCOPED_TRACE(c.c1);
        ASSERT_EQ(c.linear, c.c1 - c2 <= 0.2f);
        CostRun run;
        set_tables(run, {{c.c1, 450.0f}, {c2, 0.0f}, {0.01f, 900.0f}}, 2);
        run.st.pccomp.fit_method = 2;
        run.call(560.0f);
        const double linear = c.c1 + 50.0 * (c2 - c.c1) / 110.0;
        const double x1 = 1.0 / 450, x2 = 1.0 / 560, x = 1.0 / 500;
        const double reciprocal = c.c1 + (c2 - c.c1) * (x - x1) / (x2 - x1);
        EXPECT_NEAR(run.pc, c.linear ? linear : reciprocal, 1e-6);
        EXPECT_GT(std::fabs(linear - reciprocal), 1e-3) << "the fixture must tell the fits apart";
    }
}

TEST_F(Iteration, AFlightFarAboveTheRangeLeavesThePointsBelowInPlace) {
    // 400 NM at 40 %, 470 NM at 30 % (just flown), 700 NM at 1 %: the second
    // point below (100 NM off, 120 with the margin) is closer than the point
    // above (200 NM off), so the two below give the quadratic's pc.
    set_tables(*this, {{40.0f, 400.0f}, {30.0f, 0.0f}, {1.0f, 700.0f}}, 2);
    st.pccomp.fit_method = 2;
    call(470.0f);
    const double fitted = quadratic_pc(30, 470, 40, 400, 500);
    EXPECT_NEAR(pc, fitted, 1e-3);
    const float first = pc;

    // That pc flies 650 NM: the new point above is still more than 120 NM
    // off, so the same two points below are chosen and give the same pc,
    // flight after flight, until the iteration limit ends the run.
    for (int32_t expected_ipc = 5; expected_ipc <= 10; ++expected_ipc) {
        call(650.0f);
        EXPECT_EQ(pc, first);
        EXPECT_EQ(ipc, expected_ipc);
    }
    EXPECT_FLOAT_EQ(st.pccomp.range(10), 700.0f);
    testing::expect_stop(exit_orderly, Ending::iteration_limit, [&] { call(650.0f); });
    EXPECT_FALSE(report_has("STOPPED"));
}

TEST_F(Iteration, TenEntryTablesAndTheIterationLimit) {
    // Eight flights below 850 NM and one above it; the ninth call inserts at
    // position 9 and moves the flight above to position 10.
    trip = 850.0f;
    auto& p = st.pccomp;
    for (int32_t i = 1; i <= 9; ++i) {
        p.costpc(i) = 40.0f - 4.0f * i;
        p.range(i) = 100.0f * i;
    }
    p.ins = 9;
    p.fit_method = 2;
    p.first_interp_used = 1;
    ipc = 9;
    pc = p.costpc(9);
    call(900.0f);
    EXPECT_EQ(ipc, 10);
    EXPECT_FLOAT_EQ(p.range(10), 900.0f);
    EXPECT_FLOAT_EQ(p.costpc(p.ins), pc);
    // The tenth call ends the run whatever the distance.
    testing::expect_stop(exit_orderly, Ending::iteration_limit, [&] { call(2000.0f); });
    EXPECT_TRUE(report_has("No of iterations =     8"));
}

TEST_F(Iteration, ConvergesOnASmoothFlightModel) {
    // Flights whose length falls with pc: the iteration ends by agreement
    // within 5 NM, well inside the limit.
    struct Model {
        float start_pc;
        std::function<float(float)> dist;
    };
    const Model models[] = {
        {30.0f, [](float p) { return 2000.0f / (1.0f + 0.3f * p); }},
        {20.0f, [](float p) { return 900.0f - 25.0f * p; }},
        {2.0f, [](float p) { return 700.0f - 150.0f * p; }},
    };
    for (const auto& m : models) {
        CostRun run;
        run.pc = m.start_pc;
        float last = 0.0f;
        bool stopped = false;
        for (int32_t n = 0; n < 20 && !stopped; ++n) {
            last = m.dist(run.pc);
            try {
                run.call(last);
            } catch (const OrderlyStop&) {
                stopped = true;
            }
            ASSERT_LE(run.ipc, 10);
        }
        EXPECT_TRUE(stopped);
        EXPECT_LE(std::fabs(last - run.trip), 5.0f) << m.start_pc;
        EXPECT_GE(run.ipc, 3) << m.start_pc;
    }
}

TEST_F(Iteration, EqualDistancesInTheFitStopTheRun) {
    // 480 NM twice below the range, far from 900 NM above it: the two points
    // below are chosen, and they have the same distance.
    call(480.0f);
    call(900.0f);
    testing::expect_stop(exit_no_result, Ending::stopped, [&] { call(480.0f); });
    EXPECT_TRUE(report_has("COST ITERATION STOPPED: TWO FLIGHTS OF THE FIT HAVE THE SAME DISTANCE"));
}

TEST_F(Iteration, DistanceThatIsNotANumberStopsTheRun) {
    call(450.0f);
    testing::expect_stop(exit_no_result, Ending::stopped, [&] { call(std::numeric_limits<float>::quiet_NaN()); });
    EXPECT_TRUE(report_has("COST ITERATION STOPPED: THE DISTANCE FLOWN IS NOT A NUMBER"));
}

// Each end of the iteration names itself, and every call takes the flight
// just assembled into the run's result with the percentage it was flown at.
TEST(IterationEnds, AreNamedAndTheFlightsTaken) {
    const struct {
        const char* what;
        std::vector<float> flights;  // NM, to a 500 NM trip; the last one ends the run
        Ending ending;
    } cases[] = {
        {"first flight longer", {600.0f}, Ending::first_flight_longer},
        {"first flight at the range", {500.0f}, Ending::first_flight_longer},
        {"second flight within 5 NM", {300.0f, 497.0f}, Ending::converged},
        {"final pass after a short second flight", {300.0f, 494.0f, 500.0f}, Ending::final_pass},
        {"third flight within 5 NM", {300.0f, 600.0f, 503.0f}, Ending::converged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CostRun run;
        std::vector<float> pcs;
        for (size_t i = 0; i + 1 < c.flights.size(); ++i) {
            pcs.push_back(run.pc);
            run.call(c.flights[i]);
        }
        pcs.push_back(run.pc);
        EXPECT_EQ(ending_of([&] { run.call(c.flights.back()); }), c.ending);
        const auto& taken = run.st.result.iterations;
        ASSERT_EQ(taken.size(), c.flights.size());
        for (size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(taken[i].distance, c.flights[i]);
            EXPECT_EQ(taken[i].pc, pcs[i]);
        }
        EXPECT_TRUE(run.st.result.trajectory.taken);
        EXPECT_EQ(run.st.result.trajectory.iterations, run.ipc - 2);
    }
}

// A whole iteration against a stand-in for the flight: each pc flown gives
// model(pc) NM, and the final pass fills the range.
struct Flown {
    Ending ending = Ending::unspecified;
    std::string message;       // the stop's message
    float last = 0;            // NM, the last flight
    int32_t ipc = 0;
    std::vector<IterationStep> steps;
    std::vector<float> pcs;
    std::string report, log;
    float long_side_pc = 0, short_side_pc = 0;  // the bracket at the end
    float shortest = 0;        // NM, the shortest flight with a cruise (no cruise asked for)
};

Flown fly(bool bracketed, float trip, float start_pc, float cap, const std::function<float(float)>& model) {
    CostRun run;
    run.trip = trip;
    run.pc = start_pc;
    run.st.pccomp.bracketed = bracketed ? 1 : 0;
    run.st.pccomp.pc_cap = cap;
    Flown f;
    for (int32_t n = 0; n < 100; ++n) {
        f.last = run.more == 0 ? trip : model(run.pc);
        f.pcs.push_back(run.pc);
        try {
            run.call(f.last);
        } catch (const OrderlyStop& stop) {
            f.ending = stop.ending;
            f.message = stop.message;
            break;
        }
        // The iteration asks for the trip without a cruise.
        if (run.code == kFlyWithoutCruise) {
            f.ending = Ending::no_cruise;
            f.pcs.push_back(run.pc);
            break;
        }
    }
    f.shortest = run.st.pccomp.shortest_dist;
    f.ipc = run.ipc;
    for (const IterationResult& it : run.st.result.iterations) f.steps.push_back(it.step);
    f.report = run.h.report.str();
    f.log = run.h.log.str();
    f.long_side_pc = run.st.pccomp.long_side_pc;
    f.short_side_pc = run.st.pccomp.short_side_pc;
    return f;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool has_step(const Flown& f, IterationStep s) { return std::find(f.steps.begin(), f.steps.end(), s) != f.steps.end(); }

// Each safeguard, reached on purpose by a stand-in whose distances are
// chosen for it, with the ending it must give with and without the
// bracketed iteration.
TEST(SafeguardedIteration, EachRuleOnAStandInFlight) {
    // 30 % flies 300 NM, 1 % 680 NM; the plain interpolation then gives
    // 30 - 29 * 200 / 380 = 14.74 %, which the stand-in flies 250 NM: below
    // the 300 NM flight, out of order. The middle of the bracket, 7.87 %,
    // flies 498 NM.
    const auto dip = [](float pc) { return pc >= 25 ? 300.0f : pc >= 10 ? 250.0f : pc >= 5 ? 498.0f : 680.0f; };
    // Distance falling linearly with pc: 550 - 5 pc.
    const auto line = [](float pc) { return 550.0f - 5.0f * pc; };
    // As dip, but the interpolated 14.74 % flies 700 NM: above the 680 NM
    // of 1 %, the top of the table, where the new distance has a neighbour
    // on one side only. The middle of the bracket that flight leaves,
    // (14.74 + 30) / 2 = 22.37 %, flies 498 NM.
    const auto rise = [](float pc) { return pc >= 25 ? 300.0f : pc >= 20 ? 498.0f : pc >= 10 ? 700.0f : 680.0f; };
    // A jump at 10 %: no pc flies the 500 NM trip.
    const auto jump = [](float pc) { return pc < 10.0f ? 600.0f : 400.0f; };
    const struct Case {
        const char* what;
        bool bracketed;
        float trip, start, cap;
        std::function<float(float)> model;
        Ending ending;
        bool met;               // the last flight within 5 NM of the trip
        const char* note;       // the rule's report line, "" for none
        IterationStep step;     // a step the iteration must have taken (fit: any)
        int32_t last_ipc;       // 0: not checked
    } cases[] = {
        {"order broken, fitted iteration", false, 500, 30, 0, dip, Ending::converged, true,
         "THE NEW DISTANCE BREAKS THE ORDER", IterationStep::bisection, 0},
        {"order broken, bracketed", true, 500, 30, 60, dip, Ending::converged, true,
         "THE NEW DISTANCE BREAKS THE ORDER", IterationStep::bisection, 0},
        {"order broken at the top of the table, fitted", false, 500, 30, 0, rise, Ending::converged, true,
         "THE NEW DISTANCE BREAKS THE ORDER", IterationStep::bisection, 4},
        {"order broken at the top of the table, bracketed", true, 500, 30, 60, rise, Ending::converged, true,
         "THE NEW DISTANCE BREAKS THE ORDER", IterationStep::bisection, 4},
        {"first flight too long, fitted", false, 300, 30, 0, line, Ending::first_flight_longer, false, "",
         IterationStep::start, 1},
        // Raised to 60 %: 250 NM; the linear fit then gives 50 %, 300 NM.
        {"first flight too long, raised", true, 300, 30, 80, line, Ending::converged, true,
         "FIRST FLIGHT LONGER THAN THE TRIP, COST PERCENTAGE RAISED", IterationStep::raised, 0},
        // 30 % flies 400 NM: within 5 NM of the trip, and exactly 5 NM over
        // it, the first flight ends the run unraised, the range met.
        {"first flight 2 NM too long, bracketed", true, 398, 30, 80, line, Ending::first_flight_longer, true, "",
         IterationStep::start, 1},
        {"first flight 5 NM too long, bracketed", true, 395, 30, 80, line, Ending::first_flight_longer, true, "",
         IterationStep::start, 1},
        // 6 NM over: raised to 60 %, 250 NM; the linear fit then meets 394 NM.
        {"first flight 6 NM too long, bracketed", true, 394, 30, 80, line, Ending::converged, true,
         "FIRST FLIGHT LONGER THAN THE TRIP, COST PERCENTAGE RAISED", IterationStep::raised, 0},
        // Raised to the 45 % cap: 325 NM, still too long for 100 NM: the
        // trip is to be flown without a cruise.
        {"shorter than any flyable flight", true, 100, 30, 45, line, Ending::no_cruise, false,
         "FIRST FLIGHT LONGER THAN THE TRIP, COST PERCENTAGE RAISED", IterationStep::raised, 1},
        {"a jump, fitted: ten flights", false, 500, 30, 0, jump, Ending::iteration_limit, false, "",
         IterationStep::fit, 10},
        // Halved down to adjacent percentages on either side of 10 %: the
        // distance jumps there, 600 or 400 NM, 100 NM off either way.
        {"a jump, bracketed: ends on the jump", true, 500, 30, 60, jump, Ending::distance_jump, false, "",
         IterationStep::bisection, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Flown f = fly(c.bracketed, c.trip, c.start, c.cap, c.model);
        EXPECT_EQ(f.ending, c.ending);
        EXPECT_EQ(std::fabs(f.last - c.trip) <= 5.0f, c.met) << f.last;
        EXPECT_LE(count_of(f.report, " BRACKETED STEP: "), 1u);
        if (*c.note != '\0') {
            EXPECT_EQ(count_of(f.report, std::string(" BRACKETED STEP: ") + c.note), 1u);
        }
        EXPECT_TRUE(has_step(f, c.step));
        if (c.last_ipc != 0) {
            EXPECT_EQ(f.ipc, c.last_ipc);
        }
    }
}

// The cap of the raised percentage: each weight's lowest-energy cost over
// the cost where its column stops falling, less one, in per cent; the run
// takes the smallest over the weights, the one percentage every weight can
// cruise at. Each column is hand-made so that its cap is a round number.
TEST(SafeguardedIteration, TheFlyableCapIsTheSmallestOverTheWeights) {
    const struct {
        const char* what;
        std::vector<std::vector<float>> columns;  // $/NM by energy, one column per weight, heaviest first
        float cap;
    } cases[] = {
        // 14 / 10 -> 40 %, 12.5 / 10 -> 25 %, 16 / 10 -> 60 %.
        {"smallest in the middle", {{14, 12, 10, 11}, {12.5f, 11, 10, 12}, {16, 10, 13}}, 25},
        {"smallest first", {{12.5f, 10, 11}, {14, 10}, {16, 12, 10}}, 25},
        {"smallest last", {{16, 10}, {14, 12, 10, 11}, {12.5f, 11, 10}}, 25},
        // A column that never falls, and one of a single row, give no cap
        // (as their own, 0 %, they would take it to 0).
        {"weights without a falling column passed over", {{10, 11, 12}, {16, 10}, {9}}, 60},
        {"no weight with a falling column", {{10, 11}, {9}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::Harness h;
        auto& vt = h.s().vtrcru;
        int32_t iw = 0;
        for (const auto& column : c.columns) {
            ++iw;
            vt.wcru(iw) = 200000.0f - 10000.0f * static_cast<float>(iw);
            vt.ncru(iw) = static_cast<int32_t>(column.size());
            for (size_t k = 0; k < column.size(); ++k) vt.lamcru(static_cast<int32_t>(k) + 1, iw) = column[k];
        }
        EXPECT_NEAR(flyable_pc_cap(h.s()), c.cap, 1e-4f);
    }
}

TEST(SafeguardedIteration, BisectionHalvesTheBracketEveryStepDownToTheJump) {
    // Every flight after the bracket is found either narrows it or is a
    // fit inside it; bisection steps halve it. It ends when the bracket
    // holds the jump at 10 % between two adjacent floats.
    const Flown f = fly(true, 500, 30, 60, [](float pc) { return pc < 10.0f ? 600.0f : 400.0f; });
    ASSERT_EQ(f.ending, Ending::distance_jump);
    EXPECT_LT(f.long_side_pc, 10.0f);
    EXPECT_GE(f.short_side_pc, 10.0f);
    EXPECT_EQ(std::nextafter(f.long_side_pc, 100.0f), f.short_side_pc);
    EXPECT_NE(f.message.find("jumps from 600 NM"), std::string::npos) << f.message;
    EXPECT_EQ(count_of(f.report, " BRACKETED STEP: "), 1u);
    // Each bisection's pc is the exact middle of the bracket it was taken in:
    // the pcs flown after a bisection step lie strictly inside (1, 30).
    for (size_t i = 0; i < f.steps.size(); ++i)
        if (f.steps[i] == IterationStep::bisection) {
            EXPECT_TRUE(f.pcs[i] > 1.0f && f.pcs[i] < 30.0f) << i;
        }
}

TEST(SafeguardedIteration, RaisedPastTheCapNamesTheShortestFlight) {
    // 550 - 5 pc: 30 % flies 400 NM, the 45 % cap 325 NM; a 100 NM trip is
    // shorter than both.
    const Flown f = fly(true, 100, 30, 45, [](float pc) { return 550.0f - 5.0f * pc; });
    EXPECT_EQ(f.ending, Ending::no_cruise);
    EXPECT_EQ(f.shortest, 325.0f);
    ASSERT_EQ(f.pcs.size(), 3u);
    EXPECT_EQ(f.pcs[1], 45.0f);  // doubled to 60, held at the cap
    EXPECT_EQ(f.pcs[2], 45.0f);  // the trip without a cruise at the cap
}

TEST(SafeguardedIteration, FittedPercentageRepeatedAtTheBracketsEndIsBisected) {
    // As in AFlightFarAboveTheRangeLeavesThePointsBelowInPlace: the two
    // points below give the same pc after every 650 NM flight. Bracketed,
    // that pc is the bracket's long end after the first 650 NM flight, so
    // the next pc is the middle between it and the 30 % flight below.
    for (const bool bracketed : {false, true}) {
        SCOPED_TRACE(bracketed);
        CostRun run;
        set_tables(run, {{40.0f, 400.0f}, {30.0f, 0.0f}, {1.0f, 700.0f}}, 2);
        auto& p = run.st.pccomp;
        p.fit_method = 2;
        p.bracketed = bracketed ? 1 : 0;
        p.has_bracket = 1;
        p.long_side_pc = 1.0f, p.long_side_dist = 700.0f;
        p.short_side_pc = 40.0f, p.short_side_dist = 400.0f;
        run.call(470.0f);
        const float first = run.pc;
        run.call(650.0f);
        if (bracketed) {
            EXPECT_EQ(run.pc, 0.5f * (first + 30.0f));
            EXPECT_EQ(run.st.result.iterations.size(), 2u);
            EXPECT_TRUE(run.report_has(" BRACKETED STEP: FITTED COST PERCENTAGE OUTSIDE THE BRACKET"));
        } else {
            EXPECT_EQ(run.pc, first);
            EXPECT_FALSE(run.report_has("BRACKETED"));
        }
    }
}

TEST(SafeguardedIteration, NoRuleFiredPrintsWhatTheFittedIterationPrints) {
    const std::function<float(float)> models[] = {
        [](float p) { return 2000.0f / (1.0f + 0.3f * p); },
        [](float p) { return 900.0f - 25.0f * p; },
        [](float p) { return 460.0f + 0.0f * p; },  // short at 1 %: the final pass
    };
    for (const auto& m : models) {
        const Flown plain = fly(false, 500, 30, 0, m);
        const Flown bracketed = fly(true, 500, 30, 60, m);
        EXPECT_EQ(bracketed.report, plain.report);
        EXPECT_EQ(bracketed.log, plain.log);
        EXPECT_EQ(bracketed.ending, plain.ending);
        EXPECT_FALSE(has_step(bracketed, IterationStep::bisection));
    }
}

}  // namespace
}  // namespace quorvel
