// A run asked for by a RunRequest, in the process: the four names given, the
// console never read, the outputs in the request's folder, and two such runs
// side by side on threads, each writing only its own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "driver/run.h"
#include "tests/support/process.h"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;

std::string example(const std::string& name) { return (fs::path(QUORVEL_SOURCE_DIR) / "examples" / name).string(); }
std::string reference(const std::string& name) {
    return slurp(fs::path(QUORVEL_SOURCE_DIR) / "tests" / "e2e" / "reference" / name);
}

// The read-back mission with its table copied into d (the table file is
// opened for reading and writing), outputs to d/out_dir.
RunRequest read_back(const RunDir& d, const std::string& out_dir) {
    fs::copy_file(example("mission_compute.table"), d.path(out_dir + ".table"));
    RunRequest req;
    req.given = true;
    req.general = example("mission_readback.inp");
    req.wind = example("wind.dat");
    req.table = d.path(out_dir + ".table").string();
    req.engine = example("engine.dat");
    req.out_dir = d.path(out_dir).string();
    return req;
}

TEST(RunRequest, GivenNamesNeverReadTheConsole) {
    RunDir d;
    const RunRequest req = read_back(d, "a");
    auto st = std::make_unique<State>();
    std::istringstream console_in("this line must not be read\n");
    std::ostringstream console_out;
    EXPECT_EQ(run_program(*st, req, console_in, console_out), exit_orderly);
    EXPECT_EQ(console_out.str(), "");  // no banner, no prompt
    std::string line;
    EXPECT_TRUE(std::getline(console_in, line));
    EXPECT_EQ(line, "this line must not be read");
    EXPECT_EQ(st->result.status, RunStatus::final_pass);
    EXPECT_EQ(slurp(d.path("a/quorvel.out")), reference("mission_readback.out"));
    EXPECT_EQ(slurp(d.path("a/quorvel.log")), reference("mission_readback.log"));
}

TEST(RunRequest, TwoRunsOnThreadsWriteTheirOwnFolders) {
    RunDir d;
    const RunRequest ra = read_back(d, "a");
    const RunRequest rb = read_back(d, "b");
    int status_a = -1, status_b = -1;
    const auto run = [](const RunRequest& req, int& status) {
        auto st = std::make_unique<State>();
        std::istringstream in;
        std::ostringstream out;
        status = run_program(*st, req, in, out);
    };
    std::thread ta(run, std::cref(ra), std::ref(status_a));
    std::thread tb(run, std::cref(rb), std::ref(status_b));
    ta.join();
    tb.join();
    EXPECT_EQ(status_a, exit_orderly);
    EXPECT_EQ(status_b, exit_orderly);
    for (const char* dir : {"a", "b"}) {
        EXPECT_EQ(slurp(d.path(std::string(dir) + "/quorvel.out")), reference("mission_readback.out")) << dir;
        EXPECT_EQ(slurp(d.path(std::string(dir) + "/quorvel.log")), reference("mission_readback.log")) << dir;
    }
}

// Inputs given as texts are read from the texts under the names given, and
// the report and log go to the streams: the computing example's run, with no
// file of it opened or written.
TEST(RunRequest, TextsInAndStreamsOutGiveTheRunOfTheFiles) {
    RunDir d;
    const std::string general = slurp(example("mission_compute.inp"));
    const std::string wind = slurp(example("wind.dat"));
    const std::string engine = slurp(example("engine.dat"));
    RunRequest req;
    req.given = true;
    req.general = d.path("nowhere/mission_compute.inp").string();
    req.wind = d.path("nowhere/wind.dat").string();
    req.engine = d.path("nowhere/engine.dat").string();
    req.general_text = &general;
    req.wind_text = &wind;
    req.engine_text = &engine;
    req.no_table_file = true;
    req.discard_outputs = true;
    std::ostringstream report, log;
    req.report_stream = &report;
    req.log_stream = &log;
    auto st = std::make_unique<State>();
    std::istringstream in;
    std::ostringstream out;
    EXPECT_EQ(run_program(*st, req, in, out), exit_orderly);
    EXPECT_EQ(report.str(), reference("mission_compute.out"));
    EXPECT_EQ(log.str(), reference("mission_compute.log"));
    EXPECT_EQ(st->result.inputs.wind, req.wind);
    EXPECT_FALSE(fs::exists(d.path("nowhere")));
}

// A file that does not open is named in the result.
TEST(RunRequest, AnInputThatDoesNotOpenIsNamedInTheResult) {
    RunDir d;
    RunRequest req = read_back(d, "a");
    req.engine = d.path("missing.dat").string();
    auto st = std::make_unique<State>();
    std::istringstream in;
    std::ostringstream out, errors;
    req.error_out = &errors;
    EXPECT_EQ(run_program(*st, req, in, out), exit_read_error);
    EXPECT_EQ(st->result.unopened_file, req.engine);
    EXPECT_FALSE(st->result.has_read_error);
}

}  // namespace
}  // namespace quorvel::testing
