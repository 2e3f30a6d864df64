#include "driver/refine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "io/format.h"
#include "numerics/constants.h"
#include "state/snapshot.h"
#include "trajectory/refine.h"
#include "trajectory/write1.h"

namespace quorvel {

namespace {

// A flight of the search: what the result lists, and what the run needs to
// become that flight when it is chosen.
struct Flown {
    RefineCandidateResult listed;
    TrajectoryResult trajectory;
    std::vector<ProfileRowResult> climb_rows, descent_rows;
    std::string report;  // its report lines, when the report keeps text
};

// The cost of a flight at the mission's fuel ($/lb) and time ($/hr) costs,
// formed as the trajectory summary forms its costs.
float priced(float fuel_lb, float time_s, float fuel_cost, float time_cost) {
    return fuel_lb * fuel_cost + time_s * time_cost / kSecPerHour;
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
                 .I(4, r.flights)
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

// A flight planned at another time cost: the refined run of the general
// input with that time cost, and what the run needs to become it.
struct Planned {
    TrajectoryResult trajectory;
    std::vector<ProfileRowResult> climb_rows, descent_rows;
    std::string report;  // its chosen flight's printout, when the report keeps text
};

// The planning grids, $/hr: the coarse one, and the fine one's step and
// reach on each side of the best.
constexpr float kPlanMax = 8000.0f;
constexpr float kPlanCoarse = 500.0f;
constexpr float kPlanFine = 50.0f;
constexpr float kPlanReach = 450.0f;

// The general input's text with `time_cost` ($/hr) in its field (record 2,
// columns 11 to 20), written with its decimal point and right-justified as a
// user would type it; empty when the text has no record 2.
std::string with_time_cost(const std::string& text, float time_cost) {
    const size_t r2 = text.find('\n');
    if (r2 == std::string::npos) return {};
    const size_t end = text.find('\n', r2 + 1);
    std::string line = text.substr(r2 + 1, end == std::string::npos ? std::string::npos : end - r2 - 1);
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.pop_back();
    if (line.size() < 20) line.resize(20, ' ');
    char field[32];
    std::snprintf(field, sizeof field, "%9.0f.", static_cast<double>(time_cost));
    line.replace(10, 10, field);
    if (cr) line.push_back('\r');
    return text.substr(0, r2 + 1) + line + (end == std::string::npos ? std::string() : text.substr(end));
}

// The first n lines of a text, each with its line end.
std::string first_lines(const std::string& text, int32_t n) {
    size_t at = 0;
    for (int32_t i = 0; i < n && at != std::string::npos; ++i) {
        at = text.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? text : text.substr(0, at);
}

// What a planning run's report gives of its flight: after " THE CHOSEN
// FLIGHT:" when its refinement kept a flight of its search, else its last
// flight's printout, from the heading of its last climb to its last cost line.
std::string flight_printout(const std::string& report) {
    const std::string chosen = "\n THE CHOSEN FLIGHT:\n";
    const size_t c = report.rfind(chosen);
    if (c != std::string::npos) return report.substr(c + chosen.size());
    const size_t cost = report.rfind("\ncost (% over lambda)");
    if (cost == std::string::npos) return {};
    const size_t climb = report.rfind("\nAIRCRAFT TAKE OFF WT", cost);
    if (climb == std::string::npos) return {};
    return report.substr(climb + 1, cost - climb);
}

}  // namespace

std::shared_ptr<const CruiseSeed> PlanningSeeds::get(
    const std::string& key, const std::function<std::shared_ptr<const CruiseSeed>()>& make) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = seeds_.find(key);
        if (it != seeds_.end()) return it->second;
    }
    // Made outside the lock: two runs may make the same seed, the first kept.
    std::shared_ptr<const CruiseSeed> seed = make();
    std::lock_guard<std::mutex> lock(mutex_);
    return seeds_.emplace(key, std::move(seed)).first->second;
}

void refine_flight(State& st, RunState& rs, const RunRequest& req, const OrderlyStop& ending) {
    RefinementResult& r = st.result.refinement;
    r.mode = rs.refine;
    // Any orderly end of the iteration with a flight: the endings are the
    // iteration's to name, the flight is what counts.
    if (ending.status != exit_orderly || !st.result.has_trajectory) {
        r.skipped = "the run has no flight of the trip";
        return;
    }
    if (std::fabs(st.result.trajectory.total.distance - rs.trip_range) > range_tolerance_nm) {
        r.skipped = "the flight misses the trip range";
        return;
    }
    // A trip flown by a climb and a descent alone has no cruise that a final
    // pass could stretch to fill it.
    if (!(st.result.trajectory.cruise.distance > 0.0f)) {
        r.skipped = "the flight has no cruise to fill the trip with";
        return;
    }
    r.skipped.clear();

    const float fuel_cost = st.cost.fuel_cost;
    const float time_cost = st.cost.time_cost;
    const TrajectoryResult iteration_flight = st.result.trajectory;
    const std::vector<ProfileRowResult> iteration_climb = st.result.climb_rows;
    const std::vector<ProfileRowResult> iteration_descent = st.result.descent_rows;
    const auto base = std::make_unique<StateSnapshot>(static_cast<const RunBlocks&>(st));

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
    // The working blocks (state/snapshot.h) as the cheapest flight so far
    // left them: a flight changes no other block, so these and the start's
    // others make the State it left.
    std::unique_ptr<StateSnapshot> best_after;
    std::string scratch;
    const bool keep_text = st.units.report.text_wanted();
    // Each flight starts where the iteration's first did: what a flight
    // leaves behind (working values of the minimisers and the trim) then
    // cannot tell one flight from another, and the cases of a sweep that
    // differ only in their range fly the same climbs.
    const StateSnapshot& start = rs.iteration_start ? *rs.iteration_start : *base;
    const auto fly = [&](float pc) -> RefinePoint {
        // A flight changes none of the engine, wind and cruise tables, so
        // only the working blocks need to go back (a fifth of the copy).
        if (req.whole_restores)
            restore_within_run(st, start);
        else
            restore_working_blocks(st, start);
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
        if (req.check_fixed_blocks && !same_fixed_blocks(st, start)) ++r.fixed_blocks_changed;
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
                old.report.clear();
                old.climb_rows.clear();
                old.descent_rows.clear();
                old.trajectory = {};
            }
            if (!best_after) best_after = std::make_unique<StateSnapshot>();
            if (req.whole_restores)
                *best_after = take_snapshot(st);
            else
                restore_working_blocks(*best_after, st);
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

    // The flights planned at other time costs. Each is the refined run of
    // the general input with that time cost: its table computed once (here,
    // or shared through req.planning_seeds), its flights its own.
    Planned planned_best;
    int32_t planned_chosen = -1;
    if (rs.refine == RefineMode::wide && rs.itable == 0) {
        std::string general;
        if (req.general_text != nullptr) {
            general = *req.general_text;
        } else {
            std::ifstream in(rs.general.name, std::ios::binary);
            general.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        PlanningSeeds own_seeds;
        PlanningSeeds& seeds = req.planning_seeds != nullptr ? *req.planning_seeds : own_seeds;
        const auto plan_at = [&](float plan_tc) {
            const std::string text = with_time_cost(general, plan_tc);
            if (text.empty()) return;
            RefineCandidateResult c;
            c.planning_time_cost = plan_tc;
            SeedInputs in;
            in.general_name = rs.general.name;
            in.general_text = text;
            in.wind = rs.wind.name;
            in.engine = rs.engine.name;
            in.wind_text = req.wind_text;
            in.engine_text = req.engine_text;
            in.keep_text = keep_text;
            in.trim_memo = req.trim_memo;
            const std::string key = std::to_string(keep_text) + '\n' + rs.wind.name + '\n' + rs.engine.name + '\n' +
                                    first_lines(text, 3);
            const std::shared_ptr<const CruiseSeed> seed = seeds.get(key, [&]() -> std::shared_ptr<const CruiseSeed> {
                auto made = std::make_shared<CruiseSeed>();
                std::string message;
                if (capture_cruise_seed(in, *made, message) != exit_orderly) return nullptr;
                return made;
            });
            RunRequest sub;
            sub.given = true;
            sub.general = rs.general.name;
            sub.general_text = &text;
            sub.wind = rs.wind.name;
            sub.engine = rs.engine.name;
            sub.wind_text = req.wind_text;
            sub.engine_text = req.engine_text;
            sub.no_table_file = true;
            sub.seed = seed.get();
            sub.iteration = rs.iteration;
            sub.refine = RefineMode::percentage;
            sub.memo = req.memo;
            sub.trim_memo = req.trim_memo;
            sub.discard_outputs = true;
            std::ostringstream report, errors;
            sub.report_stream = keep_text ? &report : nullptr;
            sub.error_out = &errors;
            auto pst = std::make_unique<State>();
            std::istringstream no_console;
            std::ostringstream console;
            const int status = run_program(*pst, sub, no_console, console);
            const RunResult& res = pst->result;
            r.flights += static_cast<int32_t>(res.iterations.size()) + res.refinement.flights;
            if (res.has_trajectory) {
                c.pc = res.trajectory.pc;
                c.has_totals = true;
                c.distance = res.trajectory.total.distance;
                c.fuel = res.trajectory.total.fuel;
                c.time = res.trajectory.total.time;
                c.cost = priced(c.fuel, c.time, fuel_cost, time_cost);
            }
            if (status != exit_orderly || !res.has_trajectory) c.why_not = "no flight of the trip: " + res.message;
            else if (!std::isfinite(c.cost)) c.why_not = "its totals are not finite numbers";
            else if (!res.range_met()) c.why_not = "it misses the trip range";
            else c.candidate = true;
            r.candidates.push_back(c);
            const RefineCandidateResult& now = r.candidates[static_cast<size_t>(r.chosen)];
            if (c.candidate && c.cost < now.cost) {
                r.chosen = static_cast<int32_t>(r.candidates.size()) - 1;
                planned_chosen = r.chosen;
                planned_best.trajectory = res.trajectory;
                planned_best.climb_rows = res.trajectory.climb_rows;
                planned_best.descent_rows = res.trajectory.descent_rows;
                planned_best.report = flight_printout(report.str());
            }
        };
        const auto planned = [&](float plan_tc) {
            if (plan_tc == time_cost) return true;
            return std::any_of(r.candidates.begin(), r.candidates.end(), [&](const RefineCandidateResult& c) {
                return !c.iteration && c.planning_time_cost == plan_tc && c.planning_time_cost != time_cost;
            });
        };
        for (float t = 0.0f; t <= kPlanMax; t += kPlanCoarse)
            if (!planned(t)) plan_at(t);
        const float centre = r.candidates[static_cast<size_t>(r.chosen)].planning_time_cost;
        const float from = std::max(0.0f, kPlanFine * std::round((centre - kPlanReach) / kPlanFine));
        for (float t = from; t <= std::min(kPlanMax, centre + kPlanReach); t += kPlanFine)
            if (!planned(t)) plan_at(t);
        if (planned_chosen >= 0 && planned_chosen == r.chosen) {
            const float t = r.candidates[static_cast<size_t>(r.chosen)].planning_time_cost;
            r.best_on_bound = r.best_on_bound || t <= 0.0f || t >= kPlanMax;
        }
    }

    r.gain_usd = own.cost - r.candidates[static_cast<size_t>(r.chosen)].cost;
    r.gain_pct = own.cost != 0.0f ? 100.0f * r.gain_usd / own.cost : 0.0f;

    const bool from_search = r.chosen > 0 && r.chosen <= static_cast<int32_t>(flown.size());
    if (r.chosen == 0 || planned_chosen == r.chosen) {
        restore_within_run(st, *base);
        st.result.trajectory = iteration_flight;
        st.result.climb_rows = iteration_climb;
        st.result.descent_rows = iteration_descent;
    }
    if (planned_chosen == r.chosen && r.chosen > 0) {
        // The State stays the iteration's (its cruise table is the
        // mission's); the result is the planned flight.
        st.result.trajectory = std::move(planned_best.trajectory);
        st.result.climb_rows = std::move(planned_best.climb_rows);
        st.result.descent_rows = std::move(planned_best.descent_rows);
    } else if (from_search) {
        Flown& f = flown[static_cast<size_t>(best_flown)];
        if (req.whole_restores)
            restore_within_run(st, *best_after);
        else
            restore_working_blocks(st, *best_after);
        st.result.trajectory = std::move(f.trajectory);
        st.result.climb_rows = std::move(f.climb_rows);
        st.result.descent_rows = std::move(f.descent_rows);
    }
    st.result.trajectory.taken = iteration_flight.taken;
    st.result.trajectory.iterations = iteration_flight.iterations;
    st.result.has_trajectory = true;

    print_section(st, r);
    if (r.chosen != 0) {
        st.units.report.blank();
        st.units.report.line(" THE CHOSEN FLIGHT:");
        write_lines(st.units.report,
                    from_search ? flown[static_cast<size_t>(best_flown)].report : planned_best.report);
    }
    if (r.chosen != 0 && !from_search) {
        // A flight planned at another time cost printed its costs at that
        // time cost: its segments again, at the mission's.
        auto& rep = st.units.report;
        rep.blank();
        rep.line(" THE CHOSEN FLIGHT AT THE MISSION'S FUEL AND TIME COSTS:");
        rep.blank();
        rep.line(Line().X(10).A("FUEL USED(#)    DISTANCE(N M),HR:MIN:SEC,  COST($), $/NM"));
        TrajectoryResult& t = st.result.trajectory;
        t.climb = write1(st, t.climb.fuel, t.climb.time, t.climb.distance, "CLIMB   ");
        t.descent = write1(st, t.descent.fuel, t.descent.time, t.descent.distance, "DESCEND ");
        t.cruise = write1(st, t.cruise.fuel, t.cruise.time, t.cruise.distance, "CRUISE  ");
        t.total = write1(st, t.total.fuel, t.total.time, t.total.distance, "TOTAL   ");
    }
}

}  // namespace quorvel
