// The CSV rows of a sweep: the header, and a case's row from the case's
// inputs as its run reads them and the numbers of its flight.
#pragma once

#include <string>
#include <vector>

#include "state/result.h"
#include "sweep/cases.h"
#include "sweep/sweep.h"

namespace quorvel::sweep {

// A row of the case; r is the run's result when it flew its flight to the
// end (its numbers are written), has_result whether that flight is a result
// (it meets the trip range); the last column holds the number of the case's
// warnings (those of its inputs and those its run found) for a case that
// ran (warnings not null), and is empty for one that did not.
SweepRow make_row(const GeneralText& base, const Case& c, const std::string& status, const std::string& message,
                  const RunResult* r, bool has_result, const std::vector<WarningResult>* warnings = nullptr);

}  // namespace quorvel::sweep
