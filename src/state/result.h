// The structured result of one run: the values a program reading the run
// needs, filled where they are computed (never read back from the report),
// in plain structs that are empty when a State is made. The writers of
// quorvel.json and quorvel_profile.csv read them; nothing in the run does.
//
// Reals are the single-precision values of the run, exactly as computed.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/reader.h"
#include "io/stop.h"

namespace quorvel {

// Which way the run ended, as a program reading its result tells them apart.
enum class RunStatus : int32_t {
    none = 0,             // the run has not ended (or never opened its report)
    converged,            // the iteration met the range within 5 NM
    final_pass,           // the final pass, whose cruise fills the range
    first_flight_longer,  // the first flight was already at least the range
    iteration_limit,      // the iteration ran out of iterations
    stopped,              // the run stopped on its own without a result
    read_error,           // an input record is missing or unreadable
    output_error,         // an output cannot be created or written
    input_protected,      // the run would have written over one of its inputs
    internal_error,       // a fault of the program
    distance_jump,        // the distance flown jumps across the range between two adjacent percentages
    no_cruise,            // a trip too short for a cruise, flown by a climb and a descent alone
};

// The name of a status as quorvel.json writes it; "" for none.
inline const char* status_name(RunStatus s) {
    switch (s) {
        case RunStatus::none: return "";
        case RunStatus::converged: return "converged";
        case RunStatus::final_pass: return "final_pass";
        case RunStatus::first_flight_longer: return "first_flight_longer";
        case RunStatus::iteration_limit: return "iteration_limit";
        case RunStatus::stopped: return "stopped";
        case RunStatus::read_error: return "read_error";
        case RunStatus::output_error: return "output_error";
        case RunStatus::input_protected: return "input_protected";
        case RunStatus::internal_error: return "internal_error";
        case RunStatus::distance_jump: return "distance_jump";
        case RunStatus::no_cruise: return "no_cruise";
    }
    return "";
}

// The status of a run that ended with exit status `exit_status`, an orderly
// stop of that status having named `ending`. An exit status other than 0
// and 5 names the status by itself; an orderly end of a run that opened its
// report is one of the four results when the iteration named it, and
// otherwise a stop without a result. A run that ends as one of the four but
// misses the trip range exits 5 and keeps the name of its ending.
inline RunStatus run_status_of(int exit_status, Ending ending) {
    switch (exit_status) {
        case exit_no_output: return RunStatus::output_error;
        case exit_read_error: return RunStatus::read_error;
        case exit_fault: return RunStatus::internal_error;
        case exit_file_clash: return RunStatus::input_protected;
        case exit_no_result:
            if (ending == Ending::unspecified || ending == Ending::stopped || ending == Ending::blank_answer)
                return RunStatus::stopped;
            break;
        case exit_orderly: break;
        default: return RunStatus::internal_error;
    }
    switch (ending) {
        case Ending::converged: return RunStatus::converged;
        case Ending::final_pass: return RunStatus::final_pass;
        case Ending::first_flight_longer: return RunStatus::first_flight_longer;
        case Ending::iteration_limit: return RunStatus::iteration_limit;
        case Ending::distance_jump: return RunStatus::distance_jump;
        case Ending::no_cruise: return RunStatus::no_cruise;
        default: return RunStatus::stopped;
    }
}

// Which cost iteration a run flies: the fitted one alone, the bracketed one
// alone, or (automatic) the fitted one and, when its flight misses the trip
// by more than the tolerance or a flight stops inside it, the bracketed one
// from the same cruise table.
enum class IterationChoice : int32_t { fitted = 0, bracketed, automatic };

// The name of a choice as the command line, a mission file and
// quorvel.json write it: fitted, bracketed, auto.
inline const char* iteration_choice_name(IterationChoice c) {
    switch (c) {
        case IterationChoice::fitted: return "fitted";
        case IterationChoice::bracketed: return "bracketed";
        case IterationChoice::automatic: return "auto";
    }
    return "fitted";
}

// The choice of that name; false for any other text.
inline bool iteration_choice_of(std::string_view name, IterationChoice& c) {
    for (IterationChoice k : {IterationChoice::fitted, IterationChoice::bracketed, IterationChoice::automatic}) {
        if (name == iteration_choice_name(k)) {
            c = k;
            return true;
        }
    }
    return false;
}

// The choice options make: `given` (a choice's name) when not empty, else
// the bracketed iteration when `bracketed`, else `otherwise`. False, with
// the message in `why`, for a name that is no choice or one that disagrees
// with `bracketed`.
inline bool iteration_choice_from(std::string_view given, bool bracketed, IterationChoice otherwise,
                                  IterationChoice& c, std::string& why) {
    if (given.empty()) {
        c = bracketed ? IterationChoice::bracketed : otherwise;
        return true;
    }
    if (!iteration_choice_of(given, c)) {
        why = "--iteration " + std::string(given) + ": the cost iteration must be fitted, bracketed or auto";
        return false;
    }
    if (bracketed && c != IterationChoice::bracketed) {
        why = "--bracketed and --iteration " + std::string(given) + " disagree; give one of them";
        return false;
    }
    return true;
}

// Where a read error was found.
struct ReadErrorResult {
    std::string file;         // as the user typed it
    int32_t record = 0;       // 1-based record number
    int32_t first_column = 0; // 0 when the whole record is missing
    int32_t last_column = 0;
    std::string text;         // the text found in those columns
};

// What the run read: options, costs, cruise weights, mission, file names.
struct InputsResult {
    bool has_options = false;  // record 1 of the general input
    int32_t itable = 0, itrace = 0, vpi_flag = 0, wind_flag = 0, fuel_model = 0, iprint = 0, kias250 = 0;
    bool has_costs = false;    // from the general input, or the head of the cruise table file read back
    float fuel_cost = 0;       // $/lb
    float time_cost = 0;       // $/hr
    float temp_dev = 0;        // K
    float heading = 0;         // deg
    // The fuel and time costs exactly as their fields were typed, when the
    // text is a decimal of at most 18 digits (the cost index is formed from
    // these, so that 1850 $/hr at 0.37 $/lb gives 50 exactly).
    bool has_typed_costs = false;
    FieldDecimal fuel_cost_typed, time_cost_typed;
    bool has_weights = false;  // record 3, read only by a run that computes the cruise table
    float max_weight = 0, min_weight = 0, weight_step = 0;  // lb
    bool has_mission = false;  // records 4 and 5
    float takeoff_weight = 0;  // lb
    float range = 0;           // NM
    float h_init = 0, kias_init = 0, h_final = 0, kias_final = 0;  // ft, kt
    std::string general, wind, table, engine;  // the four file names as the user gave them
    // A mission file's run: "output_folder" when its cruise table file is
    // the one in its output folder (written there, or read back from there),
    // "mission_folder" when it is read back from beside the mission file;
    // empty for a run of the files as named.
    std::string table_from;
    bool bracketed = false;    // the run asked for the bracketed cost iteration
    IterationChoice iteration = IterationChoice::fitted;  // the iteration the run asked for
};

// One altitude row of a tabulated weight's cruise table by energy.
struct CruiseRowResult {
    float altitude = 0;     // ft
    float fuel_flow = 0;    // lb/hr
    float cost_per_nm = 0;  // $/NM
    float energy = 0;       // ft
};

// One row of the cruise summary: the optimum cruise of one weight.
struct CruiseWeightResult {
    float weight = 0;       // lb
    float altitude = 0;     // ft
    float mach = 0;
    float ktas = 0;         // kt
    float epr = 0;
    float cost_per_nm = 0;  // $/NM
    float fuel_flow = 0;    // lb/hr
    float energy = 0;       // ft
    std::vector<CruiseRowResult> rows;  // empty for the start-of-cruise row
};

struct CruiseTableResult {
    std::vector<CruiseWeightResult> weights;  // the tabulated weights, heaviest first
    bool has_start = false;
    CruiseWeightResult start_of_cruise;       // the row interpolated at the start-of-cruise weight
};

// One row of a climb or descent profile as the report prints it.
struct ProfileRowResult {
    float energy = 0;           // ft
    float altitude = 0;         // ft
    float mach = 0;
    float kias = 0;             // kt
    float ktas = 0;             // kt
    float edot = 0;             // ft/s
    float path_angle = 0;       // deg
    float time = 0;             // s, from the start of the profile (descent: from the row to the end)
    float distance = 0;         // NM, likewise
    float fuel = 0;             // lb, likewise
    bool idle = false;          // descent at idle: no power setting printed
    float epr = 0;              // power setting, when not idle
    float cost_per_energy = 0;  // $/ft of energy (COST/E)
    float sum_cost_per_energy = 0;  // descent: SUM COST/E, the climb's cost added
    float ground_speed = 0;     // kt, true airspeed plus the along-track wind
    float fuel_flow = 0;        // lb/hr, of the three engines at the row (idle or at its power setting)
};

// One segment line of a trajectory summary.
struct SegmentResult {
    float fuel = 0;         // lb
    float time = 0;         // s
    float distance = 0;     // NM
    float cost = 0;         // $
    float cost_per_nm = 0;  // $/NM, 0 for a segment of no distance
};

// A cruise condition of a trajectory summary (its start or its end).
struct CruisePointResult {
    float weight = 0;        // lb
    float altitude = 0;      // ft
    float energy = 0;        // ft
    float mach = 0;
    float ktas = 0;          // kt
    float kias = 0;          // kt
    float ground_speed = 0;  // kt
    float cost_per_nm = 0;   // $/NM
    float fuel_flow = 0;     // lb/hr, the cruise fuel flow there (the cruise table's, at that weight and cost)
};

// A row and fraction in a profile table, as the assembly interpolated it:
// the value at the join is x(row) + (x(row + 1) - x(row)) * fraction, or
// x(row) itself when the fraction is 0.
struct JoinResult {
    int32_t row = 0;
    float fraction = 0;
};

// One printed trajectory summary with everything it was assembled from.
struct TrajectoryResult {
    SegmentResult climb, cruise, descent, total;
    CruisePointResult cruise_start, cruise_end;
    float landing_weight = 0;       // lb
    float cruise_efficiency = 0;    // lb/NM
    float overall_efficiency = 0;   // lb/NM
    float pc = 0;                   // cost percentage flown, per cent over the optimum cruise cost
    bool taken = false;             // the cost iteration took this flight (printed its cost line)
    int32_t iterations = 0;         // as the cost line prints it, when taken
    int32_t pass = 0;               // assembly pass, 1 or 2
    float takeoff_weight = 0;       // lb
    JoinResult climb_join, descent_join;
    std::vector<ProfileRowResult> climb_rows, descent_rows;  // the profiles this assembly used
};

// How the cost iteration chose the percentage a flight was flown at: the
// starting percentage, the 1 per cent second trial, a fit through earlier
// flights, the final pass (the percentage before it, the cruise filling the
// range), or one of the bracketed rules: the middle of the bracket, or a
// percentage raised because every flight so far was too long.
enum class IterationStep : int32_t { fit = 0, start, second_trial, final_pass, bisection, raised };

// The name of a step as quorvel.json writes it.
inline const char* iteration_step_name(IterationStep s) {
    switch (s) {
        case IterationStep::start: return "start";
        case IterationStep::second_trial: return "second_trial";
        case IterationStep::fit: return "fit";
        case IterationStep::final_pass: return "final_pass";
        case IterationStep::bisection: return "bisection";
        case IterationStep::raised: return "raised";
    }
    return "fit";
}

// One flight the cost iteration took: its cost percentage and totals.
struct IterationResult {
    float pc = 0;        // per cent
    float distance = 0;  // NM
    float fuel = 0;      // lb
    float time = 0;      // s
    float cost = 0;      // $
    IterationStep step = IterationStep::fit;
};

// The refinement a run asks for after its cost iteration: none, the cost
// percentage of the climb and descent, or that and the time cost the flight
// is planned with.
enum class RefineMode : int32_t { off = 0, percentage, wide };

// The name of a mode in quorvel.json: "percentage" or "wide"; "" for off.
inline const char* refine_mode_name(RefineMode m) {
    switch (m) {
        case RefineMode::off: return "";
        case RefineMode::percentage: return "percentage";
        case RefineMode::wide: return "wide";
    }
    return "";
}

// One flight the refinement weighed: the iteration's own, or one it flew.
struct RefineCandidateResult {
    float pc = 0;                  // per cent, the climb and descent's cost percentage
    float planning_time_cost = 0;  // $/hr, the time cost the flight was planned with
    bool iteration = false;        // the cost iteration's own flight
    bool candidate = false;        // it flew to its end and covers the trip
    std::string why_not;           // for one that is no candidate: why
    bool has_totals = false;       // it printed its trajectory summary
    float distance = 0;            // NM
    float fuel = 0;                // lb
    float time = 0;                // s
    float cost = 0;                // $, at the mission's fuel and time costs
};

struct RefinementResult {
    RefineMode mode = RefineMode::off;
    std::string skipped;  // why no flight was weighed (no flight of the trip); empty otherwise
    std::vector<RefineCandidateResult> candidates;  // the iteration's flight first, then in the order flown
    int32_t chosen = -1;        // index in candidates of the flight kept; -1 when skipped
    float gain_usd = 0;         // the iteration's flight's cost less the chosen one's, $
    float gain_pct = 0;         // that, per cent of the iteration's flight's cost
    bool best_on_bound = false; // the search's cheapest flight lay on a bound of its percentages or time costs
    std::string stop;           // why the percentage search stopped (refine_stop_name)
    int32_t flights = 0;        // flights flown by the refinement
    // Flights after which the engine, wind or cruise tables differed from
    // those they started from: counted only under a test's switch
    // (RunRequest::check_fixed_blocks), and never written out.
    int32_t fixed_blocks_changed = 0;
};

// The status names of a run that flew its flight to the end: the four
// endings of the cost iteration.
inline bool is_flight_status(RunStatus s) {
    return s == RunStatus::converged || s == RunStatus::final_pass || s == RunStatus::first_flight_longer ||
           s == RunStatus::iteration_limit || s == RunStatus::distance_jump || s == RunStatus::no_cruise;
}

// A value of the run's inputs that the user almost certainly did not mean,
// or something only the run finds (a cruise weight looked up outside the
// cruise table): what quorvel check warns about, reported by every run.
struct WarningResult {
    std::string code;     // what kind of slip: "time_cost_as_cost_index", "weight_in_kg", ...
    std::string key;      // the input's name as a mission file and quorvel.json's inputs name it
                          // ("takeoff_weight_lb"); empty when the warning is about no one value
    bool has_value = false;
    float value = 0;      // the value as the run reads it
    std::string message;  // the whole warning, where and what, with the likely fix
};

// The statuses of a run that ended without a result of its own: whatever
// flight it printed before it ended is data, never the trip flown.
inline bool is_resultless_status(RunStatus s) {
    return s == RunStatus::stopped || s == RunStatus::read_error || s == RunStatus::output_error ||
           s == RunStatus::input_protected || s == RunStatus::internal_error;
}

// How far the final trajectory may be off the trip range and still meet it,
// NM: the tolerance the cost iteration converges to.
inline constexpr float range_tolerance_nm = 5.0f;

// Where the distance flown jumps across the trip range: the two flights at
// adjacent percentages on either side of it.
struct DistanceJumpResult {
    float long_pc = 0, long_distance = 0;    // the flight too long: per cent, NM
    float short_pc = 0, short_distance = 0;  // the flight too short
};

// A trip flown without a cruise: the energy at which the climb ends and the
// descent begins, and the shortest flight with a cruise that was flown.
struct NoCruiseResult {
    float energy = 0;                 // ft
    float shortest_with_cruise = 0;   // NM
};

struct RunResult {
    RunStatus status = RunStatus::none;
    int32_t exit_status = 0;
    std::string message;  // why a run without a result ended (the report's or the error's text)
    bool has_read_error = false;
    ReadErrorResult read_error;
    std::string unopened_file;  // the input that could not be opened, when that ended the run

    InputsResult inputs;
    // The warnings on the run's inputs (given with the run's request), then
    // those the run itself found, each code and key once.
    std::vector<WarningResult> warnings;
    CruiseTableResult cruise_table;
    std::vector<IterationResult> iterations;
    // The iteration whose flights these are: fitted or bracketed (automatic
    // turns to the bracketed one), and, when it turned, why.
    IterationChoice iteration_used = IterationChoice::fitted;
    std::string iteration_turn;
    bool has_jump = false;
    DistanceJumpResult jump;
    bool has_no_cruise = false;
    NoCruiseResult no_cruise;
    bool has_trajectory = false;
    TrajectoryResult trajectory;  // the last one printed
    RefinementResult refinement;  // mode off: the run asked for none
    // The profiles last flown (the trajectory keeps its own copies).
    std::vector<ProfileRowResult> climb_rows, descent_rows;

    // Adds w unless a warning of the same code and key is there already.
    void warn(WarningResult w) {
        for (const WarningResult& x : warnings)
            if (x.code == w.code && x.key == w.key) return;
        warnings.push_back(std::move(w));
    }

    // The last trajectory's distance less the trip range, NM (single
    // precision, as the run would form it); 0 without a trajectory.
    float range_error() const { return has_trajectory ? trajectory.total.distance - inputs.range : 0.0f; }
    // The run has a result (its status is none of the resultless ones) and
    // its last trajectory meets the trip range within range_tolerance_nm;
    // false without a trajectory. A run that stopped after printing a flight
    // of the whole range has not met it: the stop came before its result.
    bool range_met() const {
        return has_trajectory && !is_resultless_status(status) && std::fabs(range_error()) <= range_tolerance_nm;
    }
};

// The message of a run whose flight misses its trip range:
// "the flight covers D NM, not the trip range of R NM: WHY", the distances
// as the shortest decimals that read back as the run's values.
inline std::string range_missed_message(float distance_nm, float range_nm, std::string_view why) {
    const auto text = [](float v) {
        char b[32];
        const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
        return std::string(b, r.ptr);
    };
    return "the flight covers " + text(distance_nm) + " NM, not the trip range of " + text(range_nm) +
           " NM: " + std::string(why);
}

}  // namespace quorvel
