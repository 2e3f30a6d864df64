// Mutation test of the whole program: a few hundred deterministic mutations
// of the example files (a digit changed, a field blanked, a record removed or
// duplicated, a line cut, a letter inserted), each run as a process of the
// built program. Every run must end orderly (status 0), stop without a
// result (status 5) or end on a read error (status 2) within the time limit;
// a read error must name the file, a stop without a result must say why on
// standard error and on the report, and the report must not be empty unless
// the run stopped on the very first record. Every run that created its
// report leaves a quorvel.json that reads as JSON and tells the same ending.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/stop.h"
#include "tests/support/process.h"
#include "tests/support/test_state.h"

namespace quorvel::robust {
namespace {

using quorvel::testing::read_file;
using quorvel::testing::source_path;
using quorvel::testing::RunCase;
using quorvel::testing::RunOutcome;
using quorvel::testing::run_all;
using quorvel::testing::lines_of;

constexpr int kParallel = 4;
constexpr std::chrono::seconds kLimit{20};

// Deterministic on every platform: splitmix64.
struct Rng {
    uint64_t s;
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
};

std::string join(const std::vector<std::string>& lines) {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
}

// One mutation of text, described in `what`.
std::string mutate(const std::string& text, Rng& rng, std::string& what) {
    std::vector<std::string> lines = lines_of(text);
    if (lines.empty()) lines.push_back("");
    const size_t li = rng.below(lines.size());
    std::string& l = lines[li];
    const std::string at = "line " + std::to_string(li + 1);
    switch (rng.below(6)) {
        case 0: {  // a digit changed
            std::vector<size_t> digits;
            for (size_t i = 0; i < l.size(); ++i)
                if (l[i] >= '0' && l[i] <= '9') digits.push_back(i);
            if (digits.empty()) {
                what = at + ": no digit to change";
                break;
            }
            const size_t p = digits[rng.below(digits.size())];
            l[p] = static_cast<char>('0' + (l[p] - '0' + 1 + rng.below(9)) % 10);
            what = at + ": digit at column " + std::to_string(p + 1) + " changed";
            break;
        }
        case 1: {  // a field blanked
            const size_t p = rng.below(l.size() + 1), n = 1 + rng.below(15);
            for (size_t i = p; i < p + n && i < l.size(); ++i) l[i] = ' ';
            what = at + ": columns " + std::to_string(p + 1) + "-" + std::to_string(p + n) + " blanked";
            break;
        }
        case 2:  // a record removed
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(li));
            what = at + " removed";
            break;
        case 3:  // a record duplicated
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(li), l);
            what = at + " duplicated";
            break;
        case 4: {  // a line cut
            const size_t p = rng.below(l.size() + 1);
            l.resize(p);
            what = at + " cut after column " + std::to_string(p);
            break;
        }
        default: {  // a letter inserted
            static const char letters[] = "AEDXQezk";
            const size_t p = rng.below(l.size() + 1);
            const char c = letters[rng.below(sizeof letters - 1)];
            l.insert(p, 1, c);
            what = at + ": '" + std::string(1, c) + "' inserted at column " + std::to_string(p + 1);
            break;
        }
    }
    return join(lines);
}

// The unmutated runs the mutations start from.
struct Scenario {
    std::string name;
    std::map<std::string, std::string> files;
};

std::string example(const std::string& name) {
    const std::string t = read_file(source_path("examples/" + name));
    if (t.empty()) throw std::runtime_error("missing example " + name);
    return t;
}

std::vector<Scenario> scenarios() {
    const std::string engine = example("engine.dat"), wind = example("wind.dat");
    const std::vector<std::string> wind_mission = lines_of(example("mission_wind.inp"));
    return {
        {"compute", {{"general.inp", example("mission_compute.inp")}, {"table.dat", ""}}},
        {"read back", {{"general.inp", example("mission_readback.inp")}, {"table.dat", example("mission_compute.table")}}},
        {"wind, compute", {{"general.inp", example("mission_wind.inp")}, {"table.dat", ""}}},
        {"wind, read back",
         {{"general.inp", "   1   0   0   1   1   0   1\n" + wind_mission.at(3) + "\n" + wind_mission.at(4) + "\n"},
          {"table.dat", example("mission_wind.table")}}},
    };
}

// Mutations of one input file, spread over the scenarios given (by index).
std::vector<RunCase> cases(const std::string& file, const std::vector<size_t>& use, int count, uint64_t seed) {
    const std::vector<Scenario> all = scenarios();
    Rng rng{seed};
    std::vector<RunCase> out;
    for (int k = 0; k < count; ++k) {
        const Scenario& sc = all.at(use[static_cast<size_t>(k) % use.size()]);
        RunCase c;
        c.files = sc.files;
        c.files.emplace("engine.dat", example("engine.dat"));
        c.files.emplace("wind.dat", example("wind.dat"));
        std::string what;
        c.files[file] = mutate(c.files[file], rng, what);
        c.label = sc.name + ", " + file + " " + what;
        out.push_back(std::move(c));
    }
    return out;
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The result file of a run that created its report: complete JSON, with the
// exit status of the process and a status that goes with it.
void check_result_file(const RunOutcome& o) {
    const auto it = o.files.find("quorvel.json");
    ASSERT_NE(it, o.files.end()) << "no quorvel.json beside the report";
    const nlohmann::json j = nlohmann::json::parse(it->second, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << "quorvel.json is not complete JSON:\n" << it->second;
    EXPECT_EQ(j.value("exit_status", -1), o.status);
    const std::string status = j.value("status", "");
    if (o.status == exit_read_error) {
        EXPECT_EQ(status, "read_error");
        ASSERT_TRUE(j["read_error"].is_object());
        EXPECT_TRUE(contains(o.err, "'" + j["read_error"].value("file", "?") + "'")) << o.err;
        EXPECT_TRUE(contains(o.err, "record " + std::to_string(j["read_error"].value("record", -1)))) << o.err;
    } else if (o.status == exit_no_result) {
        // A stop, or a flight flown to its end that misses the trip range.
        if (status != "stopped") {
            EXPECT_TRUE(status == "first_flight_longer" || status == "iteration_limit") << status;
            EXPECT_EQ(j.value("range_met", true), false);
        }
    } else {
        EXPECT_TRUE(status == "converged" || status == "final_pass" || status == "first_flight_longer" ||
                    status == "iteration_limit" || status == "stopped")
            << status;
    }
}

void check(const std::vector<RunCase>& cs) {
    const std::vector<RunOutcome> outcomes = run_all(cs, kParallel, kLimit);
    int orderly = 0, read_errors = 0, stopped = 0;
    for (size_t i = 0; i < cs.size(); ++i) {
        const RunOutcome& o = outcomes[i];
        SCOPED_TRACE(cs[i].label);
        EXPECT_FALSE(o.timed_out) << "still running after " << kLimit.count() << " s";
        EXPECT_TRUE(o.status == exit_orderly || o.status == exit_read_error || o.status == exit_no_result)
            << "exit status " << o.status << "\n" << o.err;
        if (o.report_exists) check_result_file(o);
        if (o.status == 0) ++orderly;
        if (o.status == 5 && o.err.rfind("quorvel: the flight covers ", 0) != 0) {  // else a missed range
            ++stopped;
            const std::string lead = "quorvel: the run stopped without a result: ";
            ASSERT_TRUE(o.err.rfind(lead, 0) == 0) << o.err;
            // The message is the report's own text (its first line at least).
            const std::string message = o.err.substr(lead.size(), 30);
            EXPECT_TRUE(message.size() > 10 && contains(o.report, message)) << o.err;
        }
        if (o.status == 2) {
            ++read_errors;
            const bool names_a_file = contains(o.err, "'general.inp'") || contains(o.err, "'engine.dat'") ||
                                      contains(o.err, "'wind.dat'") || contains(o.err, "'table.dat'");
            EXPECT_TRUE(names_a_file && contains(o.err, "record")) << o.err;
        }
        EXPECT_TRUE(o.report_exists);
        const bool first_record =
            contains(o.err, "'general.inp', record 1,") || contains(o.err, "'general.inp', record 1:");
        if (!first_record && !o.timed_out) {
            EXPECT_FALSE(o.report.empty()) << o.err;
        }
    }
    // The mutations reach both ends: runs that go through and read errors.
    EXPECT_GT(orderly, 0);
    EXPECT_GT(read_errors, 0);
    std::printf("%zu runs: %d orderly, %d stopped without a result, %d read errors\n", cs.size(), orderly, stopped,
                read_errors);
}

TEST(Mutations, GeneralInput) { check(cases("general.inp", {0, 1, 2, 3}, 100, 11)); }
TEST(Mutations, EngineData) { check(cases("engine.dat", {1, 0}, 80, 22)); }
TEST(Mutations, WindData) { check(cases("wind.dat", {3, 2}, 60, 33)); }
TEST(Mutations, CruiseTable) { check(cases("table.dat", {1, 3}, 80, 44)); }

}  // namespace
}  // namespace quorvel::robust
