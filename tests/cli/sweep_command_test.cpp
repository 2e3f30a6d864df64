// quorvel sweep as a user runs it: the options on the command line, the
// summary line on standard error (no progress line when it is not a
// terminal), the exit statuses of a usage error, and --help.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"

namespace quorvel::testing {
namespace {

// Runs quorvel sweep as a separate process on the example inputs and checks its exit status, its
// two output streams and the CSV file. One test follows a complete grid through to its rows, one
// gives command lines that must be refused, and one reads the help text.
TEST(SweepCommand, RunsTheGridAndSumsUpOnStandardError) {
    ExampleDir d;
    // Three ranges (1000, 1250, 1500) times two time costs (2000, 2500) make the six cases
    // expected below.
    const ProcessResult r = d.run({"sweep", "--general", "mission_compute.inp", "--wind", "wind.dat", "--engine",
                                   "engine.dat", "--range", "1000:1500:250", "--time-cost", "2000:2500:500", "-j",
                                   "3", "-o", "out.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "") << "standard output stays empty";
    const auto err = lines_of(r.err);
    // Stops the test here if the count is wrong, since err[0] is read next.
    ASSERT_EQ(err.size(), 1u) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no progress line when standard error is not a terminal";
    EXPECT_NE(err[0].find("6 cases"), std::string::npos) << err[0];
    EXPECT_NE(err[0].find("2 cruise tables computed"), std::string::npos) << err[0];
    const auto rows = lines_of(d.read("out.csv"));
    // One header and six cases; the assertion also guards the reads up to rows[6].
    ASSERT_EQ(rows.size(), 7u);
    // Compares only the start of the line, so columns after cost_usd are left open.
    EXPECT_EQ(rows[0].rfind("case,range_nm,takeoff_weight_lb,time_cost_usd_per_hr,cost_index,fuel_cost_usd_per_lb,"
                            "temp_dev_k,heading_deg,status,message,distance_nm,fuel_lb,time_s,cost_usd,",
                            0),
              0u)
        << rows[0];
    // The time cost changes fastest: cases 1 and 2 share the range 1000, and case 6 is the last of
    // both axes.
    EXPECT_EQ(rows[1].rfind("1,1000,185000,2000,", 0), 0u) << rows[1];
    EXPECT_EQ(rows[2].rfind("2,1000,185000,2500,", 0), 0u) << rows[2];
    EXPECT_EQ(rows[6].rfind("6,1500,185000,2500,", 0), 0u) << rows[6];
    EXPECT_FALSE(d.exists("quorvel.out")) << "a sweep without --keep-reports writes no report";
    EXPECT_EQ(d.read("mission_compute.table"), slurp(std::filesystem::path(QUORVEL_SOURCE_DIR) / "examples" / "mission_compute.table"))
        << "a sweep writes no cruise table file";
}

TEST(SweepCommand, UsageErrorsEndWithTwoAndOneLine) {
    ExampleDir d;
    // The first list leaves out --general; the others are complete but for one thing each: -j 0, a
    // range step of zero, and mission_readback.inp as the general input.
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"sweep", "--wind", "wind.dat", "--engine", "engine.dat", "-o", "o.csv"},
             std::vector<std::string>{"sweep", "--general", "mission_compute.inp", "--wind", "wind.dat", "--engine",
                                      "engine.dat", "-o", "o.csv", "-j", "0"},
             std::vector<std::string>{"sweep", "--general", "mission_compute.inp", "--wind", "wind.dat", "--engine",
                                      "engine.dat", "-o", "o.csv", "--range", "1:2:0"},
             std::vector<std::string>{"sweep", "--general", "mission_readback.inp", "--wind", "wind.dat", "--engine",
                                      "engine.dat", "-o", "o.csv"},
         }) {
        const ProcessResult r = d.run(args);
        EXPECT_EQ(r.status, 2) << args.back() << ": " << r.err;
        EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
    }
}

TEST(SweepCommand, HelpNamesEveryOption) {
    ExampleDir d;
    const ProcessResult r = d.run({"sweep", "--help"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The list is kept by hand, so a new option is covered only once it is added here.
    for (const char* o : {"--general", "--wind", "--engine", "--range", "--takeoff-weight", "--time-cost",
                          "--fuel-cost", "--temp-dev", "--cases", "-j", "--shard", "--keep-reports", "-o"})
        EXPECT_NE(r.out.find(o), std::string::npos) << o;
}

}  // namespace
}  // namespace quorvel::testing
