/*
 * Parses the command line and either runs the action a subcommand left in `chosen` or makes the
 * plain run of four named files. The subcommands are registered before parsing, and their
 * callbacks set `chosen` while it goes on. The plain run goes on to settle the iteration choice,
 * take the checker's warnings and start the program with an empty console input. Usage errors
 * found on the way go through one helper, which gives them one form and one exit status.
 */
#include "results/outputs.h"
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "cli/command.h"
#include "cli/summary.h"
#include "cli/warnings.h"
#include "driver/run.h"
#include "io/stop.h"
#include "io/version.h"
#include "state/state.h"

namespace quorvel::cli {

namespace {

constexpr const char* usage_example = R"(Examples:
  quorvel run examples/mission_compute.toml
      runs the mission file (every value by name and unit, docs/input-format.md);
      the outputs go to the current folder
  quorvel convert mission.inp -o mission.toml
      writes the general input as a mission file (and back: quorvel convert m.toml -o m.inp)
  quorvel mission.inp wind.dat mission.table engine.dat
      runs the mission without prompts; quorvel.out, quorvel.log, quorvel.json and
      quorvel_profile.csv are written to the current folder, the cruise table file
      mission.table is created if the run computes it and it is missing
  quorvel -C results/m1 -q mission.inp wind.dat mission.table engine.dat
      the same, the outputs in results/m1, no summary line
  quorvel check --general mission.inp --engine engine.dat
      lists the general input's fields and warns about doubtful values
  quorvel sweep --general mission.inp --wind wind.dat --engine engine.dat --range 300:3000:100 -o sweep.csv
      runs the mission for every range from 300 to 3000 NM by 100, one CSV row each
  quorvel
      without arguments: the prompted run, the four file names read from standard input)";

// A CLI11 message on one line.
std::string one_line(std::string text) {
    // Each line end becomes a space and spaces at the end are dropped: "a\nb\n" gives "a b". A
    // "\r\n" inside the text leaves two spaces.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Returns the read error status, so a caller can report and leave in one statement.
int usage_error(std::ostream& err, const std::string& message) {
    err << program_name << ": " << one_line(message) << " (see '" << program_name << " --help')\n";
    return exit_read_error;
}

}  // namespace

// Both options are bound to the caller's variables, which must outlive the parse. Nothing is
// settled here: iteration stays as the caller set it when the option is absent, and
// iteration_choice_from later combines the two. IsMember makes any other word a parse error.
void add_iteration_options(CLI::App& app, std::string& iteration, bool& bracketed, const std::string& fallback) {
    app.add_option("--iteration", iteration,
                   "cost iteration: fitted, bracketed or auto (fitted, then bracketed where the fitted flight "
                   "misses the trip or stops); default " + fallback)
        ->check(CLI::IsMember({"fitted", "bracketed", "auto"}).description(""));
    app.add_flag("--bracketed", bracketed, "the bracketed cost iteration, as --iteration bracketed");
}

void add_refine_flag(CLI::App& app, RefineMode& mode) {
    // A CLI11 flag takes a value only after an equals sign, so "--refine wide" would leave "wide"
    // to be read as a positional argument. The flag alone counts as "true" and maps to percentage;
    // mode keeps the caller's value when the flag is absent.
    app.add_flag("--refine", mode,
                 "the cheapest flight at the mission's prices over the climb and descent's cost percentage "
                 "(=wide: and the planning time cost)")
        ->transform(CLI::CheckedTransformer(std::map<std::string, RefineMode>{
                       {"true", RefineMode::percentage}, {"wide", RefineMode::wide}, {"false", RefineMode::off}})
                       .description(""))
        ->type_name("[=wide]");
}

int run_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"Minimum-cost flight profile of a three-engine jet transport.", program_name};
    app.set_version_flag("--version", std::string(program_name) + " " + program_version);
    app.footer(usage_example);
    // At most one subcommand, and none is allowed, because the plain run has no name of its own.
    app.require_subcommand(0, 1);

    RunRequest req;
    bool quiet = false;
    app.add_option("GENERAL", req.general, "general input file");
    app.add_option("WIND", req.wind, "wind data file (opened in every run, read in a wind run)");
    app.add_option("TABLE", req.table, "cruise table file: written by a run that computes it, else read back");
    app.add_option("ENGINE", req.engine, "engine data file");
    app.add_option("-C,--out-dir", req.out_dir,
                   "folder of quorvel.out, quorvel.log, quorvel.json and quorvel_profile.csv (created if missing)");
    app.add_flag("-q,--quiet", quiet, "no summary line on standard output");
    std::string iteration;
    bool bracketed = false;
    add_iteration_options(app, iteration, bracketed, "fitted");
    add_refine_flag(app, req.refine);
    bool strict = false;
    app.add_flag("--strict", strict,
                 "any warning of quorvel check, or one the run finds, is an input error (exit status 2)");

    Action chosen;
    add_run_command(app, chosen);
    add_check_command(app, chosen);
    add_convert_command(app, chosen);
    add_sweep_command(app, chosen);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // The help and version requests derive from ParseError, so their handlers must stand
        // before the general one; otherwise asking for help would end as a usage error. app.exit
        // prints the text and gives the status.
        return app.exit(e, out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        return usage_error(err, e.what());
    }
    // Past this point no subcommand was chosen, and the options bound above describe the plain
    // run.
    if (chosen) return chosen(out, err);

    // The names are positional and therefore optional to the parser, which must also accept a
    // subcommand without them. Three names given make 3 < 4 and end here, before any file is
    // opened.
    const int named = static_cast<int>(app.count("GENERAL") + app.count("WIND") + app.count("TABLE") +
                                       app.count("ENGINE"));
    if (named < 4) return usage_error(err, "a run needs four file names: GENERAL WIND TABLE ENGINE");

    std::string why;
    if (!iteration_choice_from(iteration, bracketed, IterationChoice::fitted, req.iteration, why))
        return usage_error(err, why);
    req.given = true;
    req.create_table = true;
    req.on_end = write_result_files;
    // The checker's warnings on the general input; one that cannot be read
    // is the run's own read error, reported by the run.
    mission::CheckResult check;
    try {
        check = mission::check_general(req.general);
    } catch (const std::exception&) {
        // An empty result has no warnings, so the run goes ahead and meets the unreadable input
        // itself.
        check = {};
    }
    // Done before the state is made: with --strict, a warning ends the command here and the run
    // does not start.
    if (!take_input_warnings(check, strict, req, err)) return exit_read_error;
    auto st = new_state();
    std::istringstream no_console_input;
    // The console of argument mode carries only the messages of a stop: they
    // go to standard error, so standard output holds nothing but the summary.
    const int status = run_program(*st, req, no_console_input, err);
    if (!quiet) out << summary_line(*st, status) << '\n';
    out.flush();
    if (!out) {
        err << program_name << ": cannot write the summary line on standard output\n";
        // Only these two endings give way to the output error; any other status already tells of
        // something the caller needs to know and is kept.
        if (status == exit_orderly || status == exit_no_result) return exit_no_output;
    }
    return status;
}

}  // namespace quorvel::cli
