// What a run of a mission file tells about itself: a stopped run never
// meets its range; the checker's warnings and those only the run finds, on
// standard error and in quorvel.json, each with its hint in the user's
// terms, and --strict, which makes any of them an input error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/stop.h"
#include "tests/support/process.h"

namespace quorvel::testing {
namespace {

// The example mission with some of its values replaced, line by line: each
// key = value line whose key is in `values` takes the value given there.
std::string edited_mission(const ExampleDir& d, const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    for (const std::string& line : lines_of(d.read("mission_compute.toml"))) {
        std::string l = line;
        for (const auto& [key, value] : values)
            if (l.rfind(key + " = ", 0) == 0) l = key + " = " + value;
        out += l + "\n";
    }
    return out;
}

nlohmann::json json_of(const ExampleDir& d, const std::string& folder) {
    return nlohmann::json::parse(d.read(folder + "/quorvel.json"));
}

TEST(RangeMet, AStoppedRunAfterAFlightOfTheWholeRangeHasNotMetIt) {
    // The lighter take-off weight, longer trip and warmer day: the last
    // flight printed covers the range, then the final pass's cruise weight
    // falls below the lightest cruise weight and the run stops.
    ExampleDir d;
    d.write("long.toml", edited_mission(d, {{"range_nm", "2437.0"},
                                            {"takeoff_weight_lb", "161000.0"},
                                            {"time_cost_usd_per_hr", "1250.0"},
                                            {"temp_dev_k", "8.0"},
                                            {"cruise_table", "\"long.table\""}}));
    const ProcessResult r = d.run({"run", "long.toml", "-C", "out"});
    EXPECT_EQ(r.status, exit_no_result) << r.err;
    const auto j = json_of(d, "out");
    EXPECT_EQ(j["status"], "stopped");
    ASSERT_FALSE(j["trajectory"].is_null());  // it printed a flight before it stopped
    EXPECT_EQ(j["range_met"], false);
    EXPECT_EQ(r.out.find("range_met=true"), std::string::npos) << r.out;
}

// The lines of standard error that say a warning, without their prefix.
std::vector<std::string> warning_lines(const std::string& err) {
    std::vector<std::string> w;
    for (const std::string& l : lines_of(err))
        if (l.rfind("quorvel: warning: ", 0) == 0) w.push_back(l.substr(18));
    return w;
}

// The user's slips, one at a time in the example mission (0.37 $/lb, 2500
// $/hr, 185,000 lb, 1500 NM, cruise weights 190,000 to 120,000 lb by
// 10,000): the code and key of the warning, the value as typed, a piece of
// its hint, and the codes of what the run itself finds.
struct Slip {
    const char* label;
    const char* key;
    const char* value;
    const char* code;
    const char* json_key;
    float json_value;
    const char* hint;
    std::vector<std::string> run_codes;  // the run's own warnings
    int status;                          // of the run without --strict
};

const std::vector<Slip>& slips() {
    static const std::vector<Slip> s = {
        // Above the heaviest cruise weight: the climb fuel estimate's first
        // look-up is at the take-off weight itself, above the table.
        {"195,000 lb", "takeoff_weight_lb", "195000.0", "takeoff_above_cruise_weights", "takeoff_weight_lb", 195000.0f,
         "raise the first cruise weight to at least the take-off weight", {"cruise_weight_outside_table"},
         exit_orderly},
        // The issue's own words; 35 x 100 x 0.37 $/lb = 1295 $/hr.
        {"35 $/hr", "time_cost_usd_per_hr", "35.0", "time_cost_as_cost_index", "time_cost_usd_per_hr", 35.0f,
         "did you mean cost_index = 35? (at 0.37 $/lb that is a time cost of 1295 $/hr)", {}, exit_orderly},
        // Flight level 015 is 15 hundred feet.
        {"15 ft", "final_altitude_ft", "15.0", "altitude_as_flight_level", "final_altitude_ft", 15.0f,
         "flight level 015 is 1500 ft", {}, exit_orderly},
        // 78,018 kg x 2.2046 = 171,998.5 lb, between 120,000 and 190,000 lb;
        // as pounds it is below the lightest cruise weight, where the run stops.
        {"78,018 lb", "takeoff_weight_lb", "78018.0", "weight_in_kg", "takeoff_weight_lb", 78018.0f,
         "a weight in kg? 78018 kg is 171998 lb", {}, exit_no_result},
        // 37 cents is 0.37 $/lb; above the 10 $/lb bound.
        {"37 $/lb", "fuel_cost_usd_per_lb", "37.0", "fuel_cost_in_cents", "fuel_cost_usd_per_lb", 37.0f,
         "a fuel cost in cents? 37 cents is 0.37 $/lb", {}, exit_orderly},
        // Above the 6,000 NM bound, and beyond what 65,000 lb of weights
        // between take-off and the lightest cruise weight carry: at the
        // optimum cruise's 0.06 NM/lb or so, under 4,000 NM.
        {"8,000 NM", "range_nm", "8000.0", "out_of_bounds", "range_nm", 8000.0f, "outside 50 to 6000 NM",
         {"range_beyond_weights"}, exit_no_result},
    };
    return s;
}

TEST(RunWarnings, EachSlipIsALineOnStandardErrorAnEntryOfTheJsonAndItsHint) {
    ExampleDir d;
    std::vector<Process> runs;
    for (const Slip& s : slips()) {
        const std::string name = std::string("slip_") + s.key + "_" + s.value + ".toml";
        d.write(name, edited_mission(d, {{s.key, s.value}, {"cruise_table", "\"" + name + ".table\""}}));
        Process p;
        p.dir = d.dir();
        p.stdin_closed = true;
        p.args = {"run", name, "-q", "-C", name + ".out"};
        runs.push_back(p);
        p.args = {"run", name, "-q", "--strict", "-C", name + ".strict"};
        runs.push_back(p);
    }
    const std::vector<ProcessResult> done = run_processes(runs, 6);
    for (size_t i = 0; i < slips().size(); ++i) {
        const Slip& s = slips()[i];
        SCOPED_TRACE(s.label);
        const ProcessResult& plain = done[2 * i];
        const ProcessResult& strict = done[2 * i + 1];
        const std::string name = std::string("slip_") + s.key + "_" + s.value + ".toml";
        EXPECT_EQ(plain.status, s.status) << plain.err;
        const auto j = json_of(d, name + ".out");
        // The JSON holds every warning standard error says, in its order.
        const auto lines = warning_lines(plain.err);
        ASSERT_EQ(lines.size(), j["warnings"].size()) << plain.err;
        for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k], j["warnings"][k]["message"]);
        ASSERT_GE(j["warnings"].size(), 1u + s.run_codes.size()) << plain.err;
        const auto& w = j["warnings"][0];
        EXPECT_EQ(w["code"], s.code);
        EXPECT_EQ(w["key"], s.json_key);
        EXPECT_EQ(w["value"].get<float>(), s.json_value);
        const std::string message = w["message"];
        // Named by the mission's file, line and key; no hint about columns,
        // which a mission file has none of.
        EXPECT_EQ(message.rfind(name + ", line ", 0), 0u) << message;
        EXPECT_NE(message.find(s.hint), std::string::npos) << message;
        EXPECT_EQ(message.find("column"), std::string::npos) << message;
        std::set<std::string> codes;
        for (const auto& x : j["warnings"]) codes.insert(x["code"].get<std::string>());
        for (const std::string& c : s.run_codes) EXPECT_EQ(codes.count(c), 1u) << c << "\n" << plain.err;
        // --strict: exit 2 with the same warning lines, and nothing run.
        EXPECT_EQ(strict.status, exit_read_error) << strict.err;
        EXPECT_NE(strict.err.find("--strict"), std::string::npos) << strict.err;
        EXPECT_NE(strict.err.find(s.hint), std::string::npos) << strict.err;
        EXPECT_FALSE(std::filesystem::exists(d.path(name + ".strict"))) << strict.err;
    }
}

TEST(RunWarnings, StrictInTheMissionFileIsStrictOnTheCommand) {
    ExampleDir d;
    d.write("strict.toml", edited_mission(d, {{"time_cost_usd_per_hr", "35.0"}, {"bracketed", "false\nstrict = true"}}));
    const ProcessResult r = d.run({"run", "strict.toml", "-C", "out"});
    EXPECT_EQ(r.status, exit_read_error) << r.err;
    EXPECT_NE(r.err.find("did you mean cost_index = 35?"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(d.path("out")));
    // Without it the same mission runs, and warns.
    d.write("plain.toml", edited_mission(d, {{"time_cost_usd_per_hr", "35.0"}, {"cruise_table", "\"plain.table\""}}));
    EXPECT_EQ(d.run({"run", "plain.toml", "-q", "-C", "out"}).status, exit_orderly);
}

TEST(RunWarnings, AStopOnACruiseWeightOutsideTheTableSaysItsCauseAndRemedy) {
    // 8,000 NM from 185,000 lb: the final pass's cruise weight falls below the
    // lightest cruise weight, 120,000 lb.
    ExampleDir d;
    d.write("far.toml", edited_mission(d, {{"range_nm", "8000.0"}, {"cruise_table", "\"far.table\""}}));
    const ProcessResult r = d.run({"run", "far.toml", "-C", "out"});
    EXPECT_EQ(r.status, exit_no_result) << r.err;
    const std::string cause =
        "the landing weight would be below the lightest cruise weight, 120,000 lb: the trip is too long for this "
        "take-off weight, or add lighter cruise weights";
    EXPECT_NE(r.err.find("\nquorvel: " + cause + "\n"), std::string::npos) << r.err;
    const std::string message = json_of(d, "out")["message"];
    EXPECT_EQ(message.size() - message.rfind("; " + cause), cause.size() + 2) << message;
    // The report keeps its own text.
    EXPECT_EQ(d.read("out/quorvel.out").find("lighter cruise weights"), std::string::npos);
}

TEST(RunWarnings, StrictMakesAWarningOnlyTheRunFindsAnInputError) {
    // The read-back mission whose take-off weight, 200,000 lb, is above the
    // heaviest weight of the table it reads: the check has no cruise weights
    // to judge, the run finds it.
    ExampleDir d;
    const ProcessResult plain = d.run({"run", "mission_stopped.toml", "-q", "-C", "plain"});
    EXPECT_EQ(plain.status, exit_no_result) << plain.err;
    const ProcessResult strict = d.run({"run", "mission_stopped.toml", "-q", "--strict", "-C", "strict"});
    EXPECT_EQ(strict.status, exit_read_error) << strict.err;
    const auto j = json_of(d, "strict");
    EXPECT_EQ(j["status"], "read_error");
    EXPECT_EQ(j["warnings"][0]["code"], "takeoff_above_cruise_weights");
    EXPECT_EQ(j["range_met"], nullptr);  // no flight: it stopped before one
    EXPECT_EQ(std::string(j["message"]).rfind("--strict: ", 0), 0u) << j["message"];
}

// The other warnings of the checker, through quorvel run --strict: each is
// its line on standard error and refuses the run.
TEST(RunWarnings, EveryWarningOfTheCheckerRefusesAStrictRun) {
    const struct {
        std::vector<std::pair<std::string, std::string>> values;
        const char* says;
    } cases[] = {
        {{{"fuel_cost_usd_per_lb", "0.0"}}, "key costs.fuel_cost_usd_per_lb: 0 $/lb is zero or below"},
        {{{"time_cost_usd_per_hr", "200000.0"}}, "is outside 0 to 100000 $/hr"},
        {{{"range_nm", "0.0"}}, "key mission.range_nm: 0 NM is zero or below"},
        {{{"temp_dev_k", "45.0"}}, "is outside -40 to 40 K"},
        {{{"initial_altitude_ft", "50000.0"}}, "is outside -2000 to 45000 ft"},
        {{{"final_kias", "90.0"}}, "is outside 100 to 450 KIAS"},
        {{{"takeoff_weight_lb", "110000.0"}}, "is below the lightest cruise weight 120000 lb"},
        {{{"min_lb", "20000.0"}}, "is outside 50000 to 300000 lb"},
        {{{"max_lb", "110000.0"}}, "is not above the lowest weight"},
        {{{"step_lb", "0.0"}}, "is not above zero"},
        {{{"step_lb", "30000.0"}}, "does not divide the span"},
        {{{"fuel_model", "3"}}, "is no fuel-flow model"},
    };
    ExampleDir d;
    std::vector<Process> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "other" + std::to_string(i) + ".toml";
        d.write(name, edited_mission(d, cases[i].values));
        Process p;
        p.dir = d.dir();
        p.stdin_closed = true;
        p.args = {"run", name, "--strict", "-C", name + ".out"};
        runs.push_back(p);
    }
    const std::vector<ProcessResult> done = run_processes(runs, 6);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].says);
        EXPECT_EQ(done[i].status, exit_read_error) << done[i].err;
        bool said = false;
        for (const std::string& l : warning_lines(done[i].err)) said = said || l.find(cases[i].says) != std::string::npos;
        EXPECT_TRUE(said) << done[i].err;
        EXPECT_FALSE(std::filesystem::exists(d.path("other" + std::to_string(i) + ".toml.out")));
    }
}

TEST(RunWarnings, EveryShippedExampleRunsWithoutAWarningButTheTwoAboutTheirWeights) {
    // mission_heavy_takeoff and mission_stopped show a take-off weight above
    // the heaviest cruise weight; their warnings are the point of them.
    ExampleDir d;
    std::vector<Process> runs;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(d.dir()))
        if (e.path().extension() == ".toml") names.push_back(e.path().stem().string());
    ASSERT_GE(names.size(), 10u);
    for (const std::string& n : names) {
        Process p;
        p.dir = d.dir();
        p.stdin_closed = true;
        p.args = {"run", n + ".toml", "-q", "-C", n};
        runs.push_back(p);
    }
    const std::vector<ProcessResult> done = run_processes(runs, 6);
    for (size_t i = 0; i < names.size(); ++i) {
        const bool heavy = names[i] == "mission_heavy_takeoff" || names[i] == "mission_stopped";
        const auto j = json_of(d, names[i]);
        EXPECT_EQ(j["warnings"].empty(), !heavy) << names[i] << "\n" << done[i].err;
        EXPECT_EQ(warning_lines(done[i].err).size(), j["warnings"].size()) << names[i];
        for (const auto& w : j["warnings"])
            EXPECT_TRUE(w["code"] == "takeoff_above_cruise_weights" || w["code"] == "cruise_weight_outside_table")
                << names[i] << ": " << w["message"];
    }
}

TEST(RunWarnings, ThePromptedRunWritesThemAndItsConsoleStaysAsItWas) {
    // The heavy take-off example: its take-off weight, 182,000 lb, is above
    // its heaviest cruise weight, 180,000 lb.
    ExampleDir d;
    const ProcessResult r = d.prompted(d.read("mission_heavy_takeoff.answers"));
    EXPECT_EQ(r.status, exit_orderly) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
    const auto j = nlohmann::json::parse(d.read("quorvel.json"));
    ASSERT_GE(j["warnings"].size(), 1u);
    EXPECT_EQ(j["warnings"][0]["code"], "takeoff_above_cruise_weights");
    EXPECT_EQ(j["warnings"][0]["value"], 182000);
}

TEST(RunWarnings, ASweepsRowsCountTheirWarningsAndSayAStopsCause) {
    // Ranges of 1500 NM (clean) and 8000 NM (above the bound, beyond the
    // weights, and a stop below the lightest cruise weight).
    ExampleDir d;
    const ProcessResult r = d.run({"sweep", "--general", "mission_compute.inp", "--wind", "wind.dat", "--engine",
                                   "engine.dat", "--range", "1500:8000:6500", "-o", "s.csv"});
    EXPECT_EQ(r.status, exit_no_result) << r.err;
    const auto rows = lines_of(d.read("s.csv"));
    ASSERT_EQ(rows.size(), 3u);
    // The cells after the message hold no comma: the warnings cell counted
    // from the end of the line, as the header places it.
    const auto cells = [](const std::string& line) {
        std::vector<std::string> c;
        std::stringstream in(line);
        for (std::string x; std::getline(in, x, ',');) c.push_back(x);
        if (!line.empty() && line.back() == ',') c.push_back("");
        return c;
    };
    const auto header = cells(rows[0]);
    const auto at = std::find(header.begin(), header.end(), "warnings");
    ASSERT_NE(at, header.end()) << rows[0];
    const size_t from_end = static_cast<size_t>(header.end() - at);
    const auto warnings_of = [&](const std::string& line) {
        const auto c = cells(line);
        return c.size() >= from_end ? c[c.size() - from_end] : std::string("?");
    };
    EXPECT_EQ(warnings_of(rows[1]), "0") << rows[1];
    EXPECT_EQ(warnings_of(rows[2]), "2") << rows[2];  // out_of_bounds, range_beyond_weights
    EXPECT_NE(rows[2].find("the trip is too long for this take-off weight"), std::string::npos) << rows[2];
}

// Every regular file under `root`, by its path from there, with its text.
std::map<std::string, std::string> files_under(const std::filesystem::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[std::filesystem::relative(e.path(), root).string()] = slurp(e.path());
    return out;
}

TEST(RunOutputs, AMissionFileRunsFromAnyFolderWithoutWritingBesideIt) {
    // The examples as installed (another folder, as /usr/share/quorvel/
    // examples is), run from a fresh folder.
    ExampleDir d;
    const std::filesystem::path installed = d.path("installed"), fresh = d.path("fresh");
    std::filesystem::create_directories(installed);
    std::filesystem::create_directories(fresh);
    for (const auto& e : std::filesystem::directory_iterator(d.dir()))
        if (e.is_regular_file()) std::filesystem::copy_file(e.path(), installed / e.path().filename());
    const auto before = files_under(installed);
    Process p;
    p.dir = fresh;
    p.stdin_closed = true;
    // A read-back mission before the computing one: no table in the fresh
    // folder, so it reads the one beside the mission file.
    p.args = {"run", (installed / "mission_readback.toml").string(), "-q", "-C", "first"};
    ProcessResult r = run_process(p);
    EXPECT_EQ(r.status, exit_orderly) << r.err;
    auto j = nlohmann::json::parse(slurp(fresh / "first/quorvel.json"));
    EXPECT_EQ(j["inputs"]["cruise_table_from"], "mission_folder");
    EXPECT_EQ(j["inputs"]["files"]["cruise_table"], (installed / "mission_compute.table").string());
    EXPECT_EQ(slurp(fresh / "first/quorvel.log").find("read from the output folder"), std::string::npos);
    // The computing mission writes its table where it runs, the same file
    // as the committed one.
    p.args = {"run", (installed / "mission_compute.toml").string(), "-q"};
    r = run_process(p);
    EXPECT_EQ(r.status, exit_orderly) << r.err;
    EXPECT_EQ(slurp(fresh / "mission_compute.table"), before.at("mission_compute.table"));
    j = nlohmann::json::parse(slurp(fresh / "quorvel.json"));
    EXPECT_EQ(j["inputs"]["cruise_table_from"], "output_folder");
    EXPECT_EQ(j["inputs"]["files"]["cruise_table"], "mission_compute.table");
    // Now the read-back mission reads the table of the folder it runs in,
    // and says so: a cut one there is its read error, naming that file.
    std::ofstream(fresh / "mission_compute.table") << "cut";
    p.args = {"run", (installed / "mission_readback.toml").string(), "-q"};
    r = run_process(p);
    EXPECT_EQ(r.status, exit_read_error) << r.err;
    EXPECT_NE(r.err.find("'mission_compute.table'"), std::string::npos) << r.err;
    j = nlohmann::json::parse(slurp(fresh / "quorvel.json"));
    EXPECT_EQ(j["inputs"]["cruise_table_from"], "output_folder");
    EXPECT_NE(slurp(fresh / "quorvel.log").find("cruise table file read from the output folder: mission_compute.table"),
              std::string::npos);
    // Nothing beside the missions changed.
    EXPECT_EQ(files_under(installed), before);
}

}  // namespace
}  // namespace quorvel::testing
