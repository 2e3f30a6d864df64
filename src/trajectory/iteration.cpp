#include "trajectory/iteration.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "io/format.h"
#include "io/stop.h"
#include "state/snapshot.h"
#include "trajectory/pccomp.h"

namespace quorvel {

namespace {

// What a flight leaves in the structured result, kept to be put back when
// the flight stops or the iteration starts over.
struct ResultPart {
    std::vector<IterationResult> iterations;
    bool has_trajectory = false;
    TrajectoryResult trajectory;
    std::vector<ProfileRowResult> climb_rows, descent_rows;

    static ResultPart of(const RunResult& r) {
        return {r.iterations, r.has_trajectory, r.trajectory, r.climb_rows, r.descent_rows};
    }
    void restore(RunResult& r) const {
        r.iterations = iterations;
        r.has_trajectory = has_trajectory;
        r.trajectory = trajectory;
        r.climb_rows = climb_rows;
        r.descent_rows = descent_rows;
    }
};

[[noreturn]] void iterate(State& st, bool bracketed, Flights& flights, float pc, float trip_range) {
    auto& p = st.pccomp;
    p.bracketed = bracketed ? 1 : 0;
    if (bracketed) p.pc_cap = flyable_pc_cap(st);
    const float rrange = 1.0f / trip_range;
    int32_t ipc = 1, more = 1, code = 0;
    bool outer = true;
    // Made only by the bracketed iteration: the fitted one would clear a
    // whole snapshot for nothing on every run.
    std::unique_ptr<StateSnapshot> before;
    ResultPart kept;
    for (;;) {
        // The bracketed iteration keeps the state each flight starts from,
        // to go on from there when the flight stops.
        if (bracketed && outer) {
            if (before)
                *before = static_cast<const RunBlocks&>(st);
            else
                before = std::make_unique<StateSnapshot>(static_cast<const RunBlocks&>(st));
            kept = ResultPart::of(st.result);
        }
        float dist = 0.0f;
        try {
            if (outer) flights.outer_pass(st, pc);
            dist = flights.inner_pass(st, pc, more);
        } catch (const OrderlyStop& stop) {
            if (!bracketed || stop.status != exit_no_result || stop.ending != Ending::stopped) throw;
            const PccompPrivate now = st.pccomp;
            restore_snapshot(st, *before);
            st.pccomp = now;
            kept.restore(st.result);
            code = pccomp_not_flyable(st, pc, ipc, more, stop);
            if (code == kFlyWithoutCruise) flights.without_cruise(st, pc);
            outer = true;
            continue;
        }
        pccomp(st, pc, ipc, rrange, trip_range, dist, code, st.io.vpi_flag, more);
        st.units.log.line(Free().a("return from PcComp, returnCode=").i(code));
        if (code == kFlyWithoutCruise) flights.without_cruise(st, pc);
        outer = code != 1;
    }
}

std::string nm_text(float v) {
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 2);
    return std::string(b, r.ptr);
}

}  // namespace

void run_cost_iteration(State& st, IterationChoice choice, Flights& flights, float pc, float trip_range) {
    if (choice != IterationChoice::automatic) {
        st.result.iteration_used = choice;
        iterate(st, choice == IterationChoice::bracketed, flights, pc, trip_range);
    }
    st.result.iteration_used = IterationChoice::fitted;
    const StateSnapshot start = take_snapshot(st);
    const ResultPart kept = ResultPart::of(st.result);
    std::string why;
    try {
        iterate(st, false, flights, pc, trip_range);
    } catch (const OrderlyStop& stop) {
        const RunResult& r = st.result;
        const bool flown = stop.status == exit_orderly && is_flight_status(run_status_of(stop.status, stop.ending));
        if (stop.status == exit_no_result && stop.ending == Ending::stopped) {
            why = "A FLIGHT STOPPED INSIDE THE FITTED ITERATION";
        } else if (flown && r.has_trajectory && !(std::fabs(r.trajectory.total.distance - trip_range) <= range_tolerance_nm)) {
            why = "THE FITTED ITERATION'S FLIGHT COVERS " + nm_text(r.trajectory.total.distance) +
                  " NM, MORE THAN 5 NM OFF THE TRIP";
        } else {
            throw;
        }
    }
    // The bracketed iteration from the same cruise table: the state the
    // fitted iteration started from, its flights left on the report.
    restore_snapshot(st, start);
    kept.restore(st.result);
    st.result.iteration_used = IterationChoice::bracketed;
    st.result.iteration_turn = why;
    st.units.report.blank();
    st.units.report.line(Line().A(" ITERATION AUTO: ").A(why).A("; THE BRACKETED ITERATION FLIES THE TRIP"));
    iterate(st, true, flights, pc, trip_range);
}

}  // namespace quorvel
