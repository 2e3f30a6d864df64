/*
 * Builds the one-line result from the state's structured result. The status recorded there comes
 * first; the caller's exit status is translated only while that record is still RunStatus::none.
 */
#include "cli/summary.h"

#include "results/number.h"

namespace quorvel::cli {

namespace {

std::string shortest(float v) { return result_number(v); }

}  // namespace

const char* status_name(int status, Ending ending) { return quorvel::status_name(run_status_of(status, ending)); }

std::string summary_line(const State& st, int status) {
    const RunResult& r = st.result;
    const char* name = r.status != RunStatus::none ? quorvel::status_name(r.status)
                                                   : quorvel::status_name(run_status_of(status, Ending::unspecified));
    std::string line = std::string("status=") + name;
    // Stops before the totals are read, so a run without a trajectory shows no figures.
    if (!r.has_trajectory) return line;
    const SegmentResult& t = r.trajectory.total;
    line += " distance_nm=" + shortest(t.distance);
    line += " fuel_lb=" + shortest(t.fuel);
    line += " time_s=" + shortest(t.time);
    line += " cost_usd=" + shortest(t.cost);
    return line;
}

}  // namespace quorvel::cli
