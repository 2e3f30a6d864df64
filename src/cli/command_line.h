// The command line of the program (used when it is given any argument; with
// none the process entry runs the prompted run instead):
//   quorvel [-C DIR] [-q] GENERAL WIND TABLE ENGINE   the run, without prompts
//   quorvel run MISSION.toml [-C DIR] [-q] [--bracketed]   a mission file
//   quorvel check MISSION.toml | --general G [--engine E] [--wind W]
//   quorvel convert IN -o OUT                          general input <-> mission file (.toml)
//   quorvel sweep (--mission M.toml | --general G --wind W --engine E) [grids | --cases FILE]
//                 [-j N] [--shard K/N] [--keep-reports DIR] -o OUT.csv
//   quorvel --help | --version
// A usage error (unknown option, missing argument, bad value) is one line on
// standard error with a hint to --help, and exit status 2.
#pragma once

#include <iosfwd>

namespace quorvel::cli {

// Parses argv (argv[0] the program) and does what it asks; returns the exit
// status. out is standard output, err standard error.
int run_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace quorvel::cli
