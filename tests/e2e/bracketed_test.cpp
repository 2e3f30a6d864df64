// The bracketed cost iteration against the fitted one, by the built program
// in argument mode: short trips of the main example that broke the order of
// the distances flown or ran out of iterations, and every example mission,
// whose report the option may change only from the step it first takes.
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

using Json = nlohmann::json;

struct ArgRun {
    int status = -1;
    std::string report, log, json, error;
};

// Runs the program on the general input `general` (text) with the example
// engine and wind data, in a fresh folder.
ArgRun run_args(const std::string& general_file, const std::string& general_text, const std::string& table,
                bool bracketed) {
    std::string tmpl = (fs::temp_directory_path() / "quorvel-bracketed-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path dir = tmpl;
    for (const auto& e : fs::directory_iterator(examples_dir()))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    if (!general_text.empty()) std::ofstream(dir / general_file, std::ios::binary) << general_text;
    const std::string cmd = "cd '" + dir.string() + "' && '" QUORVEL_BINARY_DIR "/quorvel' -q -C out " +
                            (bracketed ? "--bracketed " : "") + general_file + " wind.dat " + table +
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

// The main example's input with another take-off weight, range and time cost.
std::string main_example_with(const char* takeoff_weight, const char* range, const char* time_cost) {
    auto records = lines_of(slurp(examples_dir() / "mission_compute.inp"));
    char r2[64], r4[64];
    std::snprintf(r2, sizeof r2, "%10s%10s%10s%10s", "0.37", time_cost, "0.", "90.");
    std::snprintf(r4, sizeof r4, "%10s%10s", takeoff_weight, range);
    records.at(1) = r2;
    records.at(3) = r4;
    std::string text;
    for (const auto& r : records) text += r + "\n";
    return text;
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

// Two 200 NM trips of the main example's aircraft: at 160,000 lb and
// 4,500 $/h the third flight's distance fell outside its neighbours (the
// iteration used to stop there); at 155,000 lb and 2,000 $/h the fitted
// iteration repeats its fits to the limit, more than 5 NM off. The range is
// the input's own: 200 NM, met within 5 NM.
TEST(Bracketed, ShortTripsThatBrokeTheOrderOrRanOutOfIterations) {
    const struct {
        const char* what;
        const char* weight;
        const char* time_cost;
        bool bracketed;
        int status;               // 0 when the flight meets the range, 5 when it misses it
        const char* status_name;  // in quorvel.json
        bool note;                // the report names the rule it took
    } cases[] = {
        {"order broken, fitted", "160000.", "4500.", false, 0, "converged", true},
        {"order broken, bracketed", "160000.", "4500.", true, 0, "converged", true},
        {"iteration limit, fitted", "155000.", "2000.", false, 5, "iteration_limit", false},
        {"iteration limit, bracketed", "155000.", "2000.", true, 0, "converged", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ArgRun r = run_args("short.inp", main_example_with(c.weight, "200.", c.time_cost), "short.table",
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
        if (std::string(c.status_name) == "converged") {
            EXPECT_LE(std::fabs(d - 200.0), 5.0) << d;
        } else {
            EXPECT_GT(std::fabs(d - 200.0), 5.0) << d;
        }
        EXPECT_EQ(count_of(r.report, " BRACKETED STEP: "), c.note ? 1u : 0u);
        expect_steps_as_noted(doc, r.report);
    }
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
