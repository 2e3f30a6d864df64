#include "driver/refine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "io/format.h"
#include "numerics/constants.h"
#include "state/snapshot.h"
#include "trajectory/refine.h"

namespace quorvel {

namespace {

// A flight of the search: what the result lists, and what the run needs to
// become that flight when it is chosen.
struct Flown {
    RefineCandidateResult listed;
    std::unique_ptr<StateSnapshot> after;  // the State as the flight left it
    TrajectoryResult trajectory;
    std::vector<ProfileRowResult> climb_rows, descent_rows;
    std::string report;  // its report lines, when the report keeps text
};

// The cost of a flight at the mission's fuel ($/lb) and time ($/hr) costs,
// formed as the trajectory summary forms its costs.
float priced(float fuel_lb, float time_s, float fuel_cost, float time_cost) {
    return fuel_lb * fuel_cost + time_s * time_cost / kSecPerHour;
}

bool flight_ending(Ending e) {
    return e == Ending::converged || e == Ending::final_pass || e == Ending::first_flight_longer ||
           e == Ending::iteration_limit;
}

// Lines as one text, each with its line end, written on a channel.
void write_lines(OutChannel& out, std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        out.line(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& ch : u)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return u;
}

void print_section(State& st, const RefinementResult& r) {
    auto& rep = st.units.report;
    rep.blank();
    rep.line(" REFINEMENT OF THE FLIGHT: FINAL PASSES WHOSE CLIMB AND DESCENT ARE FLOWN AT OTHER COST PERCENTAGES,");
    rep.line(" EACH PRICED AT THE MISSION'S FUEL AND TIME COSTS");
    rep.blank();
    rep.line(" FLIGHT   COST(%)  PLAN TIME COST($/HR)  DISTANCE(N M)  FUEL USED(#)    TIME(S)     COST($)");
    for (size_t i = 0; i < r.candidates.size(); ++i) {
        const RefineCandidateResult& c = r.candidates[i];
        Line l;
        l.I(7, static_cast<int64_t>(i + 1)).F(10, 3, c.pc).F(22, 2, c.planning_time_cost);
        if (c.has_totals) l.F(15, 2, c.distance).F(14, 2, c.fuel).F(11, 2, c.time).F(12, 2, c.cost);
        if (c.iteration) l.A("  ITERATION");
        if (!c.candidate) l.A("  NOT A CANDIDATE: ").A(upper(c.why_not));
        if (static_cast<int32_t>(i) == r.chosen) l.A("  CHOSEN");
        rep.line(l);
    }
    rep.blank();
    rep.line(Line()
                 .A(" CHOSEN FLIGHT")
                 .I(3, r.chosen + 1)
                 .A(", GAIN")
                 .F(10, 2, r.gain_usd)
                 .A(" $ (")
                 .F(7, 3, r.gain_pct)
                 .A(" %), ")
                 .I(2, r.flights)
                 .A(" FLIGHTS FLOWN, SEARCH STOPPED ON ")
                 .A(upper(r.stop))
                 .A(r.best_on_bound ? ", ITS BEST ON A BOUND" : ""));
}

// The State put back where this run was: its engine data are those the
// memo lent to it is bound to, so that binding is kept.
void restore_within_run(State& st, const StateSnapshot& s) {
    const bool bound = st.memo_engine_bound;
    restore_snapshot(st, s);
    st.memo_engine_bound = bound;
}

}  // namespace

void refine_flight(State& st, RunState& rs, const OrderlyStop& ending) {
    RefinementResult& r = st.result.refinement;
    r.mode = rs.refine;
    if (ending.status != exit_orderly || !flight_ending(ending.ending) || !st.result.has_trajectory) {
        r.skipped = "the run has no flight of the trip";
        return;
    }
    if (std::fabs(st.result.trajectory.total.distance - rs.trip_range) > range_tolerance_nm) {
        r.skipped = "the flight misses the trip range";
        return;
    }
    r.skipped.clear();

    const float fuel_cost = st.cost.fuel_cost;
    const float time_cost = st.cost.time_cost;
    const TrajectoryResult iteration_flight = st.result.trajectory;
    const std::vector<ProfileRowResult> iteration_climb = st.result.climb_rows;
    const std::vector<ProfileRowResult> iteration_descent = st.result.descent_rows;
    const auto base = std::make_unique<StateSnapshot>(take_snapshot(st));

    RefineCandidateResult own;
    own.pc = iteration_flight.pc;
    own.planning_time_cost = time_cost;
    own.iteration = true;
    own.candidate = true;
    own.has_totals = true;
    own.distance = iteration_flight.total.distance;
    own.fuel = iteration_flight.total.fuel;
    own.time = iteration_flight.total.time;
    own.cost = priced(own.fuel, own.time, fuel_cost, time_cost);
    r.candidates.push_back(own);

    // The iteration's final pass is itself a point of the search's curve.
    std::vector<RefinePoint> known;
    if (ending.ending == Ending::final_pass) known.push_back({own.pc, true, own.cost, false});
    const float upper_pc = std::max(1.0f, own.pc);

    std::vector<Flown> flown;
    int32_t best_flown = -1;
    std::string scratch;
    const bool keep_text = st.units.report.text_wanted();
    const auto fly = [&](float pc) -> RefinePoint {
        restore_within_run(st, *base);
        st.result.has_trajectory = false;
        st.units.log.line(Free().a("refinement: final pass at pc=").r(pc));
        scratch.clear();
        st.units.report.divert(keep_text ? &scratch : nullptr);
        Flown f;
        f.listed.pc = pc;
        f.listed.planning_time_cost = time_cost;
        try {
            fly_final_pass(st, pc, rs.trip_range);
        } catch (const OrderlyStop& stop) {
            f.listed.why_not = "stopped: " + stop.message;
        }
        st.units.report.undivert();
        const TrajectoryResult& t = st.result.trajectory;
        if (st.result.has_trajectory) {
            f.listed.has_totals = true;
            f.listed.distance = t.total.distance;
            f.listed.fuel = t.total.fuel;
            f.listed.time = t.total.time;
            f.listed.cost = priced(t.total.fuel, t.total.time, fuel_cost, time_cost);
        }
        if (f.listed.why_not.empty()) {
            if (!std::isfinite(f.listed.cost) || !std::isfinite(t.total.distance))
                f.listed.why_not = "its totals are not finite numbers";
            else if (std::fabs(t.total.distance - rs.trip_range) > range_tolerance_nm)
                f.listed.why_not = "it misses the trip range";
            else if (t.cruise.distance < 0.0f)
                f.listed.why_not = "its climb and descent are longer than the trip";
            else
                f.listed.candidate = true;
        }
        const RefinePoint p{pc, f.listed.candidate, f.listed.cost, true};
        if (f.listed.candidate &&
            (best_flown < 0 || f.listed.cost < flown[static_cast<size_t>(best_flown)].listed.cost)) {
            // Only the cheapest so far keeps what it needs to be chosen.
            if (best_flown >= 0) {
                Flown& old = flown[static_cast<size_t>(best_flown)];
                old.after.reset();
                old.report.clear();
                old.climb_rows.clear();
                old.descent_rows.clear();
                old.trajectory = {};
            }
            f.after = std::make_unique<StateSnapshot>(take_snapshot(st));
            f.trajectory = t;
            f.climb_rows = st.result.climb_rows;
            f.descent_rows = st.result.descent_rows;
            f.report.swap(scratch);
            best_flown = static_cast<int32_t>(flown.size());
        }
        flown.push_back(std::move(f));
        return p;
    };
    const RefineSearch search = search_percentage(upper_pc, known, fly);

    for (const Flown& f : flown) r.candidates.push_back(f.listed);
    r.flights = static_cast<int32_t>(flown.size());
    r.stop = refine_stop_name(search.stop);
    r.best_on_bound = search.best_on_bound;
    r.chosen = 0;
    if (best_flown >= 0 && flown[static_cast<size_t>(best_flown)].listed.cost < own.cost) r.chosen = best_flown + 1;
    r.gain_usd = own.cost - r.candidates[static_cast<size_t>(r.chosen)].cost;
    r.gain_pct = own.cost != 0.0f ? 100.0f * r.gain_usd / own.cost : 0.0f;

    if (r.chosen == 0) {
        restore_within_run(st, *base);
        st.result.trajectory = iteration_flight;
        st.result.climb_rows = iteration_climb;
        st.result.descent_rows = iteration_descent;
    } else {
        Flown& f = flown[static_cast<size_t>(best_flown)];
        restore_within_run(st, *f.after);
        st.result.trajectory = std::move(f.trajectory);
        st.result.trajectory.taken = iteration_flight.taken;
        st.result.trajectory.iterations = iteration_flight.iterations;
        st.result.climb_rows = std::move(f.climb_rows);
        st.result.descent_rows = std::move(f.descent_rows);
    }
    st.result.has_trajectory = true;

    print_section(st, r);
    if (r.chosen != 0) {
        Flown& f = flown[static_cast<size_t>(best_flown)];
        st.units.report.blank();
        st.units.report.line(" THE CHOSEN FLIGHT:");
        write_lines(st.units.report, f.report);
    }
}

}  // namespace quorvel
