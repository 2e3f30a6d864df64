// The one line that argument mode prints on standard output when a run ends:
// how it ended and, when a trajectory summary was printed, the distance, fuel,
// time and cost of the last one.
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
// structured result (st.result), the numbers in the shortest fixed-notation
// form that reads back as the float widened to double; only "status=NAME"
// when the run printed no trajectory summary.
std::string summary_line(const State& st, int status);

}  // namespace quorvel::cli
