// Whole runs: the order of the stages, the scheme and fuel-flow lines, the
// structure of the cost iteration as the log and report show it, reading the
// cruise table back, and two runs in one process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "tests/support/process.h"
#include "tests/support/test_state.h"

namespace quorvel::testing {
namespace {

// Records 1-5: compute the table for 300,000 down to 200,000 lb, then fly
// 1500 NM from a take-off weight of 295,000 lb.
std::string compute_mission(int vpi, int fuel_model) {
    return "   0   0   " + std::to_string(vpi) + "   0   " + std::to_string(fuel_model) +
           "   0   1\n"
           "     0.10   1500.00      0.00      0.00\n"
           "300000.   200000.    25000.\n"
           "295000.    1500.\n"
           "1500.      250.      1500.      250.\n";
}

// Records 1, 4 and 5: the same mission with the table read back.
std::string read_back_mission(int vpi, int fuel_model) {
    return "   1   0   " + std::to_string(vpi) + "   0   " + std::to_string(fuel_model) +
           "   0   1\n"
           "295000.    1500.\n"
           "1500.      250.      1500.      250.\n";
}

const std::string kAnswers = "mission.inp\nwind.dat\ntable.dat\nengine.dat\n";

struct WholeRun : ::testing::Test {
    RunDir d;
    void SetUp() override {
        const std::string engine = read_file(source_path("examples/engine.dat"));
        const std::string wind = read_file(source_path("examples/wind.dat"));
        ASSERT_FALSE(engine.empty());
        ASSERT_FALSE(wind.empty());
        d.write("engine.dat", engine);
        d.write("wind.dat", wind);
        d.write("table.dat", "");
    }
    std::vector<std::string> log() const {
        std::vector<std::string> out;
        for (const auto& l : lines_of(d.read("quorvel.log"))) out.push_back(free_text(l));
        return out;
    }
    std::vector<std::string> report() const { return lines_of(d.read("quorvel.out")); }
};

size_t index_of(const std::vector<std::string>& lines, const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == text) return i;
    return lines.size();
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

TEST_F(WholeRun, StagesRunInOrderAndTheIterationEndsTheRun) {
    d.write("mission.inp", compute_mission(1, 1));
    const ProcessResult r = d.prompted(kAnswers);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(d.read("table.dat").empty()) << "the cruise table file was not written";

    const auto lg = log();
    const size_t cpmep1 = index_of(lg, "back from cpmep1");
    const size_t entering_cruzop = index_of(lg, "entering cruzop");
    const size_t cruzop = index_of(lg, "back from cruzop");
    const size_t crutbl = index_of(lg, "back from crutbl");
    const size_t loop = index_of(lg, "starting the 190 loop in main");
    const size_t climb = index_of(lg, "calling updown 1");
    EXPECT_LT(cpmep1, entering_cruzop);
    EXPECT_LT(entering_cruzop, cruzop);
    EXPECT_LT(cruzop, crutbl);
    EXPECT_LT(crutbl, loop);
    EXPECT_LT(loop, climb);
    ASSERT_LT(climb, lg.size());

    // After each return of the cost-parameter update, code 1 repeats only the
    // inner pass; any other code starts a new outer pass with a new climb.
    const std::string ret = "return from PcComp, returnCode= ";
    int returns = 0;
    for (size_t i = climb + 1; i < lg.size(); ++i) {
        if (!starts_with(lg[i], ret)) continue;
        ++returns;
        const int code = std::stoi(lg[i].substr(ret.size()));
        size_t next = i + 1;
        while (next < lg.size() && lg[next] != "calling updown 1" && !starts_with(lg[next], ret)) ++next;
        if (next == lg.size()) {
            // The last inner pass: its update stopped the run.
            EXPECT_EQ(code, 1) << "the run ended after a new outer pass began";
        } else {
            EXPECT_EQ(lg[next] == "calling updown 1", code != 1) << "after line " << i << ": " << lg[i];
        }
    }
    EXPECT_GE(returns, 1);

    // Every call of the update prints one cost line; the last call ends the
    // run without returning.
    int cost_lines = 0;
    for (const auto& l : report())
        if (l.find("cost (% over lambda)") != std::string::npos) ++cost_lines;
    EXPECT_EQ(cost_lines, returns + 1);
}

TEST_F(WholeRun, SchemeAndFuelFlowLines) {
    // The table is computed once; the cases read it back.
    d.write("mission.inp", compute_mission(0, 1));
    ASSERT_EQ(d.prompted(kAnswers).status, 0);
    const std::string table = d.read("table.dat");
    struct Case {
        int vpi, fuel_model;
        std::string scheme, fuel;  // fuel: "" = no fuel-flow line
    } cases[] = {
        {0, 1, " OPTIMIZING OVER V ONLY", "FUEL FLOW RATE FROM PRATT WHITNEY CURVES"},
        {1, 2, " OPTIMIZING OVER BOTH V AND PI", "FUEL FLOW RATE FROM BOEING TABULATED DATA TABLE CT NO 27273A"},
        {3, 3, " OPTIMIZING OVER BOTH V AND PI", ""},
        {0, 0, " OPTIMIZING OVER V ONLY", ""},
    };
    for (const auto& c : cases) {
        d.write("mission.inp", read_back_mission(c.vpi, c.fuel_model));
        d.prompted(kAnswers);
        const auto rep = report();
        const size_t at = index_of(rep, c.scheme);
        ASSERT_LT(at + 1, rep.size()) << c.vpi << " " << c.fuel_model;
        int fuel_lines = 0;
        for (const auto& l : rep)
            if (starts_with(l, "FUEL FLOW RATE FROM")) ++fuel_lines;
        if (c.fuel.empty()) {
            EXPECT_EQ(fuel_lines, 0) << c.fuel_model;
        } else {
            EXPECT_EQ(fuel_lines, 1);
            EXPECT_EQ(rep[at + 1], c.fuel);
        }
        // Reading the table back leaves the cruise table file as it was.
        EXPECT_EQ(d.read("table.dat"), table);
    }
}

TEST_F(WholeRun, ReadingTheTableBackSkipsTheOptimiserButLogsItsReturn) {
    d.write("mission.inp", compute_mission(1, 1));
    ASSERT_EQ(d.prompted(kAnswers).status, 0);
    const std::string table = d.read("table.dat");
    d.write("mission.inp", read_back_mission(1, 1));
    const ProcessResult r = d.prompted(kAnswers);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lg = log();
    EXPECT_EQ(index_of(lg, "entering cruzop"), lg.size());
    EXPECT_LT(index_of(lg, "back from cruzop"), index_of(lg, "back from crutbl"));
    EXPECT_LT(index_of(lg, "back from crutbl"), lg.size());
    EXPECT_EQ(d.read("table.dat"), table);
}

// A run that stops on its own without a result exits 5: here the take-off
// weight lies below every cruise weight, so the start of cruise cannot be
// bracketed. The message ends the report and is said on standard error; the
// report and log are complete up to it.
TEST_F(WholeRun, StopWithoutAResultExitsFiveWithItsMessageOnStandardError) {
    std::string mission = compute_mission(0, 1);
    mission.replace(mission.find("295000."), 7, "150000.");
    d.write("mission.inp", mission);
    const ProcessResult r = d.prompted(kAnswers);
    EXPECT_EQ(r.status, 5) << r.err;
    const std::string lead = "quorvel: the run stopped without a result: ";
    ASSERT_EQ(r.err.rfind(lead, 0), 0u) << r.err;
    ASSERT_EQ(r.err.back(), '\n');
    const std::string message = r.err.substr(lead.size(), r.err.size() - lead.size() - 1);
    EXPECT_NE(message.find("RUN STOPPED"), std::string::npos) << message;
    // Each part of the message is a line of the report, the last ones written.
    const auto rep = report();
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
        const size_t at = message.find("; ", from);
        parts.push_back(message.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 2;
    }
    ASSERT_GE(rep.size(), parts.size());
    const std::string last = rep.back();
    EXPECT_NE(last.find(parts.back()), std::string::npos) << last;
    EXPECT_NE(index_of(log(), "back from cruzop"), log().size()) << "the log is kept up to the stop";
}

// A whole run leaves nothing behind that changes the next one.
TEST_F(WholeRun, TwoRunsInOneProcessWriteTheSameFiles) {
    d.write("mission.inp", compute_mission(1, 1));
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(d.dir());
    std::string report[2], log[2], table[2];
    int status[2];
    for (int i = 0; i < 2; ++i) {
        std::istringstream in(kAnswers);
        std::ostringstream out;
        status[i] = run_program(in, out);
        report[i] = d.read("quorvel.out");
        log[i] = d.read("quorvel.log");
        table[i] = d.read("table.dat");
    }
    std::filesystem::current_path(here);
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 0);
    EXPECT_FALSE(report[0].empty());
    EXPECT_EQ(report[0], report[1]);
    EXPECT_EQ(log[0], log[1]);
    EXPECT_EQ(table[0], table[1]);
}

}  // namespace
}  // namespace quorvel::testing
