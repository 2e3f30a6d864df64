#include "cli/summary.h"

#include <charconv>

#include "trajectory/write1.h"

namespace quorvel::cli {

namespace {

std::string shortest(float v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

}  // namespace

const char* status_name(int status, Ending ending) {
    switch (status) {
        case exit_orderly:
            switch (ending) {
                case Ending::converged: return "converged";
                case Ending::final_pass: return "final_pass";
                case Ending::first_flight_longer: return "first_flight_longer";
                case Ending::iteration_limit: return "iteration_limit";
                default: return "stopped";
            }
        case exit_no_output: return "output_error";
        case exit_read_error: return "read_error";
        case exit_file_clash: return "input_protected";
        case exit_no_result: return "stopped";
        default: return "internal_error";
    }
}

std::string summary_line(const State& st, int status) {
    std::string line = std::string("status=") + status_name(status, st.ending);
    const auto& v = st.voptrj;
    if (v.summaries == 0) return line;
    line += " distance_nm=" + shortest(v.dist_tot);
    line += " fuel_lb=" + shortest(v.fuel_tot);
    line += " time_s=" + shortest(v.time_tot);
    line += " cost_usd=" + shortest(segment_cost(st, v.fuel_tot, v.time_tot));
    return line;
}

}  // namespace quorvel::cli
