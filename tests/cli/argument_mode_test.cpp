// Argument mode of the command line, run as a user runs it: every example
// mission gives the prompted run's report, log and table; the output folder;
// the cruise table file created when missing; missing inputs and usage errors
// as exit status 2; --help, --version, --quiet and the summary line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/version.h"
#include "results/number.h"
#include "tests/support/process.h"
#include "tests/e2e/missions.h"

namespace quorvel::testing {
namespace {

// key=value items of a summary line.
std::map<std::string, std::string> summary_items(const std::string& line) {
    // Words are cut at white space and at their first '=', and words without one are dropped. A
    // quoted message is therefore not kept whole: message="cannot open x" leaves only "cannot with
    // its opening quote under message. Tests that care about the message compare the raw line
    // instead.
    std::map<std::string, std::string> items;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos) items[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return items;
}

// The TOTAL line of the last trajectory summary of a report.
std::optional<e2e::Segment> last_total(const std::string& report) {
    // Each later match replaces the earlier one, because a report can hold several trajectory
    // summaries and the tests want the final one. The result stays empty when no TOTAL line is
    // found, so callers assert it before reading a field.
    std::optional<e2e::Segment> last;
    for (const auto& l : lines_of(report))
        if (auto s = e2e::segment_line(l, "TOTAL")) last = s;
    return last;
}

class EveryMission : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryMission, ArgumentModeWritesWhatThePromptedRunWrites) {
    const e2e::Mission m = e2e::read_mission(GetParam());
    ExampleDir prompted, given;
    const int want_status = e2e::expected_exit_status(m.name);
    const std::string ending = e2e::designed_ending(m.name);
    const ProcessResult p = prompted.prompted(prompted.read(m.name + ".answers"));
    ASSERT_EQ(p.status, want_status) << p.err;
    const ProcessResult g = given.run({m.answers[0], m.answers[1], m.answers[2], m.answers[3]});
    ASSERT_EQ(g.status, want_status) << g.err;

    EXPECT_EQ(e2e::first_difference(prompted.read("quorvel.out"), given.read("quorvel.out")), "");
    EXPECT_EQ(e2e::first_difference(prompted.read("quorvel.log"), given.read("quorvel.log")), "");
    EXPECT_EQ(prompted.read(m.table_name()), given.read(m.table_name()));
    // A stop's message goes to standard error in both modes; argument mode
    // adds a line for each warning of quorvel.json and, after a stop's
    // message, the line of its cause (the message's part after the report's
    // "RUN STOPPED; ").
    const auto doc = nlohmann::json::parse(given.read("quorvel.json"));
    const std::string message = doc["message"];
    const size_t cause_at = message.find("RUN STOPPED; ");
    std::string err_as_prompted;
    size_t warned = 0;
    for (const std::string& l : lines_of(g.err)) {
        if (l.rfind("quorvel: warning: ", 0) == 0) {
            ASSERT_LT(warned, doc["warnings"].size()) << g.err;
            EXPECT_EQ(l.substr(18), doc["warnings"][warned++]["message"]);
            continue;
        }
        if (cause_at != std::string::npos && l == "quorvel: " + message.substr(cause_at + 13)) continue;
        // A flight that misses its trip adds, in argument mode, which has
        // the option, that --iteration auto may fly it.
        if (l == "quorvel: --iteration auto may fly this trip (the bracketed iteration from the same cruise table)") {
            EXPECT_EQ(m.name, "mission_longer");
            continue;
        }
        err_as_prompted += l + "\n";
    }
    EXPECT_EQ(warned, doc["warnings"].size()) << g.err;
    EXPECT_EQ(err_as_prompted, p.err);

    // Standard output holds the summary line only, and its numbers are the
    // last trajectory summary's TOTAL line (printed to two decimals).
    const auto out = lines_of(g.out);
    ASSERT_EQ(out.size(), 1u) << g.out;
    const auto items = summary_items(out[0]);
    EXPECT_EQ(items.at("status"), !ending.empty() ? ending : m.name == "mission_short" ? "converged" : "final_pass");
    if (ending == "stopped") {
        // No result, so no numbers on the line: its message only.
        EXPECT_EQ(out[0].rfind("status=stopped message=\"", 0), 0u) << out[0];
        EXPECT_EQ(items.count("distance_nm"), 0u) << out[0];
        return;
    }
    // A flight that misses its range keeps its numbers and says so.
    EXPECT_EQ(items.count("range_met"), want_status == exit_no_result ? 1u : 0u) << out[0];
    if (want_status == exit_no_result) {
        EXPECT_EQ(items.at("range_met"), "false");
    }
    const auto total = last_total(given.read("quorvel.out"));
    ASSERT_TRUE(total);
    EXPECT_NEAR(std::stod(items.at("distance_nm")), total->distance, 0.005 + 1e-9);
    EXPECT_NEAR(std::stod(items.at("fuel_lb")), total->fuel, 0.005 + 1e-9);
    EXPECT_GT(std::stod(items.at("time_s")), 0.0);
    EXPECT_GT(std::stod(items.at("cost_usd")), 0.0);
}

// The mission name becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Examples, EveryMission, ::testing::ValuesIn(e2e::mission_names()),
                         [](const auto& info) { return info.param; });

// The four positional arguments of a run that computes its cruise table, in command line order.
// The output folder tests put their options in front of them.
const std::vector<std::string> kCompute = {"mission_compute.inp", "wind.dat", "mission_compute.table", "engine.dat"};

TEST(ArgumentMode, OutDirTakesEveryOutputAndIsCreated) {
    ExampleDir d;
    std::vector<std::string> args = {"-C", "out/m1", "-q"};
    args.insert(args.end(), kCompute.begin(), kCompute.end());
    const ProcessResult r = d.run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");  // --quiet
    // These four names are the run's outputs apart from the table; none may be left beside the
    // inputs when -C is given.
    for (const char* name : {"quorvel.out", "quorvel.log", "quorvel.json", "quorvel_profile.csv"})
        EXPECT_FALSE(d.exists(name)) << name << " written to the current folder";
    EXPECT_EQ(d.read("out/m1/quorvel.out"), slurp(e2e::reference_dir() / "mission_compute.out"));
    EXPECT_EQ(d.read("out/m1/quorvel.log"), slurp(e2e::reference_dir() / "mission_compute.log"));
    // The input names stay relative to the current folder, the table included.
    EXPECT_EQ(d.read("mission_compute.table"), slurp(e2e::examples_dir() / "mission_compute.table"));
    // The table is named by an argument, so -C must not move it although this run writes it.
    EXPECT_FALSE(d.exists("out/m1/mission_compute.table"));
}

TEST(ArgumentMode, OutDirThatCannotBeCreatedIsExitOne) {
    ExampleDir d;
    // A plain file where a parent folder is needed makes the creation fail whatever the user's
    // permissions, so the test also holds for an administrator.
    d.write("blocker", "a file, not a folder\n");
    std::vector<std::string> args = {"--out-dir", "blocker/sub"};
    args.insert(args.end(), kCompute.begin(), kCompute.end());
    const ProcessResult r = d.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("blocker/sub"), std::string::npos) << r.err;
    // Even without a report the run still prints one status line on standard output, here with no
    // numbers.
    EXPECT_EQ(r.out, "status=output_error\n");
}

TEST(ArgumentMode, MissingTableOfAComputingRunIsCreated) {
    ExampleDir d;
    // With the shipped table gone, neither run below can find it under its usual name.
    std::filesystem::remove(d.path("mission_compute.table"));
    // A table file that cannot be created is an output that cannot be
    // created: one line names it and the system's reason.
    const ProcessResult r = d.run({"mission_compute.inp", "wind.dat", "nofolder/fresh.table", "engine.dat"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "quorvel: cannot create the file 'nofolder/fresh.table': No such file or directory\n");
    // Unlike the folder of -C, a missing folder in the table's own path is not created.
    EXPECT_FALSE(d.exists("nofolder"));
    const ProcessResult ok = d.run({"mission_compute.inp", "wind.dat", "fresh.table", "engine.dat"});
    ASSERT_EQ(ok.status, 0) << ok.err;
    // The new table must equal the shipped one byte for byte, and the report must equal the
    // reference although the table has another name.
    EXPECT_EQ(d.read("fresh.table"), slurp(e2e::examples_dir() / "mission_compute.table"));
    EXPECT_EQ(d.read("quorvel.out"), slurp(e2e::reference_dir() / "mission_compute.out"));
}

// For a run that reads its table back, the table is an input. The same absence that a computing
// run answers by creating the file is therefore a read error here, and no empty file may be left
// behind.
TEST(ArgumentMode, MissingTableOfAReadBackRunIsExitTwoNamingIt) {
    ExampleDir d;
    const ProcessResult r = d.run({"mission_readback.inp", "wind.dat", "nowhere.table", "engine.dat"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cruise table file 'nowhere.table'"), std::string::npos) << r.err;
    EXPECT_FALSE(d.exists("nowhere.table"));
    EXPECT_EQ(r.out, "status=read_error message=\"cannot open the cruise table file 'nowhere.table' for input\"\n");
}

// The main example for 300 NM at 161,000 lb and 4,000 $/hr: the cost
// iteration ends on its limit with a flight about twice the trip. It keeps
// its report, log, status name and trajectory, but is no result.
TEST(ArgumentMode, AFlightThatMissesItsRangeExitsFiveSayingByHowMuch) {
    ExampleDir d;
    d.write("m300.inp",
            "   0   0   0   0   1   0   1\n"
            "      0.37     4000.        0.       90.\n"
            "   190000.   120000.    10000.\n"
            "   161000.      300.\n"
            "     1500.      250.     1500.      250.\n");
    const ProcessResult r = d.run({"m300.inp", "wind.dat", "m300.table", "engine.dat"});
    EXPECT_EQ(r.status, exit_no_result) << r.err;
    const auto total = last_total(d.read("quorvel.out"));
    ASSERT_TRUE(total);
    EXPECT_GT(std::fabs(total->distance - 300.0), 5.0) << "the report's last flight misses the trip";

    const nlohmann::json j = nlohmann::json::parse(d.read("quorvel.json"), nullptr, false);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["status"], "iteration_limit");
    EXPECT_EQ(j["exit_status"], exit_no_result);
    EXPECT_EQ(j["range_met"], false);
    ASSERT_TRUE(j["trajectory"].is_object()) << "the flight is kept";
    const std::string distance = result_number(j["distance_nm"].get<double>());  // the text of the file
    EXPECT_NEAR(std::stod(distance), total->distance, 0.005 + 1e-9);
    const std::string message = "the flight covers " + distance +
                                " NM, not the trip range of 300 NM: the cost iteration reached its limit of iterations";
    EXPECT_EQ(j["message"], message);
    EXPECT_EQ(r.err, "quorvel: " + message +
                         "\nquorvel: --iteration auto may fly this trip (the bracketed iteration from the same "
                         "cruise table)\n");
    const auto items = summary_items(lines_of(r.out).at(0));
    EXPECT_EQ(items.at("status"), "iteration_limit");
    EXPECT_EQ(items.at("distance_nm"), distance);
    EXPECT_EQ(items.at("range_met"), "false");
}

// The missing table would be created at out/quorvel.out, which is also where -C out puts the
// report. The run has to refuse this clash with status 4 instead of letting one output replace the
// other.
TEST(ArgumentMode, MissingTableNamedAsTheReportIsNotWrittenOverIt) {
    ExampleDir d;
    const ProcessResult r = d.run({"-C", "out", "mission_compute.inp", "wind.dat", "out/quorvel.out", "engine.dat"});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("out/quorvel.out"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "status=input_protected\n");
}

TEST(ArgumentMode, MissingInputIsExitTwoNamingItWithoutAPrompt) {
    const struct {
        int position;
        // Position 2, the cruise table, is left out because its absence depends on the kind of run
        // and has its own tests.
        const char* role;
    } cases[] = {{0, "general input file"}, {1, "wind data file"}, {3, "engine data file"}};
    for (const auto& c : cases) {
        ExampleDir d;
        std::vector<std::string> args = {"mission_readback.inp", "wind.dat", "mission_compute.table", "engine.dat"};
        // One name is replaced at a time, so the file named in the message can only be the one at
        // this position.
        args[c.position] = "absent.dat";
        const ProcessResult r = d.run(args);
        EXPECT_EQ(r.status, 2) << c.role;
        EXPECT_NE(r.err.find(std::string(c.role) + " 'absent.dat'"), std::string::npos) << r.err;
        // Argument mode must not fall back to asking for the name, which would leave a script
        // waiting for input.
        EXPECT_EQ(r.out.find("Enter the name"), std::string::npos) << r.out;
        EXPECT_FALSE(d.exists("quorvel.out")) << c.role;
    }
}

TEST(ArgumentMode, UsageErrorsAreOneLineAndExitTwo) {
    // In order: unknown long and short options, too few and too many files, -C without its folder,
    // an option with no files, check without --general, --general without its file, and an unknown
    // option after a complete check request.
    const std::vector<std::vector<std::string>> cases = {
        {"--no-such-option"},
        {"-x", "mission_compute.inp", "wind.dat", "mission_compute.table", "engine.dat"},
        {"mission_compute.inp", "wind.dat"},
        {"mission_compute.inp", "wind.dat", "mission_compute.table", "engine.dat", "extra"},
        {"mission_compute.inp", "wind.dat", "mission_compute.table", "engine.dat", "-C"},
        {"-q"},
        {"check"},
        {"check", "--general"},
        {"check", "--general", "mission_compute.inp", "--colour"},
    };
    for (const auto& args : cases) {
        ExampleDir d;
        const ProcessResult r = d.run(args);
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(lines_of(r.err).size(), 1u) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << shown << r.err;
        // A usage error prints no status line, unlike a missing input, which also exits with 2 but
        // counts as a run.
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_FALSE(d.exists("quorvel.out")) << shown;
    }
}

TEST(ArgumentMode, HelpAndVersion) {
    ExampleDir d;
    const ProcessResult help = d.run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage:"), std::string::npos);
    EXPECT_NE(help.out.find("quorvel mission.inp wind.dat mission.table engine.dat"), std::string::npos);
    EXPECT_NE(help.out.find("--out-dir"), std::string::npos);
    const ProcessResult check_help = d.run({"check", "--help"});
    EXPECT_EQ(check_help.status, 0);
    EXPECT_NE(check_help.out.find("--general"), std::string::npos);
    const ProcessResult version = d.run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("quorvel ") + program_version + "\n");
    // Asking for help or the version must not start a run, so no report appears.
    EXPECT_FALSE(d.exists("quorvel.out"));
}

}  // namespace
}  // namespace quorvel::testing
