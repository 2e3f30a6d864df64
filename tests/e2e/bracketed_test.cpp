// The bracketed cost iteration against the fitted one, by the built program
// in argument mode, each run naming its iteration (--iteration fitted or
// --bracketed): short trips of the main example that broke the order
// of the distances flown, ran out of iterations or flew past the range, the
// cap of a raised percentage, the step names of quorvel.json, and every
// example mission, whose report the option may change only from the step it
// first takes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/e2e/missions.h"

namespace quorvel::e2e {
namespace {

using Json = nlohmann::ordered_json;

struct ArgRun {
    int status = -1;
    std::string report, log, json, error;
};

// Runs the program on the general input `general` (text) with the example
// engine and wind data, in a fresh folder, in the bracketed iteration or the
// fitted one.
ArgRun run_args(const std::string& general_file, const std::string& general_text, const std::string& table,
                bool bracketed) {
    std::string tmpl = (fs::temp_directory_path() / "quorvel-bracketed-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path dir = tmpl;
    for (const auto& e : fs::directory_iterator(examples_dir()))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    if (!general_text.empty()) std::ofstream(dir / general_file, std::ios::binary) << general_text;
    const std::string cmd = "cd '" + dir.string() + "' && '" QUORVEL_BINARY_DIR "/quorvel' -q -C out " +
                            (bracketed ? "--bracketed " : "--iteration fitted ") + general_file + " wind.dat " + table +
                            " engine.dat < /dev/null 2> stderr";
    const int rc = std::system(cmd.c_str());
    ArgRun r;
    r.status = (rc != -1 && WIFEXITED(rc)) ? WEXITSTATUS(rc) : -1;
    r.report = slurp(dir / "out" / "quorvel.out");
    r.log = slurp(dir / "out" / "quorvel.log");
    r.json = slurp(dir / "out" / "quorvel.json");
    r.error = slurp(dir / "stderr");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return r;
}

// An example's input (records 1 to 5, a computing run whose fuel cost is
// 0.37 $/lb and heading 90 deg) with another take-off weight, range, time
// cost and temperature deviation.
std::string example_with(const char* example, const char* takeoff_weight, const char* range, const char* time_cost,
                         const char* temp_dev) {
    auto records = lines_of(slurp(examples_dir() / example));
    char r2[64], r4[64];
    std::snprintf(r2, sizeof r2, "%10s%10s%10s%10s", "0.37", time_cost, temp_dev, "90.");
    std::snprintf(r4, sizeof r4, "%10s%10s", takeoff_weight, range);
    records.at(1) = r2;
    records.at(3) = r4;
    std::string text;
    for (const auto& r : records) text += r + "\n";
    return text;
}

// The main example's input with another take-off weight, range and time cost.
std::string main_example_with(const char* takeoff_weight, const char* range, const char* time_cost) {
    return example_with("mission_compute.inp", takeoff_weight, range, time_cost, "0.");
}

// quorvel.json of a run; discarded (not an object) when it does not parse.
Json document_of(const ArgRun& r) { return Json::parse(r.json, nullptr, false); }

// The steps quorvel.json names for the flights of the iteration follow the
// rule the report notes: the first flight is the start, and a bisection or
// a raised percentage is always a bracketed step, whose first one the report
// names (" BRACKETED STEP: " and the rule), so a run without the note takes
// neither, and a run whose note halves the bracket or raises the percentage
// takes that step.
void expect_steps_as_noted(const Json& doc, const std::string& report) {
    ASSERT_TRUE(doc.is_object());
    const Json& flights = doc.at("iterations");
    const size_t at = report.find(" BRACKETED STEP: ");
    if (flights.empty()) {
        // A run that stopped before its first flight.
        EXPECT_EQ(at, std::string::npos);
        return;
    }
    EXPECT_EQ(flights.front().at("step"), "start");
    std::set<std::string> steps;
    for (const Json& f : flights) steps.insert(f.at("step").get<std::string>());
    const std::string note = at == std::string::npos ? "" : report.substr(at, report.find('\n', at) - at);
    if (note.empty()) {
        EXPECT_EQ(steps.count("bisection") + steps.count("raised"), 0u);
    } else if (note.find("BRACKET HALVED") != std::string::npos) {
        EXPECT_EQ(steps.count("bisection"), 1u) << note;
    } else if (note.find("COST PERCENTAGE RAISED") != std::string::npos) {
        EXPECT_EQ(steps.count("raised"), 1u) << note;
    }
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Short trips of the main example's aircraft. Two of 200 NM: at 160,000 lb
// and 4,500 $/h the third flight's distance fell outside its neighbours (the
// iteration used to stop there); at 155,000 lb and 2,000 $/h the fitted
// iteration repeats its fits to the limit, more than 5 NM off. At 185,000 lb
// and 350 NM the fifth flight flies past the longest flight before it, the
// top of the table of distances: an order break with a neighbour on one side
// only. The first flight of the main example flies 184 NM whatever the trip
// (mission_longer), so a trip of 180 NM is passed by less than 5 NM: even
// the bracketed iteration ends there, the range met, and raises nothing.
// The range is the input's own, met within 5 NM.
TEST(Bracketed, ShortTripsThatBrokeTheOrderRanOutOfIterationsOrFlewPastTheRange) {
    const struct {
        const char* what;
        const char* weight;
        const char* range;
        const char* time_cost;
        bool bracketed;
        int status;               // 0 when the flight meets the range, 5 when it misses it
        const char* status_name;  // in quorvel.json
        bool note;                // the report names the rule it took
    } cases[] = {
        {"order broken, fitted", "160000.", "200.", "4500.", false, 0, "converged", true},
        {"order broken, bracketed", "160000.", "200.", "4500.", true, 0, "converged", true},
        {"order broken at the top of the table, fitted", "185000.", "350.", "2500.", false, 0, "converged",
         true},
        {"iteration limit, fitted", "155000.", "200.", "2000.", false, 5, "iteration_limit", false},
        {"iteration limit, bracketed", "155000.", "200.", "2000.", true, 0, "converged", true},
        {"first flight 4 NM past the range, bracketed", "185000.", "180.", "2500.", true, 0,
         "first_flight_longer", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ArgRun r = run_args("short.inp", main_example_with(c.weight, c.range, c.time_cost), "short.table",
                                  c.bracketed);
        if (c.status >= 0) {
            EXPECT_EQ(r.status, c.status) << r.error;
        }
        const Json doc = document_of(r);
        ASSERT_TRUE(doc.is_object()) << "quorvel.json does not read as JSON";
        EXPECT_EQ(doc.at("status"), c.status_name);
        EXPECT_EQ(r.report.find("COST ITERATION STOPPED"), std::string::npos);
        // The final trajectory's distance, the document's top-level member.
        ASSERT_TRUE(doc.at("distance_nm").is_number());
        const double d = doc.at("distance_nm").get<double>();
        const double range = std::strtod(c.range, nullptr);
        if (c.status == 0) {
            EXPECT_LE(std::fabs(d - range), 5.0) << d;
        } else {
            EXPECT_GT(std::fabs(d - range), 5.0) << d;
        }
        EXPECT_EQ(count_of(r.report, " BRACKETED STEP: "), c.note ? 1u : 0u);
        expect_steps_as_noted(doc, r.report);
    }
}

// The bracketed iteration raises the percentage of a first flight that is
// too long by doubling it (by 1 at least), never past the largest percentage
// at which every tabulated weight still finds its cruise on the falling
// part of its cost column: for each weight of quorvel.json's cruise table,
// its lowest-energy row's cost over the cost where the column stops
// falling, less one, in per cent. The main example's first flight (184 NM)
// is too long for each of these trips.
TEST(Bracketed, ARaisedPercentageStopsWhereEveryWeightStillCruises) {
    for (const char* range : {"50.", "100.", "150."}) {
        SCOPED_TRACE(range);
        const ArgRun r = run_args("short.inp", main_example_with("185000.", range, "2500."), "short.table", true);
        const Json j = Json::parse(r.json, nullptr, false);
        ASSERT_TRUE(j.is_object()) << r.error;
        float cap = 0;
        bool any = false;
        for (const Json& w : j["cruise_table"]["weights"]) {
            const Json& rows = w["rows"];
            ASSERT_GE(rows.size(), 2u);
            const auto cost = [&](size_t k) { return rows[k]["cost_usd_per_nm"].get<float>(); };
            size_t k = 0;
            while (k + 1 < rows.size() && cost(k + 1) < cost(k)) ++k;
            ASSERT_GT(k, 0u) << "a weight whose column does not fall";
            const float c = 100.0f * (cost(0) / cost(k) - 1.0f);
            cap = any ? std::min(cap, c) : c;
            any = true;
        }
        ASSERT_TRUE(any);
        const Json& it = j["iterations"];
        ASSERT_GE(it.size(), 2u);
        const float start = it[0]["pc"].get<float>();
        ASSERT_GT(start, 0.0f);
        EXPECT_EQ(it[1]["step"], "raised");
        EXPECT_NEAR(it[1]["pc"].get<float>(), std::min(std::max(2.0f * start, start + 1.0f), cap), 1e-3f);
        for (const Json& flight : it) EXPECT_LE(flight["pc"].get<float>(), cap + 1e-3f) << flight["step"];
    }
}

// Each step name quorvel.json documents (docs/results.md), written by a run
// that takes that step where it takes it. The main example's first flight
// flies 184 NM, 1 % 489 NM: a 1500 NM trip is still short of both, so its
// third flight is the final pass; a 350 NM trip lies between them and is
// fitted, and its fifth flight breaks the order of the distances (bisected);
// a 100 NM trip is shorter than the first flight, raised when bracketed.
// mission_short at 250 NM and -10 K breaks the order of its distances too.
TEST(Bracketed, EveryDocumentedStepNameIsWrittenWhereItsStepIsTaken) {
    constexpr int kLast = -1, kAnywhere = -2;
    const struct {
        const char* what;
        const char* example;
        const char* range;
        const char* temp_dev;
        bool bracketed;
        std::vector<std::pair<int, const char*>> steps;  // (position, step name)
    } cases[] = {
        {"long trip, fitted", "mission_compute.inp", "1500.", "0.", false,
         {{0, "start"}, {1, "second_trial"}, {kLast, "final_pass"}}},
        {"long trip, bracketed", "mission_compute.inp", "1500.", "0.", true,
         {{0, "start"}, {1, "second_trial"}, {kLast, "final_pass"}}},
        {"350 NM, fitted", "mission_compute.inp", "350.", "0.", false,
         {{0, "start"}, {1, "second_trial"}, {2, "fit"}, {kAnywhere, "bisection"}}},
        {"100 NM, bracketed", "mission_compute.inp", "100.", "0.", true, {{0, "start"}, {1, "raised"}}},
        {"mission_short at 250 NM and -10 K, bracketed", "mission_short.inp", "250.", "-10.", true,
         {{0, "start"}, {kAnywhere, "bisection"}}},
    };
    const std::vector<std::string> documented = {"start", "second_trial", "fit", "final_pass", "bisection", "raised"};
    std::vector<std::string> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const char* weight = std::string(c.example) == "mission_short.inp" ? "140000." : "185000.";
        const ArgRun r = run_args("steps.inp", example_with(c.example, weight, c.range, "2500.", c.temp_dev),
                                  "steps.table", c.bracketed);
        const Json j = Json::parse(r.json, nullptr, false);
        ASSERT_TRUE(j.is_object()) << r.error;
        std::vector<std::string> steps;
        for (const Json& it : j["iterations"]) steps.push_back(it["step"].get<std::string>());
        ASSERT_FALSE(steps.empty());
        for (const auto& [at, name] : c.steps) {
            if (at == kAnywhere) {
                EXPECT_NE(std::find(steps.begin(), steps.end(), name), steps.end()) << name;
            } else {
                const size_t i = at == kLast ? steps.size() - 1 : static_cast<size_t>(at);
                ASSERT_LT(i, steps.size()) << name;
                EXPECT_EQ(steps[i], name) << "step " << i + 1;
            }
        }
        for (const std::string& s : steps) {
            EXPECT_NE(std::find(documented.begin(), documented.end(), s), documented.end())
                << "'" << s << "' is not a documented step name";
            if (std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
        }
    }
    std::sort(seen.begin(), seen.end());
    std::vector<std::string> all = documented;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(seen, all) << "each documented step is taken by one of the runs";
}

// With the option, a mission whose iteration takes no safeguarded step
// prints exactly what it prints without it; one that does agrees with it up
// to the line that names the step.
TEST(Bracketed, EveryExampleAgreesWithTheFittedIterationUpToItsFirstBracketedStep) {
    for (const std::string& name : mission_names()) {
        SCOPED_TRACE(name);
        const Mission m = read_mission(name);
        const ArgRun plain = run_args(m.answers[0], "", m.answers[2], false);
        const ArgRun bracketed = run_args(m.answers[0], "", m.answers[2], true);
        EXPECT_EQ(plain.report, slurp(reference_dir() / (name + ".out")));
        expect_steps_as_noted(document_of(plain), plain.report);
        expect_steps_as_noted(document_of(bracketed), bracketed.report);
        const size_t note = bracketed.report.find(" BRACKETED STEP: ");
        if (note == std::string::npos) {
            EXPECT_EQ(bracketed.report, plain.report);
            EXPECT_EQ(bracketed.log, plain.log);
            EXPECT_EQ(bracketed.status, plain.status);
        } else {
            EXPECT_EQ(plain.report.substr(0, note), bracketed.report.substr(0, note));
        }
    }
}

}  // namespace
}  // namespace quorvel::e2e
