// quorvel check: reads the general input file (and, when named, the engine
// data and wind data files) as a run reads them, lists every field of the
// general input with its name, unit and value, and prints the warnings of
// mission/check.h about values a user almost certainly did not mean.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "mission/check.h"

namespace quorvel::cli {

struct CheckRequest {
    std::string mission;  // mission file, in place of the general input
    std::string general;  // general input file (this or the mission)
    std::string engine;   // engine data file; empty = not checked
    std::string wind;     // wind data file; empty = not checked
};

using mission::CheckResult;
using mission::GeneralField;

// The whole check: the listing and the warnings on out, a read error on err.
// Returns exit_orderly when clean, exit_read_error on a read error,
// exit_check_warned when it warned.
int run_check(const CheckRequest& req, std::ostream& out, std::ostream& err);

}  // namespace quorvel::cli
