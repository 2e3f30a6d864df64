// The numbers of every example mission's result files against the run's own
// values, the run done in this process so that its State is at hand: each
// number of quorvel.json and quorvel_profile.csv, and of the summary line,
// read as a float is the run's single-precision value bit for bit (the cost
// index, computed in double, read as a double is that double), and none has
// more digits than that needs.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/summary.h"
#include "driver/run.h"
#include "results/json.h"
#include "results/outputs.h"
#include "results/profile.h"
#include "tests/e2e/missions.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// A number of a JSON text as written, with the key it stands under.
struct Written {
    std::string key;
    std::string text;
};

// Collects the numbers of a JSON text in their order, each as its text.
struct NumberTexts : nlohmann::json_sax<nlohmann::json> {
    std::vector<Written> out;
    std::string current;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t v) override { return add(std::to_string(v)); }
    bool number_unsigned(number_unsigned_t v) override { return add(std::to_string(v)); }
    bool number_float(number_float_t, const string_t& s) override { return add(s); }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t& k) override {
        current = k;
        return true;
    }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
    bool add(const std::string& s) {
        out.push_back({current, s});
        return true;
    }
};

// The numbers of a JSON value in document order, with their keys.
void numbers_of(const nlohmann::ordered_json& v, const std::string& key, std::vector<std::pair<std::string, nlohmann::ordered_json>>& out) {
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) numbers_of(it.value(), it.key(), out);
    } else if (v.is_array()) {
        for (const auto& e : v) numbers_of(e, key, out);
    } else if (v.is_number()) {
        out.emplace_back(key, v);
    }
}

bool same_float(const std::string& text, float want) {
    char* end = nullptr;
    const float got = std::strtof(text.c_str(), &end);
    return *end == '\0' && std::bit_cast<uint32_t>(got) == std::bit_cast<uint32_t>(want);
}

// No decimal of fewer significant digits reads back as the same float (the
// nearest one of one digit fewer does not): the text is the shortest, not
// merely a correct one.
bool shortest_for_float(const std::string& text, float want) {
    std::string digits;
    for (char c : text.substr(0, text.find_first_of("eE")))
        if (c >= '0' && c <= '9') digits += c;
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return true;
    const int n = static_cast<int>(digits.find_last_not_of('0') - first + 1);
    if (n <= 1) return true;
    char b[64];
    std::snprintf(b, sizeof b, "%.*e", n - 2, static_cast<double>(want));
    return !same_float(b, want);
}

struct InProcessRun {
    std::unique_ptr<State> st = std::make_unique<State>();
    int status = -1;
    std::string json, profile;
};

InProcessRun run_in_process(const std::string& name) {
    const e2e::Mission m = e2e::read_mission(name);
    InProcessRun r;
    std::string tmpl = (fs::temp_directory_path() / "quorvel-numbers-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path dir = tmpl;
    RunRequest req;
    req.given = true;
    const fs::path ex = e2e::examples_dir();
    req.general = (ex / m.answers[0]).string();
    req.wind = (ex / m.answers[1]).string();
    req.engine = (ex / m.answers[3]).string();
    if (m.computes_table())
        req.no_table_file = true;
    else
        req.table = (ex / m.answers[2]).string();
    req.out_dir = dir.string();
    req.on_end = write_result_files;
    std::ostringstream console, errors;
    req.error_out = &errors;
    std::istringstream no_input;
    r.status = run_program(*r.st, req, no_input, console);
    r.json = testing::slurp(dir / "quorvel.json");
    r.profile = testing::slurp(dir / "quorvel_profile.csv");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return r;
}

class ExampleNumbers : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleNumbers, EveryJsonNumberReadsBackAsTheRunsValue) {
    const InProcessRun r = run_in_process(GetParam());
    ASSERT_FALSE(r.json.empty());
    NumberTexts texts;
    ASSERT_TRUE(nlohmann::json::sax_parse(r.json, &texts)) << "quorvel.json does not read as JSON";
    std::vector<std::pair<std::string, nlohmann::ordered_json>> values;
    numbers_of(result_json(r.st->result), "", values);
    ASSERT_EQ(texts.out.size(), values.size());
    ASSERT_GT(values.size(), 20u);
    for (size_t i = 0; i < values.size(); ++i) {
        const auto& [key, v] = values[i];
        const Written& w = texts.out[i];
        ASSERT_EQ(w.key, key) << "number " << i + 1;
        if (!v.is_number_float()) {
            EXPECT_EQ(w.text, v.dump()) << key;
        } else if (key == "cost_index") {
            EXPECT_EQ(std::strtod(w.text.c_str(), nullptr), v.get<double>()) << w.text;
        } else {
            // The run's value is a float: it widened to the double held.
            const double d = v.get<double>();
            const float x = static_cast<float>(d);
            ASSERT_EQ(static_cast<double>(x), d) << key;
            EXPECT_TRUE(same_float(w.text, x)) << key << " " << w.text;
            EXPECT_TRUE(shortest_for_float(w.text, x)) << key << " " << w.text;
        }
    }
}

TEST_P(ExampleNumbers, EveryProfileCellAndSummaryNumberReadsBackAsTheRunsValue) {
    const InProcessRun r = run_in_process(GetParam());
    const std::vector<TrackPoint> points = track_points(r.st->result);
    const auto lines = testing::lines_of(r.profile);
    ASSERT_EQ(lines.size(), points.size() + 1);
    for (size_t i = 0; i < points.size(); ++i) {
        const TrackPoint& p = points[i];
        std::vector<std::string> cells;
        std::stringstream in(lines[i + 1]);
        for (std::string c; std::getline(in, c, ',');) cells.push_back(c);
        ASSERT_EQ(cells.size(), 10u) << lines[i + 1];
        EXPECT_EQ(cells[0], p.segment);
        const float want[] = {p.distance, p.time, p.altitude, p.mach, p.kias,
                              p.ktas,     p.ground_speed, p.weight, p.fuel_used};
        for (size_t k = 0; k < 9; ++k) {
            EXPECT_TRUE(same_float(cells[k + 1], want[k])) << track_columns[k + 1] << " row " << i + 1;
            EXPECT_TRUE(shortest_for_float(cells[k + 1], want[k])) << cells[k + 1];
        }
    }
    const std::string line = cli::summary_line(*r.st, r.status);
    const RunResult& res = r.st->result;
    if (!res.has_trajectory) return;
    const SegmentResult& t = res.trajectory.total;
    for (const auto& [key, want] : {std::pair{"distance_nm=", t.distance}, std::pair{"fuel_lb=", t.fuel},
                                    std::pair{"time_s=", t.time}, std::pair{"cost_usd=", t.cost}}) {
        const size_t at = line.find(key);
        ASSERT_NE(at, std::string::npos) << line;
        const size_t from = at + std::string(key).size();
        const std::string text = line.substr(from, line.find(' ', from) - from);
        EXPECT_TRUE(same_float(text, want)) << line;
        EXPECT_TRUE(shortest_for_float(text, want)) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleNumbers, ::testing::ValuesIn(e2e::mission_names()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace quorvel
