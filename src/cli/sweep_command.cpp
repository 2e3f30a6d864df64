/*
 * Registers the `sweep` subcommand with CLI11 and binds its options to one shared options object.
 * Parsing fills that object in place; the subcommand's callback then only stores an action in
 * `chosen`, and the sweep starts when that action is invoked. The grid options are generated from
 * the sweep module's own list of inputs, so their names and help follow that list.
 */
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <limits>
#include <memory>
#include <string>
#include <ostream>

#include "cli/command.h"
#include "sweep/sweep.h"

namespace quorvel::cli {

namespace {

// A raw string, so the line breaks and the trailing backslash in the second example reach the help
// text as they stand.
constexpr const char* sweep_footer = R"(Each grid A:B:STEP gives the values A, A+STEP, A+2*STEP, ... up to B and never past
it, exactly in decimal (2300:3000:250 ends at 2800); a single number is one value. The
cases are all combinations, in the order of the options above, the last fastest.
--cases FILE.csv lists the cases instead: a header of input columns (range_nm,
takeoff_weight_lb, time_cost_usd_per_hr or cost_index, fuel_cost_usd_per_lb,
temp_dev_k, heading_deg), one row per case. Every value is written into its field
of the base general input as typed, with its decimal point; a cost index makes
the time cost (cost index x fuel cost in cents per lb). The base must compute its
cruise table (first run option 0); cases sharing costs, temperature deviation
and heading share one cruise table.

Examples:
  quorvel sweep --mission examples/mission_compute.toml --cost-index 0:200:10 -o ci.csv
  quorvel sweep --general mission.inp --wind wind.dat --engine engine.dat \
      --range 300:3000:100 --time-cost 1000:4000:500 -o sweep.csv

Exit status: 0 every case produced a result, 5 some did not (their rows say why),
2 a bad option or an unreadable base input, 1 the output cannot be written (or
another run is writing it), 4 the output is one of the inputs, 3 a thread cannot
be started. SIGINT, SIGTERM or SIGHUP stops the sweep: the rows so far are kept in
OUT.partial and the exit status is 128 + the signal's number. A regular output file
appears under its name only when whole.)";

}  // namespace

void add_sweep_command(CLI::App& app, Action& chosen) {
    // The options are bound to fields of this object by reference, and parsing happens after this
    // function has returned. The callback and the stored action each hold a copy of the pointer,
    // which keeps the fields alive until the run.
    auto o = std::make_shared<sweep::SweepOptions>();
    CLI::App* sub = app.add_subcommand(
        "sweep", "Runs many missions from one base mission file or general input on every core, one CSV row per mission");
    sub->add_option("--mission", o->mission,
                    "base mission file (computes its cruise table; names the wind and engine data files)");
    sub->add_option("--general", o->general, "base general input file (computes its cruise table)");
    sub->add_option("--wind", o->wind, "wind data file (with --general)");
    sub->add_option("--engine", o->engine, "engine data file (with --general)");
    for (sweep::Input in : sweep::kAllInputs) {
        const std::string name = std::string("--") + sweep::option_name(in);
        // Record 0 marks an input with no field of its own in the general input; its help gives
        // the formula instead. Otherwise the last column is first + width - 1: a field at column
        // 11 of width 10 shows as 11-20.
        const sweep::Field f = sweep::field_of(in);
        sub->add_option(name, o->grids[static_cast<size_t>(in)],
                        std::string("A:B:STEP of ") + sweep::column_name(in) +
                            (f.record == 0 ? std::string(" (time cost = cost index x fuel cost in cents per lb)")
                                           : " (record " + std::to_string(f.record) + ", columns " +
                                                 std::to_string(f.first_column) + "-" +
                                                 std::to_string(f.first_column + f.width - 1) + ")"));
    }
    sub->add_option("--cases", o->cases, "CSV file of the cases, in place of the grids");
    // Zero and negative counts are refused while parsing; the limit per core is only stated here,
    // not checked. The empty description keeps the huge upper bound out of the help.
    sub->add_option("-j,--jobs", o->threads,
                    "threads (default: every core; at most " + std::to_string(sweep::kThreadsPerCore) + " per core)")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()).description(""));
    // With 2/3, for example, the cases 2, 5, 8 and so on are taken.
    sub->add_option("--shard", o->shard, "K/N: only the cases i with (i - 1) mod N = K - 1");
    sub->add_option("--keep-reports", o->keep_reports,
                    "folder for each case's quorvel.out, .log, .json and _profile.csv (DIR/case-NNNNN/)");
    sub->add_option("-o,--out", o->out, "output CSV file, one row per case")->required();
    add_iteration_options(*sub, o->iteration, o->bracketed, "the mission's [options] iteration, else auto");
    add_refine_flag(*sub, o->refine);
    sub->footer(sweep_footer);
    sub->callback([o, &chosen] {
        chosen = [o](std::ostream&, std::ostream& err) {
            // Asked when the action runs: progress is wanted only if standard error is a terminal,
            // not a file or pipe.
            o->progress = ::isatty(STDERR_FILENO) != 0;
            return sweep::run_sweep(*o, err);
        };
    });
}

}  // namespace quorvel::cli
