// The climb and descent profiles a sweep's thread keeps from case to case
// (state/profile_memo.h) change nothing a case computes: runs of several
// flights, one after the other and lending one memo as a sweep's thread
// does, end with every block, the whole result (its JSON and profile CSV)
// and every line count of the runs that fly every profile themselves; and
// every profile the memo gives, flown again from the same state, leaves the
// same blocks, rows and line counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "driver/run.h"
#include "results/json.h"
#include "results/profile.h"
#include "state/memo.h"
#include "state/profile_memo.h"
#include "state/snapshot.h"
#include "tests/e2e/missions.h"
#include "tests/support/process.h"
#include "tests/support/test_state.h"

namespace quorvel::testing {
namespace {

struct Outcome {
    int status = -1;
    StateSnapshot blocks;
    std::string json, profile;
    int64_t report_lines = 0, log_lines = 0;
};

// The general input with record 4's take-off weight and trip range replaced
// (columns 1-10 and 11-20).
std::string with_flight(const std::string& general, float weight, float range) {
    std::vector<std::string> l = lines_of(general);
    char fields[32];
    std::snprintf(fields, sizeof fields, "%9.0f.%9.0f.", weight, range);
    std::string r4 = l.at(3);
    r4.resize(std::max<size_t>(r4.size(), 20), ' ');
    r4.replace(0, 20, fields);
    l[3] = r4;
    std::string out;
    for (const std::string& s : l) out += s + "\n";
    return out;
}

// A case the way a sweep runs it: argument mode, the general input as text,
// no file written, the report and log keeping only their count of lines.
// How a case flies: its cost iteration and refinement.
struct Variant {
    const char* name;
    IterationChoice iteration;
    RefineMode refine;
    std::vector<float> ranges;  // NM, flown at two take-off weights
};

// A run in argument mode of the general input text given, with the shipped
// wind and engine data and no cruise table file.
RunRequest case_request(const std::string& general) {
    RunRequest req;
    req.given = true;
    req.general = "case.inp";
    req.wind = source_path("examples/wind.dat");
    req.engine = source_path("examples/engine.dat");
    req.general_text = &general;
    req.no_table_file = true;
    return req;
}

Outcome run_case(const std::string& general, EvaluationMemo* memo, ProfileMemo* profiles,
                 const Variant& how = {"fitted", IterationChoice::fitted, RefineMode::off, {}}) {
    RunRequest req = case_request(general);
    req.iteration = how.iteration;
    req.refine = how.refine;
    req.discard_outputs = true;
    req.memo = memo;
    req.trim_memo = memo;
    req.profiles = profiles;
    std::ostringstream errors, console;
    req.error_out = &errors;
    auto st = std::make_unique<State>();
    std::istringstream no_input;
    Outcome o;
    o.status = run_program(*st, req, no_input, console);
    o.blocks = take_snapshot(*st);
    o.json = result_json_text(st->result);
    o.profile = profile_csv(st->result);
    o.report_lines = st->units.report.lines_written();
    o.log_lines = st->units.log.lines_written();
    return o;
}

// Two take-off weights (two flights), each at three trip ranges.
std::vector<std::string> cases_of(const std::string& mission,
                                  const std::vector<float>& ranges = {600.0f, 1300.0f, 2100.0f}) {
    const std::string general = read_file(source_path("examples/" + mission + ".inp"));
    const std::string r4 = lines_of(general).at(3);
    const float weight = std::stof(r4.substr(0, 10));
    std::vector<std::string> cases;
    for (float w : {weight, weight - 10000.0f})
        for (float range : ranges) cases.push_back(with_flight(general, w, range));
    return cases;
}

std::vector<std::string> computing_missions() {
    std::vector<std::string> names;
    for (const std::string& n : e2e::mission_names()) {
        const e2e::Mission m = e2e::read_mission(n);
        const std::vector<std::string> l = lines_of(read_file(source_path("examples/" + n + ".inp")));
        if (m.computes_table() && l.size() >= 4 && !l[3].empty()) names.push_back(n);
    }
    return names;
}

// The refinement's final passes and the second iteration of auto fly their
// profiles through the memo too.
// Auto's second iteration is flown where the fitted one misses the trip,
// as it does for some examples at 150 to 400 NM.
const Variant kVariants[] = {
    {"fitted", IterationChoice::fitted, RefineMode::off, {600.0f, 1300.0f, 2100.0f}},
    {"refined", IterationChoice::fitted, RefineMode::percentage, {600.0f, 1300.0f, 2100.0f}},
    {"auto", IterationChoice::automatic, RefineMode::off, {150.0f, 200.0f, 400.0f, 1300.0f}},
};

class ProfileMemoRuns : public ::testing::TestWithParam<std::tuple<std::string, Variant>> {};

TEST_P(ProfileMemoRuns, EndWhereTheRunsThatFlyEveryProfileEnd) {
    const auto& [mission, how] = GetParam();
    const std::vector<std::string> cases = cases_of(mission, how.ranges);
    EvaluationMemo memo;
    ProfileMemo profiles;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i + 1));
        const Outcome plain = run_case(cases[i], nullptr, nullptr, how);
        const Outcome kept = run_case(cases[i], &memo, &profiles, how);
        // Every case flies: a flight ends the iteration (exit 0) or leaves
        // no result for the trip (exit 5), never a read error or a fault.
        EXPECT_TRUE(plain.status == exit_orderly || plain.status == exit_no_result) << plain.status;
        EXPECT_NE(plain.json.find("\"trajectory\""), std::string::npos);
        EXPECT_EQ(kept.status, plain.status);
        EXPECT_EQ(std::memcmp(&kept.blocks, &plain.blocks, sizeof plain.blocks), 0) << "the blocks differ";
        EXPECT_EQ(kept.json, plain.json);
        EXPECT_EQ(kept.profile, plain.profile);
        EXPECT_EQ(kept.report_lines, plain.report_lines);
        EXPECT_EQ(kept.log_lines, plain.log_lines);
    }
    // Cases that differ only in their range share profiles: the memo gave
    // some, or this test proves nothing.
    EXPECT_GT(profiles.hits, 0);
}

TEST_P(ProfileMemoRuns, EveryProfileGivenIsTheOneFlownAgain) {
    const auto& [mission, how] = GetParam();
    EvaluationMemo memo;
    ProfileMemo profiles;
    profiles.verify = true;
    for (const std::string& c : cases_of(mission, how.ranges)) run_case(c, &memo, &profiles, how);
    EXPECT_GT(profiles.hits, 0);
    EXPECT_EQ(profiles.mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(ComputingMissions, ProfileMemoRuns,
                         ::testing::Combine(::testing::ValuesIn(computing_missions()), ::testing::ValuesIn(kVariants)),
                         [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param).name; });

// Each flight of the refinement goes back to its start by the working
// blocks alone (state/snapshot.h): the runs end as those that put back the
// whole snapshot end (every block, the JSON and the profile CSV), and no
// flight changes the engine, wind or cruise tables it leaves alone, in runs
// that keep their profiles or fly them all, at every trip range of every
// computing example.
TEST(RefinementRestores, TheWorkingBlocksPutBackWhatTheWholeSnapshotDoes) {
    int32_t flights = 0;
    for (const std::string& mission : computing_missions()) {
        EvaluationMemo memo;
        ProfileMemo profiles;
        for (const std::string& c : cases_of(mission)) {
            for (ProfileMemo* kept : {static_cast<ProfileMemo*>(nullptr), &profiles}) {
                SCOPED_TRACE(mission + (kept != nullptr ? ", profiles kept" : ""));
                Outcome o[2];
                int32_t changed = 0;
                for (const bool whole : {false, true}) {
                    RunRequest req = case_request(c);
                    req.refine = RefineMode::percentage;
                    req.discard_outputs = true;
                    req.profiles = kept;
                    req.memo = kept != nullptr ? &memo : nullptr;
                    req.check_fixed_blocks = true;
                    req.whole_restores = whole;
                    std::ostringstream errors, console;
                    req.error_out = &errors;
                    auto st = std::make_unique<State>();
                    std::istringstream no_input;
                    Outcome& out = o[whole ? 1 : 0];
                    out.status = run_program(*st, req, no_input, console);
                    out.blocks = take_snapshot(*st);
                    out.json = result_json_text(st->result);
                    out.profile = profile_csv(st->result);
                    changed += st->result.refinement.fixed_blocks_changed;
                    if (!whole) flights += st->result.refinement.flights;
                }
                EXPECT_EQ(changed, 0) << "a flight changed the engine, wind or cruise tables";
                EXPECT_EQ(o[0].status, o[1].status);
                EXPECT_EQ(std::memcmp(&o[0].blocks, &o[1].blocks, sizeof o[0].blocks), 0) << "the blocks differ";
                EXPECT_EQ(o[0].json, o[1].json);
                EXPECT_EQ(o[0].profile, o[1].profile);
            }
        }
    }
    // The refinement flew, or the test saw nothing.
    EXPECT_GT(flights, 0);
}

// A case whose report keeps only its count of lines counts, line for line,
// the report and log a run that writes them holds (the count-only report is
// given counts in place of text in several places). Not so with the
// refinement, whose report holds the text of the chosen flight alone but
// counts the lines of every flight it flew.
class CountOnlyRun : public ::testing::TestWithParam<std::string> {};

TEST_P(CountOnlyRun, CountsTheLinesOfTheWrittenReportAndLog) {
    const std::string& mission = GetParam();
    const std::string general = cases_of(mission).at(1);
    const Outcome counted = run_case(general, nullptr, nullptr);
    RunDir d;
    RunRequest req = case_request(general);
    req.out_dir = d.dir().string();
    std::ostringstream errors, console;
    req.error_out = &errors;
    auto st = std::make_unique<State>();
    std::istringstream no_input;
    EXPECT_EQ(run_program(*st, req, no_input, console), counted.status) << errors.str();
    const auto newlines = [](const std::string& t) { return static_cast<int64_t>(std::count(t.begin(), t.end(), '\n')); };
    EXPECT_EQ(newlines(d.read("quorvel.out")), counted.report_lines);
    EXPECT_EQ(newlines(d.read("quorvel.log")), counted.log_lines);
}

INSTANTIATE_TEST_SUITE_P(ComputingMissions, CountOnlyRun, ::testing::ValuesIn(computing_missions()),
                         [](const auto& info) { return info.param; });

// A run whose report keeps its text flies every profile itself (the memo
// holds no text), and so does a run without a memo.
TEST(ProfileMemo, IsNotUsedByARunThatKeepsItsReport) {
    const std::string general = read_file(source_path("examples/mission_compute.inp"));
    ProfileMemo profiles;
    RunDir d;
    RunRequest req = case_request(general);
    req.out_dir = d.dir().string();
    req.profiles = &profiles;
    std::ostringstream errors, console;
    req.error_out = &errors;
    auto st = std::make_unique<State>();
    std::istringstream no_input;
    EXPECT_EQ(run_program(*st, req, no_input, console), exit_orderly) << errors.str();
    EXPECT_EQ(profiles.hits + profiles.misses, 0);
    EXPECT_EQ(profiles.size(), 0u);
}

// Full, the memo keeps the profiles found most often and takes the place of
// one never found.
TEST(ProfileMemo, FullItReplacesAProfileFoundFewestTimes) {
    ProfileMemo m(3);
    std::vector<std::unique_ptr<ProfileKey>> keys;
    for (int i = 0; i < 4; ++i) {
        keys.push_back(std::make_unique<ProfileKey>());
        keys.back()->e_top = static_cast<uint32_t>(i + 1);
    }
    auto hash = [&](int i) { return profile_hash(keys[i].get(), sizeof(ProfileKey)); };
    for (int i = 0; i < 3; ++i) {
        ProfileEntry& e = m.slot(hash(i));
        e.key = *keys[i];
        m.made(e);
    }
    ASSERT_NE(m.find(*keys[0], hash(0)), nullptr);
    ASSERT_NE(m.find(*keys[2], hash(2)), nullptr);
    ProfileEntry& e = m.slot(hash(3));  // key 2 (index 1) was never found
    e.key = *keys[3];
    m.made(e);
    EXPECT_EQ(m.size(), 3u);
    EXPECT_NE(m.find(*keys[0], hash(0)), nullptr);
    EXPECT_EQ(m.find(*keys[1], hash(1)), nullptr);
    EXPECT_NE(m.find(*keys[2], hash(2)), nullptr);
    EXPECT_NE(m.find(*keys[3], hash(3)), nullptr);
}

// Found often long ago counts for nothing: a profile of a flight the thread
// has finished gives way to those of the flight it runs, found once or never.
TEST(ProfileMemo, FullItReplacesTheProfileLeastRecentlyUsed) {
    ProfileMemo m(3);
    std::vector<std::unique_ptr<ProfileKey>> keys;
    for (int i = 0; i < 5; ++i) {
        keys.push_back(std::make_unique<ProfileKey>());
        keys.back()->e_top = static_cast<uint32_t>(i + 1);
    }
    auto hash = [&](int i) { return profile_hash(keys[i].get(), sizeof(ProfileKey)); };
    auto add = [&](int i) {
        ProfileEntry& e = m.slot(hash(i));
        e.key = *keys[i];
        m.made(e);
    };
    add(0);
    for (int k = 0; k < 5; ++k) ASSERT_NE(m.find(*keys[0], hash(0)), nullptr);
    add(1);
    add(2);
    ASSERT_NE(m.find(*keys[1], hash(1)), nullptr);
    add(3);  // key 0, found five times, was used before 1 and 2 were made
    EXPECT_EQ(m.find(*keys[0], hash(0)), nullptr);
    add(4);  // key 2, never found, is now the oldest; key 1 was found after it was made
    EXPECT_EQ(m.find(*keys[2], hash(2)), nullptr);
    EXPECT_EQ(m.size(), 3u);
    for (int i : {1, 3, 4}) EXPECT_NE(m.find(*keys[i], hash(i)), nullptr) << "key " << i;
}

}  // namespace
}  // namespace quorvel::testing
