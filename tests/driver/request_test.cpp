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

}  // namespace
}  // namespace quorvel::testing
