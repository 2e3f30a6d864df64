/*
 * Declares the sweep subcommand and its options to CLI11. Parsing fills one shared options object;
 * the subcommand's callback then only stores an action in chosen, and the sweep starts when the
 * caller invokes that action.
 */
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>

#include "cli/command.h"
#include "sweep/sweep.h"

namespace quorvel::cli {

namespace {

// A raw string, so line breaks and the backslash reach the help as typed; a closing parenthesis
// followed by a double quote would end it early. By the half-step rule in the text, 0:11:3 ends at
// 12 and 0:10:3 at 9.
constexpr const char* sweep_footer = R"(Each grid A:B:STEP gives the values A, A+STEP, ... up to B (a value within half a
step beyond B ends it when B is off the grid); a single number is one value. The
cases are all combinations, in the order of the options above, the last fastest.
--cases FILE.csv lists the cases instead: a header of input columns (range_nm,
takeoff_weight_lb, time_cost_usd_per_hr, fuel_cost_usd_per_lb, temp_dev_k), one
row per case. Every value is written into its field of the base general input as
typed, with its decimal point. The base must compute its cruise table (first run
option 0); cases sharing costs and temperature deviation share one cruise table.

Example:
  quorvel sweep --general mission.inp --wind wind.dat --engine engine.dat \
      --range 300:3000:100 --time-cost 1000:4000:500 -o sweep.csv

Exit status: 0 every case produced a result, 5 some did not (their rows say why),
2 a bad option or an unreadable base input, 1 the output cannot be written, 4 the
output is one of the inputs.)";

}  // namespace

void add_sweep_command(CLI::App& app, Action& chosen) {
    // CLI11 keeps references to these fields and writes them during parsing, after this function
    // has returned. The callback and the action each hold a share, which keeps the object alive
    // until the sweep has run.
    auto o = std::make_shared<sweep::SweepOptions>();
    CLI::App* sub = app.add_subcommand(
        "sweep", "Runs many missions from one base general input on every core, one CSV row per mission");
    sub->add_option("--general", o->general, "base general input file (computes its cruise table)")->required();
    sub->add_option("--wind", o->wind, "wind data file")->required();
    sub->add_option("--engine", o->engine, "engine data file")->required();
    for (sweep::Input in : sweep::kAllInputs) {
        const std::string name = std::string("--") + sweep::option_name(in);
        // The enumerator's value is the index into grids, so it must stay within that container.
        // The help shows inclusive columns: first column 11 and width 10 would read 11-20.
        sub->add_option(name, o->grids[static_cast<size_t>(in)],
                        std::string("A:B:STEP of ") + sweep::column_name(in) + " (record " +
                            std::to_string(sweep::field_of(in).record) + ", columns " +
                            std::to_string(sweep::field_of(in).first_column) + "-" +
                            std::to_string(sweep::field_of(in).first_column + sweep::field_of(in).width - 1) + ")");
    }
    sub->add_option("--cases", o->cases, "CSV file of the cases, in place of the grids");
    sub->add_option("-j,--jobs", o->threads, "threads (default: every core)")->check(CLI::PositiveNumber);
    // With 2/3, the rule in the help picks cases 2, 5, 8 and so on.
    sub->add_option("--shard", o->shard, "K/N: only the cases i with (i - 1) mod N = K - 1");
    sub->add_option("--keep-reports", o->keep_reports,
                    "folder for each case's quorvel.out, .log, .json and _profile.csv (DIR/case-NNNNN/)");
    sub->add_option("-o,--out", o->out, "output CSV file, one row per case")->required();
    sub->add_flag("--bracketed", o->bracketed,
                  "bracketed cost iteration: every fitted step kept inside the bracket of the range");
    sub->footer(sweep_footer);
    // chosen is held by reference and must outlive parsing.
    sub->callback([o, &chosen] {
        chosen = [o](std::ostream&, std::ostream& err) {
            // Tested when the action runs; redirecting standard error to a file turns progress
            // off.
            o->progress = ::isatty(STDERR_FILENO) != 0;
            return sweep::run_sweep(*o, err);
        };
    });
}

}  // namespace quorvel::cli
