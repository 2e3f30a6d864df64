// quorvel.json is written straight from the result, without building the
// ordered_json tree; these tests hold that writer to the bytes of the tree's
// text (json_text of result_json) on the results of real runs of every
// example mission (a stopped run among them), of a run cut short by a read
// error, and on hand-made results with empty lists, non-numbers, escapes and
// invalid bytes. They also check that the file a run writes is that text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/run.h"
#include "results/json.h"
#include "results/outputs.h"
#include "tests/support/text_file.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::lines_of;
using testing::slurp;

// A copy of examples/ in a fresh temporary folder, removed at the end.
struct ExampleCopy {
    fs::path dir;
    ExampleCopy() {
        std::string tmpl = (fs::temp_directory_path() / "quorvel-json-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir = tmpl;
        for (const auto& e : fs::directory_iterator(fs::path(QUORVEL_SOURCE_DIR) / "examples"))
            if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    }
    ~ExampleCopy() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

std::vector<std::string> example_missions() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(QUORVEL_SOURCE_DIR) / "examples"))
        if (e.path().extension() == ".answers") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A run of the mission in argument mode on the copy, writing the result
// files as the program does; its State, which holds st.result.
std::unique_ptr<State> run_mission(const ExampleCopy& copy, const std::string& mission, int& status) {
    const auto answers = lines_of(slurp(copy.dir / (mission + ".answers")));
    EXPECT_GE(answers.size(), 4u) << mission;
    RunRequest req;
    req.given = true;
    req.general = (copy.dir / answers.at(0)).string();
    req.wind = (copy.dir / answers.at(1)).string();
    req.table = (copy.dir / answers.at(2)).string();
    req.engine = (copy.dir / answers.at(3)).string();
    req.out_dir = (copy.dir / ("out_" + mission)).string();
    req.on_end = write_result_files;
    auto st = std::make_unique<State>();
    std::istringstream in;
    std::ostringstream out;
    status = run_program(*st, req, in, out);
    return st;
}

void expect_same_text(const RunResult& r, const std::string& what) {
    const std::string direct = result_json_text(r);
    const std::string tree = json_text(result_json(r));
    ASSERT_EQ(direct.size(), tree.size()) << what;
    EXPECT_TRUE(direct == tree) << what << ": first difference at byte "
                                << std::mismatch(direct.begin(), direct.end(), tree.begin()).first - direct.begin();
}

TEST(ResultJsonText, IsTheTreesTextOnEveryExampleMission) {
    ExampleCopy copy;
    const auto missions = example_missions();
    ASSERT_GE(missions.size(), 10u);
    bool saw_stopped = false, saw_result = false;
    for (const std::string& m : missions) {
        int status = -1;
        const auto st = run_mission(copy, m, status);
        ASSERT_TRUE(status == exit_orderly || status == exit_no_result) << m << " ended with " << status;
        saw_stopped |= st->result.status == RunStatus::stopped;
        saw_result |= st->result.has_trajectory;
        expect_same_text(st->result, m);
        // The file the run wrote is that text, and reads back as the tree's values.
        const std::string file = slurp(copy.dir / ("out_" + m) / "quorvel.json");
        EXPECT_TRUE(file == result_json_text(st->result)) << m;
        const auto parsed = nlohmann::ordered_json::parse(file, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << m;
        EXPECT_TRUE(parsed == result_json(st->result)) << m;
    }
    EXPECT_TRUE(saw_stopped) << "an example stops without a result";
    EXPECT_TRUE(saw_result);
}

TEST(ResultJsonText, IsTheTreesTextAfterAReadError) {
    ExampleCopy copy;
    // The engine data cut inside a record, after the run has read its options
    // and costs: the result holds the error's place and the inputs read so far.
    const std::string engine = slurp(copy.dir / "engine.dat");
    ASSERT_GT(engine.size(), 3000u);
    {
        std::ofstream cut(copy.dir / "engine.dat", std::ios::binary | std::ios::trunc);
        cut << engine.substr(0, 3000);
    }
    int status = -1;
    const auto st = run_mission(copy, "mission_compute", status);
    ASSERT_EQ(status, exit_read_error);
    ASSERT_TRUE(st->result.has_read_error);
    EXPECT_TRUE(st->result.inputs.has_options);
    expect_same_text(st->result, "read error");
}

TEST(ResultJsonText, IsTheTreesTextOnHandMadeResults) {
    RunResult empty;
    expect_same_text(empty, "empty result");

    // Every optional part present, lists of one, every non-number, escapes,
    // control characters and invalid UTF-8 in the strings.
    RunResult r;
    r.status = RunStatus::read_error;
    r.exit_status = exit_read_error;
    r.message = "a \"quoted\" name\\ with\ta tab, a \x01 and \xc3\xa9t\xc3\xa9";
    r.has_read_error = true;
    r.read_error = {"m\xff\xfe.inp", 2, 1, 10, "12\x80\n"};
    r.inputs.has_options = true;
    r.inputs.itable = -1;
    r.inputs.has_costs = true;
    r.inputs.fuel_cost = 0.0f;  // no cost index
    r.inputs.time_cost = std::numeric_limits<float>::infinity();
    r.inputs.temp_dev = -0.0f;
    r.inputs.heading = std::numeric_limits<float>::quiet_NaN();
    r.inputs.has_weights = true;
    r.inputs.max_weight = 1e30f;
    r.inputs.has_mission = true;
    r.inputs.range = 1e-30f;
    r.inputs.general = "C:\\missions\\a.inp";
    r.inputs.wind = "\x7f";
    CruiseWeightResult w;
    w.weight = 190000.0f;
    w.rows.push_back({1.0f, 2.0f, -std::numeric_limits<float>::infinity(), 4.0f});
    r.cruise_table.weights = {w, CruiseWeightResult{}};
    r.cruise_table.has_start = true;
    r.cruise_table.start_of_cruise = w;  // its rows are not written
    r.iterations.push_back({1.5f, 1500.0f, 3.0f, 4.0f, 5.0f});
    r.has_trajectory = true;
    r.trajectory.taken = true;
    r.trajectory.iterations = 3;
    r.trajectory.takeoff_weight = 185000.0f;
    ProfileRowResult up, idle;
    up.energy = 1500.0f;
    up.epr = 1.8f;
    idle.idle = true;
    idle.epr = 1.2f;  // not written for an idle row
    r.trajectory.climb_rows = {up, up};
    r.trajectory.descent_rows = {idle, up};
    r.trajectory.climb_join = {2, 0.0f};
    r.trajectory.descent_join = {1, 0.5f};
    expect_same_text(r, "full result");

    // No trajectory printed: the last profiles flown, no iteration count.
    r.has_trajectory = false;
    r.climb_rows = {up};
    r.descent_rows = {};
    r.inputs.has_options = r.inputs.has_costs = r.inputs.has_weights = r.inputs.has_mission = false;
    r.cruise_table.has_start = false;
    expect_same_text(r, "no trajectory");
    r.has_trajectory = true;
    r.trajectory.taken = false;
    expect_same_text(r, "trajectory not taken");
}

}  // namespace
}  // namespace quorvel
