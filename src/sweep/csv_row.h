// The CSV rows of a sweep: the header, and a case's row from the case's
// inputs as its run reads them and the numbers of its flight.
#pragma once

#include <string>

#include "state/result.h"
#include "sweep/cases.h"
#include "sweep/sweep.h"

namespace quorvel::sweep {

// A row of the case; r is the run's result when it flew its flight to the
// end (its numbers are written), has_result whether that flight is a result
// (it meets the trip range).
SweepRow make_row(const GeneralText& base, const Case& c, const std::string& status, const std::string& message,
                  const RunResult* r, bool has_result);

}  // namespace quorvel::sweep
