// A run seeded with the cruise optimiser's work, captured once, gives byte
// for byte the report, log and cruise table file of the run that does the
// work itself, and leaves its State bit for bit where that run leaves it; a
// seed is refused by a run of other inputs, and is not made from a general
// input that reads its table back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "driver/cruise_seed.h"
#include "driver/run.h"
#include "results/outputs.h"
#include "tests/support/process.h"
#include "tests/e2e/missions.h"
#include "tests/support/test_state.h"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string report, log, table, console, json, profile;
    std::unique_ptr<State> st = std::make_unique<State>();
};

// Runs the prompted run in-process in a fresh copy of examples/, with the
// general input `general` written as general.inp and the table file
// table.dat starting empty.
Outcome run_in_copy(const std::string& general, RunRequest req) {
    req.on_end = write_result_files;
    RunDir d;
    for (const auto& e : fs::directory_iterator(e2e::examples_dir()))
        if (e.is_regular_file()) fs::copy_file(e.path(), d.path(e.path().filename().string()));
    d.write("general.inp", general);
    d.write("table.dat", "");
    Outcome o;
    const auto here = fs::current_path();
    fs::current_path(d.dir());
    std::istringstream answers("general.inp\nwind.dat\ntable.dat\nengine.dat\n");
    std::ostringstream console;
    o.status = run_program(*o.st, req, answers, console);
    fs::current_path(here);
    o.console = console.str();
    o.report = d.read("quorvel.out");
    o.log = d.read("quorvel.log");
    o.table = d.read("table.dat");
    o.json = d.read("quorvel.json");
    o.profile = d.read("quorvel_profile.csv");
    return o;
}

CruiseSeed capture(const std::string& general) {
    CruiseSeed seed;
    std::string message;
    const int status = capture_cruise_seed(
        {"general.inp", general, source_path("examples/wind.dat"), source_path("examples/engine.dat")}, seed,
        message);
    EXPECT_EQ(status, exit_orderly) << message;
    return seed;
}

RunRequest seeded_by(const CruiseSeed& seed) {
    RunRequest req;
    req.seed = &seed;
    return req;
}

bool same_state(const State& a, const State& b) {
    const StateSnapshot sa = take_snapshot(a), sb = take_snapshot(b);
    return std::memcmp(&sa, &sb, sizeof sa) == 0;
}

void expect_same_run(const Outcome& plain, const Outcome& seeded, int64_t seed_calls) {
    ASSERT_EQ(plain.status, exit_orderly);
    EXPECT_EQ(seeded.status, plain.status);
    EXPECT_TRUE(e2e::first_difference(plain.report, seeded.report).empty())
        << "report: " << e2e::first_difference(plain.report, seeded.report);
    EXPECT_TRUE(e2e::first_difference(plain.log, seeded.log).empty())
        << "log: " << e2e::first_difference(plain.log, seeded.log);
    EXPECT_FALSE(plain.table.empty());
    EXPECT_EQ(seeded.table, plain.table) << "the cruise table file differs";
    EXPECT_EQ(seeded.console, plain.console);
    EXPECT_FALSE(plain.json.empty());
    EXPECT_EQ(seeded.json, plain.json) << "quorvel.json differs";
    EXPECT_EQ(seeded.profile, plain.profile) << "quorvel_profile.csv differs";
    EXPECT_TRUE(same_state(*plain.st, *seeded.st)) << "the States differ at the end of the runs";
    // The seeded run skipped exactly the engine-model calls of the optimiser.
    EXPECT_GT(seed_calls, 0);
    EXPECT_EQ(seeded.st->engepr_calls + seed_calls, plain.st->engepr_calls);
}

std::vector<std::string> computing_missions() {
    std::vector<std::string> names;
    for (const std::string& n : e2e::mission_names())
        if (e2e::read_mission(n).computes_table()) names.push_back(n);
    return names;
}

class SeededRun : public ::testing::TestWithParam<std::string> {};

TEST_P(SeededRun, IsByteIdenticalToTheRunThatComputesTheTable) {
    const e2e::Mission m = e2e::read_mission(GetParam());
    const std::string general = read_file(source_path("examples/" + m.answers[0]));
    const CruiseSeed seed = capture(general);
    const Outcome plain = run_in_copy(general, {});
    const Outcome seeded = run_in_copy(general, seeded_by(seed));
    expect_same_run(plain, seeded, seed.engepr_calls);
}

// A seed made for runs that keep only counts of lines has no text, the same
// state and result, and the counts of the text seed's lines; a run that
// keeps its outputs' text refuses it.
TEST_P(SeededRun, WithoutTextCountsTheLinesOfTheTextSeed) {
    const e2e::Mission m = e2e::read_mission(GetParam());
    const std::string general = read_file(source_path("examples/" + m.answers[0]));
    const CruiseSeed text = capture(general);
    CruiseSeed counts;
    std::string message;
    SeedInputs in{"general.inp", general, source_path("examples/wind.dat"), source_path("examples/engine.dat")};
    in.keep_text = false;
    ASSERT_EQ(capture_cruise_seed(in, counts, message), exit_orderly) << message;
    EXPECT_TRUE(counts.report.empty() && counts.log.empty() && counts.table.empty());
    const auto lines = [](const std::string& t) { return static_cast<int64_t>(std::count(t.begin(), t.end(), '\n')); };
    EXPECT_EQ(counts.report_lines, lines(text.report));
    EXPECT_EQ(counts.log_lines, lines(text.log));
    EXPECT_EQ(counts.table_lines, lines(text.table));
    EXPECT_GT(counts.table_lines, 0);
    EXPECT_EQ(counts.engepr_calls, text.engepr_calls);
    EXPECT_EQ(std::memcmp(&counts.state, &text.state, sizeof text.state), 0);
    const Outcome refused = run_in_copy(general, seeded_by(counts));
    EXPECT_EQ(refused.status, exit_fault);
}

INSTANTIATE_TEST_SUITE_P(Examples, SeededRun, ::testing::ValuesIn(computing_missions()),
                         [](const auto& p) { return p.param; });

// The seeds of a sweep that keep only their count of lines read the engine
// data once: a seed given the engine data another seed read (with the same
// print code) leaves the State bit for bit and the same counts of lines as
// the seed that reads them itself; one that keeps its text, or reads with
// another print code, reads them itself (and the holder keeps the first
// reading's).
TEST(CruiseSeed, EngineDataReadOnceServeTheSeedsThatCountTheirLines) {
    const std::string base = read_file(source_path("examples/mission_compute.inp"));
    const auto capture_with = [](const std::string& general, SharedEngineData* shared, bool keep_text) {
        CruiseSeed seed;
        std::string message;
        SeedInputs in{"general.inp", general, source_path("examples/wind.dat"), source_path("examples/engine.dat")};
        in.keep_text = keep_text;
        in.engine_data = shared;
        EXPECT_EQ(capture_cruise_seed(in, seed, message), exit_orderly) << message;
        return seed;
    };
    const auto same_seed = [](const CruiseSeed& a, const CruiseSeed& b) {
        EXPECT_EQ(std::memcmp(&a.state, &b.state, sizeof a.state), 0);
        EXPECT_EQ(a.report_lines, b.report_lines);
        EXPECT_EQ(a.log_lines, b.log_lines);
        EXPECT_EQ(a.table_lines, b.table_lines);
        EXPECT_EQ(a.engepr_calls, b.engepr_calls);
    };
    // The time cost (record 2) changed, as a time-cost sweep changes it.
    auto lines = lines_of(base);
    ASSERT_EQ(lines.size(), 5u);
    std::string other = base;
    other.replace(other.find(lines[1]), lines[1].size(), lines[1].substr(0, 10) + "     1800." + lines[1].substr(20));
    ASSERT_NE(other, base);

    SharedEngineData shared;
    const CruiseSeed first = capture_with(base, &shared, false);
    ASSERT_TRUE(shared.read.has_value());
    EXPECT_GT(shared.read->report_lines + shared.read->log_lines, 0);
    same_seed(first, capture_with(base, nullptr, false));
    for (const std::string& g : {base, other}) same_seed(capture_with(g, &shared, false), capture_with(g, nullptr, false));

    // Text kept: read as always, the holder untouched.
    SharedEngineData unused;
    const CruiseSeed with_text = capture_with(base, &unused, true);
    EXPECT_FALSE(unused.read.has_value());
    EXPECT_EQ(with_text.report, capture_with(base, nullptr, true).report);

    // A holder filled with other engine tables and another print code is
    // not used.
    SharedEngineData odd;
    odd.read = EngineDataRead{shared.read->iprint + 1, {}, 0, 0};
    same_seed(capture_with(base, &odd, false), first);
}

// Records 4 and 5 are not part of the seed: one seed serves missions of other
// take-off weights, ranges and end conditions.
TEST(CruiseSeed, ServesAnotherTakeOffWeightRangeAndEndConditions) {
    const std::string base = read_file(source_path("examples/mission_compute.inp"));
    const CruiseSeed seed = capture(base);
    const auto lines = lines_of(base);
    ASSERT_EQ(lines.size(), 5u);
    for (const std::string& r45 : {std::string("   180000.     1200.\n     1500.      250.     1500.      250.\n"),
                                   std::string("   170000.      800.\n        0.      200.     2000.      250.\n")}) {
        const std::string general = lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + r45;
        const Outcome plain = run_in_copy(general, {});
        const Outcome seeded = run_in_copy(general, seeded_by(seed));
        expect_same_run(plain, seeded, seed.engepr_calls);
    }
}

// The way a sweep runs a case: argument mode, the general input given as
// text, no cruise table file, no output written, messages kept. It ends
// where the prompted run of that input as a file ends, with and without the
// seed.
TEST(CruiseSeed, ArgumentModeFromTextWithoutFilesEndsWhereThePromptedRunEnds) {
    const std::string base = read_file(source_path("examples/mission_wind.inp"));
    const CruiseSeed seed = capture(base);
    const Outcome plain = run_in_copy(base, {});
    ASSERT_EQ(plain.status, exit_orderly);
    RunDir d;
    for (const CruiseSeed* s : {static_cast<const CruiseSeed*>(nullptr), &seed}) {
        RunRequest req;
        req.given = true;
        req.general = d.path("named-only.inp").string();
        req.wind = source_path("examples/wind.dat");
        req.engine = source_path("examples/engine.dat");
        req.table = d.path("never.table").string();
        req.out_dir = d.path("out").string();
        req.general_text = &base;
        req.no_table_file = true;
        req.discard_outputs = true;
        req.seed = s;
        std::ostringstream errors, console;
        req.error_out = &errors;
        auto st = std::make_unique<State>();
        std::istringstream no_input;
        EXPECT_EQ(run_program(*st, req, no_input, console), exit_orderly) << errors.str();
        EXPECT_TRUE(same_state(*plain.st, *st)) << (s ? "seeded" : "unseeded");
        EXPECT_EQ(errors.str(), "");
        EXPECT_FALSE(fs::exists(d.path("never.table")));
        EXPECT_TRUE(fs::is_empty(d.dir())) << "a run that discards its outputs left a file";
    }
    // A read error's message goes to error_out and names the file as given.
    RunRequest req;
    req.given = true;
    req.general = "named-only.inp";
    req.wind = source_path("examples/wind.dat");
    req.engine = source_path("examples/engine.dat");
    const std::string cut = lines_of(base)[0] + "\n";
    req.general_text = &cut;
    req.no_table_file = true;
    req.discard_outputs = true;
    std::ostringstream errors, console;
    req.error_out = &errors;
    auto st = std::make_unique<State>();
    std::istringstream no_input;
    EXPECT_EQ(run_program(*st, req, no_input, console), exit_read_error);
    EXPECT_NE(errors.str().find("'named-only.inp', record 2"), std::string::npos) << errors.str();
}

// A seed holds what records 1 to 3 produce: a run that differs from it in
// any one run option of record 1, or in record 2 or 3, refuses it as a
// program fault instead of going on with another run's cruise table.
TEST(CruiseSeed, IsRefusedByARunOfAnyOtherOptionCostOrWeights) {
    const std::string base = read_file(source_path("examples/mission_compute.inp"));
    const CruiseSeed seed = capture(base);
    const auto l = lines_of(base);
    ASSERT_EQ(l[0], "   0   0   0   0   1   0   1");
    const struct {
        const char* what;
        std::string r1, r2, r3;
    } cases[] = {
        {"trace printing on", "   0   1   0   0   1   0   1", l[1], l[2]},
        {"speed and power setting", "   0   0   1   0   1   0   1", l[1], l[2]},
        {"wind run", "   0   0   0   1   1   0   1", l[1], l[2]},
        {"tabulated fuel flow", "   0   0   0   0   2   0   1", l[1], l[2]},
        {"engine data echo", "   0   0   0   0   1   1   1", l[1], l[2]},
        {"no 250-knot limit", "   0   0   0   0   1   0   0", l[1], l[2]},
        {"another time cost", l[0], "      0.37     2600.        0.       90.", l[2]},
        {"another weight step", l[0], l[1], "   190000.   120000.     5000."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string general = c.r1 + "\n" + c.r2 + "\n" + c.r3 + "\n" + l[3] + "\n" + l[4] + "\n";
        RunRequest req = seeded_by(seed);
        std::ostringstream errors;
        req.error_out = &errors;
        const Outcome o = run_in_copy(general, req);
        EXPECT_EQ(o.status, exit_fault);
        EXPECT_NE(errors.str().find("computed from other general-input records"), std::string::npos) << errors.str();
    }
}

TEST(CruiseSeed, IsNotMadeFromAGeneralInputThatReadsItsTableBack) {
    CruiseSeed seed;
    std::string message;
    const int status = capture_cruise_seed({"general.inp", read_file(source_path("examples/mission_readback.inp")),
                                            source_path("examples/wind.dat"), source_path("examples/engine.dat")},
                                           seed, message);
    EXPECT_EQ(status, exit_read_error);
    EXPECT_NE(message.find("reads its cruise table back"), std::string::npos) << message;
}

TEST(CruiseSeed, CaptureStopsOnAMissingRecordWithTheReadError) {
    const std::string general = "   0   0   0   0   1   0   1\n      0.37     2500.        0.       90.\n";
    CruiseSeed seed;
    std::string message;
    const int status = capture_cruise_seed(
        {"general.inp", general, source_path("examples/wind.dat"), source_path("examples/engine.dat")}, seed,
        message);
    EXPECT_EQ(status, exit_read_error);
    EXPECT_NE(message.find("general.inp"), std::string::npos) << message;
    EXPECT_NE(message.find("record 3"), std::string::npos) << message;
}

}  // namespace
}  // namespace quorvel::testing
