// The summary line of argument mode: the status names of every way a run
// ends, and the numbers of the last trajectory summary.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cli/summary.h"

namespace quorvel::testing {
namespace {

TEST(Summary, StatusNameOfEveryEnding) {
    const struct {
        int status;
        Ending ending;
        const char* name;
    } cases[] = {
        {exit_orderly, Ending::converged, "converged"},
        {exit_orderly, Ending::final_pass, "final_pass"},
        {exit_orderly, Ending::first_flight_longer, "first_flight_longer"},
        {exit_orderly, Ending::iteration_limit, "iteration_limit"},
        {exit_orderly, Ending::stopped, "stopped"},
        {exit_orderly, Ending::unspecified, "stopped"},  // an end that names no result
        {exit_no_result, Ending::stopped, "stopped"},
        {exit_read_error, Ending::unspecified, "read_error"},
        {exit_no_output, Ending::unspecified, "output_error"},
        {exit_file_clash, Ending::unspecified, "input_protected"},
        {exit_fault, Ending::unspecified, "internal_error"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(cli::status_name(c.status, c.ending), c.name) << c.status << " " << static_cast<int>(c.ending);
}

TEST(Summary, LineCarriesTheLastTrajectoryTotals) {
    auto st = std::make_unique<State>();
    st->result.status = RunStatus::converged;
    EXPECT_EQ(cli::summary_line(*st, exit_orderly), "status=converged");  // no trajectory summary yet

    // The totals as the run's result holds them; 412.25 and 2500 are exact in
    // single precision, so the shortest form is the decimal itself.
    st->result.has_trajectory = true;
    st->result.inputs.range = 410.0f;  // 2.25 NM off: within 5 NM
    st->result.trajectory.total = {1000.0f, 3600.0f, 412.25f, 2500.0f, 0.0f};
    EXPECT_EQ(cli::summary_line(*st, exit_orderly),
              "status=converged distance_nm=412.25 fuel_lb=1000 time_s=3600 cost_usd=2500");

    // A flight that misses its range keeps its numbers and says so.
    st->result.status = RunStatus::iteration_limit;
    st->result.inputs.range = 300.0f;
    st->result.trajectory.total = {9000.5f, 5400.0f, 605.5f, 8000.0f, 0.0f};
    EXPECT_EQ(cli::summary_line(*st, exit_no_result),
              "status=iteration_limit distance_nm=605.5 fuel_lb=9000.5 time_s=5400 cost_usd=8000 range_met=false");

    // A stop keeps no partial totals, only its message, quotes and
    // backslashes escaped.
    st->result.status = RunStatus::stopped;
    st->result.message = R"(START-OF-CRUISE WEIGHT "193586." LB: OUTSIDE \ TABLE)";
    EXPECT_EQ(cli::summary_line(*st, exit_no_result),
              R"(status=stopped message="START-OF-CRUISE WEIGHT \"193586.\" LB: OUTSIDE \\ TABLE")");

    // A run that never named its status (it did not reach its end) is named by its exit status.
    st->result = RunResult{};
    EXPECT_EQ(cli::summary_line(*st, exit_read_error), "status=read_error");
}

}  // namespace
}  // namespace quorvel::testing
