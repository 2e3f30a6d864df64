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
    st->ending = Ending::converged;
    EXPECT_EQ(cli::summary_line(*st, exit_orderly), "status=converged");  // no trajectory summary yet

    // 1000 lb at 0.5 $/lb plus one hour at 2000 $/hr: 2500 $.
    st->cost.fuel_cost = 0.5f;
    st->cost.time_cost = 2000.0f;
    st->voptrj.fuel_tot = 1000.0f;
    st->voptrj.time_tot = 3600.0f;
    st->voptrj.dist_tot = 412.25f;
    st->voptrj.summaries = 2;
    EXPECT_EQ(cli::summary_line(*st, exit_orderly),
              "status=converged distance_nm=412.25 fuel_lb=1000 time_s=3600 cost_usd=2500");
}

}  // namespace
}  // namespace quorvel::testing
