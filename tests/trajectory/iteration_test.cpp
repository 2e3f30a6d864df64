// The iteration choice and the bracketed iteration's rules, on stand-in
// flights: each percentage flies a distance a model gives, or stops.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "io/stop.h"
#include "tests/support/test_state.h"
#include "trajectory/iteration.h"
#include "trajectory/pccomp.h"

namespace quorvel {
namespace {

// Stand-in flights: model(pc) NM, the final pass the trip itself, a stop
// wherever stops(pc) holds, and a flight without a cruise that meets the
// trip (what it flies is the assembly's to test, not the iteration's).
struct StandIn final : Flights {
    std::function<float(float)> model;
    std::function<bool(float)> stops;
    float trip = 500.0f;
    int32_t flights = 0;

    void outer_pass(State&, float pc) override {
        ++flights;
        if (stops && stops(pc)) throw stopped_without_result({" STAND-IN FLIGHT STOPPED"});
    }
    float inner_pass(State& st, float pc, int32_t more) override {
        const float d = more == 0 ? trip : model(pc);
        st.result.has_trajectory = true;
        st.result.trajectory.total.distance = d;
        st.result.trajectory.pc = pc;
        return d;
    }
    void without_cruise(State& st, float pc) override {
        st.result.has_trajectory = true;
        st.result.trajectory.total.distance = trip;
        st.result.trajectory.pc = pc;
        throw OrderlyStop{exit_orderly, Ending::no_cruise};
    }
};

// A cruise table of one weight whose cost column falls from 16 to 10 $/NM:
// the bracketed iteration raises a percentage at most to 100 (16 / 10 - 1).
void one_weight_table(State& st) {
    st.vtrcru.wcru(1) = 150000.0f;
    st.vtrcru.ncru(1) = 3;
    st.vtrcru.lamcru(1, 1) = 16.0f;
    st.vtrcru.lamcru(2, 1) = 12.0f;
    st.vtrcru.lamcru(3, 1) = 10.0f;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(IterationChoice, TheRulesOnStandInFlights) {
    const auto line = [](float pc) { return 550.0f - 5.0f * pc; };  // 500 NM at 10 %
    const auto steep = [](float pc) { return 700.0f - 10.0f * pc; };  // 500 NM at 20 %
    const auto jump = [](float pc) { return pc < 10.0f ? 600.0f : 400.0f; };
    // 520 NM below 5 %, 505 NM up to 10 %, 490 NM above: 505 NM is not
    // within the fits' strict 5 NM, yet meets the trip by the result's rule.
    const auto near_jump = [](float pc) { return pc < 5.0f ? 520.0f : pc < 10.0f ? 505.0f : 490.0f; };
    const auto smooth = [](float pc) { return 2000.0f / (1.0f + 0.3f * pc); };
    const auto around_ten = [](float pc) { return pc >= 9.5f && pc < 11.0f; };
    const auto below_two = [](float pc) { return pc < 2.0f; };
    const auto A = IterationChoice::automatic, B = IterationChoice::bracketed, F = IterationChoice::fitted;
    const struct Case {
        const char* what;
        IterationChoice choice;
        float trip;
        std::function<float(float)> model;
        std::function<bool(float)> stops;
        bool stopped;            // the run ends on the stand-in's stop
        Ending ending;
        bool met;                // the last flight within 5 NM of the trip
        IterationChoice used;
        const char* line;        // a report line the run prints once ("" none)
    } cases[] = {
        // 30 % flies 400 NM, 1 % 545 NM; the linear fit gives 10 %, which
        // stops: it takes the place of the bracket's higher end, and
        // halving from 1 % reaches 9.4375 %, 502.8 NM.
        {"a stop inside the bracket, bracketed", B, 500, line, around_ten, false, Ending::converged, true, B,
         " COST PERCENTAGE     10.00 NOT FLYABLE"},
        {"the same stop ends the fitted iteration", F, 500, line, around_ten, true, Ending::stopped, false, F, ""},
        // The 1 % trial stops: the long end is that percentage; the middle,
        // 15.5 %, flies 545 NM and becomes the long end, and halving meets
        // 500 NM at 20 % within 5 NM.
        {"the 1 % trial not flyable, the bracket above it", B, 500, steep, below_two, false, Ending::converged,
         true, B, " COST PERCENTAGE      1.00 NOT FLYABLE"},
        // The jump at 10 %: halved to adjacent floats, 600 and 400 NM, the
        // nearer 100 NM off either way (the long one is kept on a tie).
        {"a jump, bracketed", B, 500, jump, nullptr, false, Ending::distance_jump, false, B, " DISTANCE JUMP: "},
        // 505 or 490 NM at 10 %: the nearer, 5 NM long, meets the trip.
        {"a jump within the tolerance", B, 500, near_jump, nullptr, false, Ending::distance_jump, true, B,
         " DISTANCE JUMP: "},
        // 30 % flies 400 NM, raised to 60 %, 250 NM; the cap is 100 %: at
        // 100 % still 50 NM, longer than 40 NM: flown without a cruise.
        {"a trip too short for a cruise", B, 40, line, nullptr, false, Ending::no_cruise, true, B, ""},
        {"too short, fitted: the first flight ends it", F, 40, line, nullptr, false, Ending::first_flight_longer,
         false, F, ""},
        // The fitted iteration meets the trip: auto keeps it, and says nothing.
        {"auto, the fitted iteration meets the trip", A, 500, smooth, nullptr, false, Ending::converged, true, F,
         ""},
        // The fitted iteration ends its ten flights on the jump, 100 NM off.
        {"auto turns on a miss", A, 500, jump, nullptr, false, Ending::distance_jump, false, B,
         " ITERATION AUTO: THE FITTED ITERATION'S FLIGHT COVERS "},
        {"auto turns on a stop", A, 500, line, around_ten, false, Ending::converged, true, B,
         " ITERATION AUTO: A FLIGHT STOPPED INSIDE THE FITTED ITERATION"},
        {"auto turns on a first flight too long", A, 40, line, nullptr, false, Ending::no_cruise, true, B,
         " ITERATION AUTO: THE FITTED ITERATION'S FLIGHT COVERS 400.00 NM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::Harness h;
        State& st = h.s();
        one_weight_table(st);
        st.result.inputs.range = c.trip;
        StandIn flights;
        flights.model = c.model;
        flights.stops = c.stops;
        flights.trip = c.trip;
        Ending ending = Ending::unspecified;
        int32_t status = -1;
        try {
            run_cost_iteration(st, c.choice, flights, 30.0f, c.trip);
        } catch (const OrderlyStop& stop) {
            ending = stop.ending;
            status = stop.status;
        }
        EXPECT_EQ(ending, c.ending);
        EXPECT_EQ(status, c.stopped ? exit_no_result : exit_orderly);
        if (!c.stopped) {
            EXPECT_EQ(st.result.range_met(), c.met) << st.result.trajectory.total.distance;
        }
        EXPECT_EQ(st.result.iteration_used, c.used);
        const std::string report = h.report.str();
        if (*c.line != '\0') {
            EXPECT_EQ(count_of(report, c.line), 1u) << report;
        }
        const bool turned = c.choice == IterationChoice::automatic && c.used == IterationChoice::bracketed;
        EXPECT_EQ(count_of(report, " ITERATION AUTO: "), turned ? 1u : 0u);
        EXPECT_LE(flights.flights, kBracketedIterations + 2 * 10 + 2);
    }
}

}  // namespace
}  // namespace quorvel
