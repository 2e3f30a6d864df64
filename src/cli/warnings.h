// The warnings on a run's inputs, as the command line says them: one line
// each on standard error before the run, in the run's request for its result,
// and under --strict the refusal to run.
#pragma once

#include <iosfwd>

#include "driver/run.h"
#include "mission/check.h"

namespace quorvel::cli {

// Says each warning of `check` on err ("quorvel: warning: ..."), puts them
// in req.warnings and sets req.print_warnings and req.strict. Returns false
// when the run must not go on: under strict with a warning, after saying
// that on err ("quorvel: --strict: ...; nothing run").
bool take_input_warnings(const mission::CheckResult& check, bool strict, RunRequest& req, std::ostream& err);

}  // namespace quorvel::cli
