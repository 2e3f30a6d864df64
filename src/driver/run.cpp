// The run's sequence: engine data and the cruise table, the cost iteration,
// and run_program, where every end of a run is told apart and its outputs
// are closed.
#include "driver/run.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cruise/cruise_point.h"
#include "cruise/crutbl.h"
#include "cruise/cruzop.h"
#include "driver/cruise_seed.h"
#include "driver/refine.h"
#include "driver/startup.h"
#include "engine/engine_data.h"
#include "io/channel.h"
#include "io/format.h"
#include "io/reader.h"
#include "io/stop.h"
#include "numerics/paging.h"
#include "state/memo.h"
#include "trajectory/iteration.h"
#include "trajectory/pccomp.h"
#include "trajectory/updown.h"
#include "trajectory/voptrj.h"

namespace quorvel {

namespace {

// Largest starting percentage, and the row of each cruise table that sets it.
constexpr float pc_start_max = 50.0f;
constexpr int32_t pc_start_row = 10;

// Optimum cruise cost per distance of tabulated weight iw, $/NM, from the
// weight summary (whose rows may include the inserted start-of-cruise row);
// false when no summary row holds that weight.
bool optimum_cost_of_weight(const State& st, int32_t iw, float& cost) {
    const int32_t rows = st.io.nwt < 11 ? st.io.nwt : 11;
    for (int32_t r = 1; r <= rows; ++r) {
        if (st.io.cwt(r) == st.vtrcru.wcru(iw)) {
            cost = st.io.cstnm(r);
            return true;
        }
    }
    return false;
}

// What a run that ended without a message of its own says in its result.
std::string ending_message(RunStatus s) {
    switch (s) {
        case RunStatus::converged: return "the flight meets the trip range within 5 NM";
        case RunStatus::final_pass: return "the final pass fills the trip range with cruise";
        case RunStatus::first_flight_longer: return "the first flight is already at least the trip range";
        case RunStatus::iteration_limit: return "the cost iteration reached its limit of iterations";
        case RunStatus::stopped: return "the run stopped without a result; the report says why";
        case RunStatus::no_cruise: return "the trip is flown without a cruise";
        default: return "";
    }
}

}  // namespace

namespace {

// The engine data read, or taken as another seed's run read them (the same
// text, the same print code, a report and log that keep only their count of
// lines): the tables, the caches emptied as a reading empties them and the
// lines counted.
void read_engine_data(State& st, RunState& rs) {
    SharedEngineData* const shared = rs.engine_data;
    const bool counts = shared != nullptr && st.units.report.counts_only() && st.units.log.counts_only();
    if (counts) {
        std::lock_guard<std::mutex> lock(shared->m);
        if (shared->read && shared->read->iprint == rs.iprint) {
            const EngineDataRead& d = *shared->read;
            st.boeing = d.boeing;
            st.engepr_cache.clear();
            st.memo_engine_bound = false;
            st.table_hints.reset();
            st.units.report.count_lines(d.report_lines);
            st.units.log.count_lines(d.log_lines);
            return;
        }
    }
    const int64_t report_from = st.units.report.lines_written();
    const int64_t log_from = st.units.log.lines_written();
    engine::cpmep1(st, rs.iprint);
    if (counts) {
        std::lock_guard<std::mutex> lock(shared->m);
        if (!shared->read)
            shared->read = EngineDataRead{rs.iprint, st.boeing, st.units.report.lines_written() - report_from,
                                          st.units.log.lines_written() - log_from};
    }
}

}  // namespace

void engine_and_optimiser(State& st, RunState& rs) {
    read_engine_data(st, rs);
    st.units.log.line(Free().a("back from cpmep1"));

    st.units.report.line(st.io.vpi_flag == 0 ? " OPTIMIZING OVER V ONLY" : " OPTIMIZING OVER BOTH V AND PI");
    if (st.dragmn.fuel_model == 1) st.units.report.line("FUEL FLOW RATE FROM PRATT WHITNEY CURVES");
    if (st.dragmn.fuel_model == 2) st.units.report.line("FUEL FLOW RATE FROM BOEING TABULATED DATA TABLE CT NO 27273A");

    if (rs.itable == 0) cruzop(st);
}

void engine_and_cruise(State& st, RunState& rs, const CruiseSeed* seed) {
    if (seed != nullptr)
        restore_cruise_seed(st, rs, *seed);
    else
        engine_and_optimiser(st, rs);
    // The optimiser has written every line of the cruise table file.
    rs.table_whole = true;
    st.units.log.line(Free().a("back from cruzop"));

    crutbl(st, rs.itable, rs.cruise_energy, rs.cruise_alt, st.vtrcru.wt_cruise0, rs.cruise_mach, st.energy.lambda,
           rs.trip_range, st.iii.itrace, st.crurng.e_cruise, rs.e_top);
    st.units.log.line(Free().a("back from crutbl"));
}

// Each tabulated weight's percentage is taken over that weight's own optimum
// cruise cost, found by weight in the summary: the summary row of the same
// index may be the inserted start-of-cruise row, which would compare the
// start row's cost with another weight's optimum.
float starting_percentage(State& st) {
    const int32_t nw = tabulated_weights(st);
    float pc = pc_start_max;
    bool any = false;
    for (int32_t iw : {st.crurng.iwt, st.crurng.iwt + 1}) {
        float optimum = 0.0f;
        if (iw < 1 || iw > nw) {
            st.units.report.line(Free().a("Cruise weight").i(iw).a("is not tabulated: it is left out of the starting cost percentage"));
            continue;
        }
        if (st.vtrcru.ncru(iw) < pc_start_row) {
            st.units.report.line(Free()
                                     .a("Cruise table of weight")
                                     .r(st.vtrcru.wcru(iw))
                                     .a("has")
                                     .i(st.vtrcru.ncru(iw))
                                     .a("rows, fewer than 10: it is left out of the starting cost percentage"));
            continue;
        }
        if (!optimum_cost_of_weight(st, iw, optimum) || optimum == 0.0f) {
            st.units.report.line(Free()
                                     .a("Optimum cruise cost of weight")
                                     .r(st.vtrcru.wcru(iw))
                                     .a("is not known: it is left out of the starting cost percentage"));
            continue;
        }
        const float p = 100.0f * (st.vtrcru.lamcru(pc_start_row, iw) / optimum - 1.0f);
        if (!std::isfinite(p)) {
            st.units.report.line(Free()
                                     .a("Cost percentage of weight")
                                     .r(st.vtrcru.wcru(iw))
                                     .a("is not a finite number: it is left out of the starting cost percentage"));
            continue;
        }
        any = true;
        if (p < pc) pc = p;
    }
    if (!any)
        st.units.report.line(Free().a("Starting cost percentage set to").r(pc_start_max));
    return pc;
}

namespace {

// The run's own flights: climb, descent and assembly on the run's state.
class RunFlights final : public Flights {
public:
    explicit RunFlights(RunState& rs) : rs_(rs) {}

    void outer_pass(State& st, float pc) override { fly_outer_pass(st, pc, false); }

    float inner_pass(State& st, float pc, int32_t more) override {
        voptrj(st, rs_.w_land, rs_.dist_tot, pc, more, rs_.trip_range, st.io.vpi_flag, rs_.e_top, 1);
        updown(st, rs_.e_top, 1, st.vtrcru.wt_takeoff, rs_.w_land, st.crurng.e_cruise, st.vtrcru.wt_cruise0);
        voptrj(st, rs_.w_land, rs_.dist_tot, pc, more, rs_.trip_range, st.io.vpi_flag, rs_.e_top, 2);
        return rs_.dist_tot;
    }

    void without_cruise(State& st, float pc) override {
        const float shortest = st.pccomp.shortest_dist;
        fly_outer_pass(st, pc, true);
        fly_without_cruise(st, pc, rs_.trip_range, rs_.e_top, rs_.w_land, rs_.dist_tot, shortest);
    }

private:
    // The outer pass. to_the_optimum: the climb and descent profiles reach
    // up to the top energy of the optimum cruise (percentage 0) rather than
    // of the cruise at pc, so that a trip without a cruise can climb as high
    // as it needs; the cost parameter is pc's all the same.
    void fly_outer_pass(State& st, float pc, bool to_the_optimum) {
        const float w0 = st.vtrcru.wt_takeoff;
        const float climb_fuel = fulest(st, st.io.vpi_flag, st.io.e_init, st.cost.fuel_cost,
                                        st.cost.time_cost, pc, st.crurng.e_cruise, rs_.e_top);
        st.vtrcru.wt_cruise0 = w0 - climb_fuel;
        if (to_the_optimum) {
            float e = 0.0f, top = 0.0f, gs = 0.0f, v = 0.0f;
            wlefhv(st, 1, e, top, 0.0f, gs, v);
            rs_.e_top = std::max(rs_.e_top, top);
            wlefhv(st, 1, e, top, pc, gs, v);
        }

        st.climb.phase = 1;
        st.units.log.line(Free().a("calling updown 1"));
        updown(st, rs_.e_top, 1, st.vtrcru.wt_takeoff, rs_.w_land, st.crurng.e_cruise, st.vtrcru.wt_cruise0);

        st.climb.phase = 2;
        watest(st, st.crurng.e_cruise, rs_.w_land, pc, st.io.vpi_flag);
        if (st.pccomp.bracketed != 0) keep_estimate_in_the_table(st);
        updown(st, rs_.e_top, 0, st.vtrcru.wt_takeoff, rs_.w_land, st.crurng.e_cruise, st.vtrcru.wt_cruise0);
    }

    // The landing-weight estimate's cruise distance is a polynomial in the
    // percentage that grows without bound at the raised percentages of the
    // bracketed iteration; an estimate below the lightest tabulated cruise
    // weight (or at or below zero) gives way to the last flight's landing
    // weight, with a line on the report.
    void keep_estimate_in_the_table(State& st) {
        const int32_t nw = tabulated_weights(st);
        const float lightest = nw >= 1 ? st.vtrcru.wcru(nw) : 0.0f;
        const TrajectoryResult& last = st.result.trajectory;
        if (!st.result.has_trajectory || (rs_.w_land > 0.0f && rs_.w_land >= lightest)) return;
        st.units.report.line(Line()
                                 .A(" LANDING WEIGHT ESTIMATE")
                                 .F(10, 0, rs_.w_land)
                                 .A(" LB BELOW THE CRUISE WEIGHTS: THE LAST FLIGHT'S")
                                 .F(10, 0, last.landing_weight)
                                 .A(" LB TAKEN"));
        rs_.w_land = last.landing_weight;
    }

    RunState& rs_;
};

}  // namespace

void cost_iteration(State& st, RunState& rs) {
    st.epsiln.tol_fine = 0.162f * st.energy.lambda;
    st.epsiln.tol_coarse = 2.0f * st.epsiln.tol_fine;
    extra::page();
    st.vtrcru.wt_takeoff = st.cost.weight;
    const float pc = starting_percentage(st);
    st.units.log.line(Free().a("starting the 190 loop in main"));
    if (rs.refine != RefineMode::off) rs.iteration_start = std::make_shared<StateSnapshot>(static_cast<const RunBlocks&>(st));
    RunFlights flights(rs);
    run_cost_iteration(st, rs.iteration, flights, pc, rs.trip_range);
}

int run_program(std::istream& console_in, std::ostream& console_out) {
    auto st = new_state();
    return run_program(*st, console_in, console_out);
}

int run_program(State& st, std::istream& console_in, std::ostream& console_out) {
    return run_program(st, RunRequest{}, console_in, console_out);
}

int run_program(State& state, const RunRequest& req, std::istream& console_in, std::ostream& console_out) {
    State* st = &state;
    RunState rs;
    std::ostream& errors = req.error_out != nullptr ? *req.error_out : std::cerr;
    rs.result_files = static_cast<bool>(req.on_end);
    rs.given = req.given;
    rs.iteration = req.bracketed && req.iteration == IterationChoice::fitted ? IterationChoice::bracketed : req.iteration;
    rs.refine = req.refine;
    st->memo = req.memo;
    st->trim_memo = req.trim_memo;
    st->profiles = req.profiles;
    if (st->memo != nullptr) st->memo->rewind();
    if (st->trim_memo != nullptr && st->trim_memo != st->memo) st->trim_memo->rewind();
    st->result.inputs.iteration = rs.iteration;
    st->result.inputs.bracketed = rs.iteration == IterationChoice::bracketed;
    st->result.iteration_used = rs.iteration == IterationChoice::bracketed ? IterationChoice::bracketed : IterationChoice::fitted;
    st->result.refinement.mode = req.refine;
    if (req.refine != RefineMode::off) st->result.refinement.skipped = "the run has no flight of the trip";
    st->result.warnings = req.warnings;
    st->units.console.attach(console_out);
    int status = exit_orderly;
    Ending ending = Ending::unspecified;
    RunResult& result = st->result;
    std::string message;  // for standard error, after the outputs are closed
    bool hint_auto = false;  // a fitted flight that misses: say that auto may fly it
    try {
        start_up(*st, rs, req, console_in);
        result.inputs.general = rs.general.name;
        result.inputs.wind = rs.wind.name;
        result.inputs.table = rs.table.name;
        result.inputs.engine = rs.engine.name;
        result.inputs.table_from = req.table_from;
        if (!req.log_note.empty()) st->units.log.line(req.log_note);
        read_options(*st, rs);
        engine_and_cruise(*st, rs, req.seed);
        try {
            cost_iteration(*st, rs);
        } catch (const OrderlyStop& stop) {
            if (rs.refine != RefineMode::off) refine_flight(*st, rs, req, stop);
            throw;
        }
    } catch (const OrderlyStop& stop) {
        status = stop.status;
        ending = stop.ending;
        result.message = stop.message;
        // A stop without a result keeps its message on the report and says
        // it on standard error too, so a script sees why there is no result.
        if (status == exit_no_result) message = "the run stopped without a result: " + stop.message;
        // Its cause in the user's terms: in the message, on a line of its own
        // on standard error.
        if (!stop.cause.empty()) {
            result.message += "; " + stop.cause;
            if (!message.empty() && req.given) message += "\nquorvel: " + stop.cause;
        }
        // An output that cannot be made: the message names it and the reason.
        if (status == exit_no_output) message = stop.error.empty() ? stop.message : stop.error;
    } catch (const InputNotOpened& e) {
        status = exit_read_error;
        message = e.what();
        result.message = message;
        result.unopened_file = e.file;
    } catch (const ReadError& e) {
        status = exit_read_error;
        message = e.message();
        result.message = message;
        result.has_read_error = true;
        result.read_error = {e.file(), e.record(), e.col_first(), e.col_last(), e.found()};
    } catch (const std::exception& e) {
        status = exit_fault;
        message = std::string("the run stopped on an internal fault: ") + e.what();
        result.message = message;
    } catch (...) {
        status = exit_fault;
        message = "the run stopped on an internal fault of unknown kind";
        result.message = message;
    }
    // A cruise table file that was not written to its end keeps what it
    // held before the run.
    if (!rs.table_whole) st->units.table_out.discard();
    // The report, log and table are flushed first, so that the result files
    // tell a run whose output was not written in full as an output error.
    bool output_failed = false;
    for (OutChannel* out : {&st->units.report, &st->units.log, &st->units.table_out}) {
        out->flush();
        if (!out->failure().empty()) output_failed = true;
    }
    if (output_failed && (status == exit_orderly || status == exit_no_result)) status = exit_no_output;
    // A flight flown to its end that misses the trip range is no result:
    // the run keeps its report, log and ending, and exits 5 saying so.
    if (status == exit_orderly && is_flight_status(run_status_of(status, ending)) && result.has_trajectory &&
        !result.range_met()) {
        const std::string why =
            !result.message.empty() ? result.message : ending_message(run_status_of(status, ending));
        result.message = range_missed_message(result.trajectory.total.distance, result.inputs.range, why);
        message = result.message;
        status = exit_no_result;
        // A run given its files on the command line can ask for the other
        // iteration; the prompted run has no such choice.
        hint_auto = req.given && rs.iteration == IterationChoice::fitted;
    }
    // What the run found to warn about: on standard error when asked, and
    // under strict an input error of a run that had its result or stopped.
    const size_t given_warnings = std::min(req.warnings.size(), result.warnings.size());
    if (req.strict && result.warnings.size() > given_warnings &&
        (status == exit_orderly || status == exit_no_result)) {
        result.message = "--strict: the run warned (" + result.warnings[given_warnings].message +
                         "), which makes its inputs an error";
        message = result.message;
        status = exit_read_error;
        ending = Ending::unspecified;
    }
    result.status = run_status_of(status, ending);
    result.exit_status = status;
    if (result.message.empty()) result.message = ending_message(result.status);
    // Only a run that created its report (and so its result files) has one to give.
    if (req.on_end && st->units.report.is_open()) {
        try {
            req.on_end(*st, status);
        } catch (const std::exception& e) {
            message += (message.empty() ? "" : "; ") + std::string("the result files could not be written: ") + e.what();
            if (status == exit_orderly) status = exit_fault;
        }
    }
    const std::vector<std::string> failures = close_all(*st);
    if (req.print_warnings)
        for (size_t i = given_warnings; i < result.warnings.size(); ++i)
            errors << "quorvel: warning: " << result.warnings[i].message << '\n';
    if (!message.empty() && std::find(failures.begin(), failures.end(), message) == failures.end())
        errors << "quorvel: " << message << '\n';
    if (hint_auto) errors << "quorvel: --iteration auto may fly this trip (the bracketed iteration from the same cruise table)\n";
    for (const std::string& f : failures) errors << "quorvel: " << f << '\n';
    // An output that was not written in full makes a run that ended well (or
    // stopped on its own) a failed one; a read error, fault or file clash
    // keeps its own status, with both messages on standard error.
    if (!failures.empty() && (status == exit_orderly || status == exit_no_result)) status = exit_no_output;
    return status;
}

}  // namespace quorvel
