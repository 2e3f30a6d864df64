// The one line that argument mode prints on standard output when a run ends:
// how it ended and, when it flew its flight to the end, the distance, fuel,
// time and cost of that flight; else why it ended.
#pragma once

#include <string>

#include "io/stop.h"
#include "state/state.h"

namespace quorvel::cli {

// Name of the way a run ended, from its exit status and its ending:
// converged, final_pass, first_flight_longer, iteration_limit, stopped,
// read_error, output_error, input_protected, internal_error.
const char* status_name(int status, Ending ending);

// "status=NAME distance_nm=D fuel_lb=F time_s=T cost_usd=C" from the run's
// structured result (st.result) when the run flew its flight to the end
// (one of the four endings of the cost iteration), the numbers as the
// shortest decimals that read back as the run's floats, with " range_met=false"
// added when that flight misses the trip range; otherwise
// "status=NAME message="TEXT"" (a backslash in the text as \\, a quote as
// \", a line end as \n), or "status=NAME" alone when there is no message.
std::string summary_line(const State& st, int status);

}  // namespace quorvel::cli
