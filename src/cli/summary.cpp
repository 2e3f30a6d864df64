/*
 * Condenses a finished run into one line of key=value pairs. The status comes from the structured
 * result where it has one, else from the exit status, and decides whether the flight's totals or
 * the message follow.
 */
#include "cli/summary.h"

#include "results/number.h"

namespace quorvel::cli {

namespace {

// The message between double quotes: a backslash written as \\, a quote as
// \", a line end as \n.
std::string quoted(const std::string& text) {
    std::string q = "\"";
    for (char c : text) {
        // The backslash goes in front and the character itself follows below, so a"b becomes a\"b.
        // A line end is replaced altogether and skips that step.
        if (c == '\\' || c == '"') q += '\\';
        if (c == '\n') {
            q += "\\n";
            continue;
        }
        q += c;
    }
    return q + '"';
}

}  // namespace

const char* status_name(int status, Ending ending) { return quorvel::status_name(run_status_of(status, ending)); }

std::string summary_line(const State& st, int status) {
    const RunResult& r = st.result;
    const RunStatus s = r.status != RunStatus::none ? r.status : run_status_of(status, Ending::unspecified);
    std::string line = std::string("status=") + quorvel::status_name(s);
    // Both tests are needed: the totals below are read from the trajectory, which a flight status
    // alone does not guarantee.
    if (!is_flight_status(s) || !r.has_trajectory) {
        if (!r.message.empty()) line += " message=" + quoted(r.message);
        return line;
    }
    const SegmentResult& t = r.trajectory.total;
    line += " distance_nm=" + result_number(t.distance);
    line += " fuel_lb=" + result_number(t.fuel);
    line += " time_s=" + result_number(t.time);
    line += " cost_usd=" + result_number(t.cost);
    if (!r.range_met()) line += " range_met=false";
    return line;
}

}  // namespace quorvel::cli
