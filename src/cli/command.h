// The subcommands of the command line. Each lives in its own file and adds
// itself to the CLI11 app with an add_*_command function; when it is chosen,
// its parse callback sets `chosen` to the work it does once the whole command
// line has been parsed.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "state/result.h"

namespace CLI {
class App;
}

namespace quorvel::cli {

// The work of a chosen subcommand: returns the exit status; out is standard
// output, err standard error.
using Action = std::function<int(std::ostream& out, std::ostream& err)>;

// The cost iteration's options: --iteration fitted|bracketed|auto and
// --bracketed, which stands for --iteration bracketed (see
// iteration_choice_from). `fallback` says in the help what the default is.
void add_iteration_options(CLI::App& app, std::string& iteration, bool& bracketed, const std::string& fallback);

// The --refine flag of a run or a sweep (cli/command_line.cpp): --refine
// alone or --refine=true the cost percentage of the climb and descent,
// --refine=wide also the time cost the flight is planned with,
// --refine=false none.
void add_refine_flag(CLI::App& app, RefineMode& mode);

// quorvel check --general G [--engine E] [--wind W] (cli/check.cpp).
void add_check_command(CLI::App& app, Action& chosen);

// quorvel run MISSION.toml [-C DIR] [-q] [--bracketed] [--refine[=wide]] and
// quorvel convert IN -o OUT (cli/mission_command.cpp).
void add_run_command(CLI::App& app, Action& chosen);
void add_convert_command(CLI::App& app, Action& chosen);

// quorvel sweep --general G --wind W --engine E [grids | --cases FILE] -o OUT.csv
// (cli/sweep_command.cpp).
void add_sweep_command(CLI::App& app, Action& chosen);

}  // namespace quorvel::cli
