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
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/summary.h"
#include "driver/run.h"
#include "io/reader.h"
#include "results/json.h"
#include "results/outputs.h"
#include "results/profile.h"
#include "tests/e2e/missions.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// The numbers of a JSON text by their place (a JSON pointer), each as
// written: the parser's own text of a number with a point or an exponent;
// an integer's text is its value's (the same digits, but that "-0" comes
// back as "0").
struct NumbersByPlace : nlohmann::json_sax<nlohmann::json> {
    std::map<std::string, std::string> floats, integers;
    bool null() override { return next(); }
    bool boolean(bool) override { return next(); }
    bool number_integer(number_integer_t v) override { return add(integers, std::to_string(v)); }
    bool number_unsigned(number_unsigned_t v) override { return add(integers, std::to_string(v)); }
    bool number_float(number_float_t, const string_t& s) override { return add(floats, s); }
    bool string(string_t&) override { return next(); }
    bool binary(binary_t&) override { return next(); }
    bool start_object(std::size_t) override {
        places_.push_back(place());
        index_.push_back(-1);
        return true;
    }
    bool key(string_t& k) override {
        key_ = k;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        places_.push_back(place());
        index_.push_back(0);
        return true;
    }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // The place of the value that comes next: the member's key in an object,
    // the element's index in an array.
    std::string place() const {
        if (places_.empty()) return "";
        return places_.back() + "/" + (index_.back() < 0 ? key_ : std::to_string(index_.back()));
    }
    bool next() {
        if (!index_.empty() && index_.back() >= 0) ++index_.back();
        return true;
    }
    bool add(std::map<std::string, std::string>& to, std::string text) {
        to[place()] = std::move(text);
        return next();
    }
    bool close() {
        places_.pop_back();
        index_.pop_back();
        return next();
    }
    std::vector<std::string> places_;
    std::vector<int64_t> index_;
    std::string key_;
};

// The run's values by the place quorvel.json gives each (its members named
// as docs/results.md names them): the single-precision values and the
// integers.
struct RunValues {
    std::map<std::string, float> floats;
    std::map<std::string, int64_t> integers;

    void put(const std::string& at, std::initializer_list<std::pair<const char*, float>> members) {
        for (const auto& [k, x] : members) floats[at + "/" + k] = x;
    }
    void put_segment(const std::string& at, const SegmentResult& s) {
        put(at, {{"fuel_lb", s.fuel}, {"time_s", s.time}, {"distance_nm", s.distance}, {"cost_usd", s.cost},
                 {"cost_usd_per_nm", s.cost_per_nm}});
    }
    void put_point(const std::string& at, const CruisePointResult& p) {
        put(at, {{"weight_lb", p.weight}, {"altitude_ft", p.altitude}, {"energy_ft", p.energy}, {"mach", p.mach},
                 {"ktas", p.ktas}, {"kias", p.kias}, {"ground_speed_kt", p.ground_speed},
                 {"cost_usd_per_nm", p.cost_per_nm}});
    }
    void put_weight(const std::string& at, const CruiseWeightResult& w) {
        put(at, {{"weight_lb", w.weight}, {"altitude_ft", w.altitude}, {"mach", w.mach}, {"ktas", w.ktas},
                 {"epr", w.epr}, {"cost_usd_per_nm", w.cost_per_nm}, {"fuel_flow_lb_per_hr", w.fuel_flow},
                 {"energy_ft", w.energy}});
        for (size_t k = 0; k < w.rows.size(); ++k) {
            const CruiseRowResult& row = w.rows[k];
            put(at + "/rows/" + std::to_string(k), {{"altitude_ft", row.altitude}, {"energy_ft", row.energy},
                                                    {"cost_usd_per_nm", row.cost_per_nm},
                                                    {"fuel_flow_lb_per_hr", row.fuel_flow}});
        }
    }
    void put_rows(const std::string& at, const std::vector<ProfileRowResult>& rows, bool descent) {
        for (size_t k = 0; k < rows.size(); ++k) {
            const ProfileRowResult& p = rows[k];
            const std::string row = at + "/" + std::to_string(k);
            put(row, {{"energy_ft", p.energy}, {"altitude_ft", p.altitude}, {"mach", p.mach}, {"kias", p.kias},
                      {"ktas", p.ktas}, {"edot_ft_per_s", p.edot}, {"path_angle_deg", p.path_angle},
                      {"time_s", p.time}, {"distance_nm", p.distance}, {"fuel_lb", p.fuel},
                      {"cost_usd_per_energy_ft", p.cost_per_energy}, {"fuel_flow_lb_per_hr", p.fuel_flow},
                      {"wind_along_track_kt", p.ground_speed - p.ktas}});
            if (!p.idle) floats[row + "/epr"] = p.epr;  // null at idle
            if (descent) floats[row + "/sum_cost_usd_per_energy_ft"] = p.sum_cost_per_energy;
        }
    }

    // The values of a run of an example, which reads every record and flies
    // (or stops before its first flight), without a read error.
    explicit RunValues(const RunResult& r) {
        const InputsResult& in = r.inputs;
        integers["/schema_version"] = 2;  // the file's layout as docs/results.md gives it
        integers["/exit_status"] = r.exit_status;
        for (const auto& [k, v] : {std::pair{"itable", in.itable}, {"itrace", in.itrace}, {"vpi", in.vpi_flag},
                                   {"wind", in.wind_flag}, {"fuel_model", in.fuel_model}, {"iprint", in.iprint},
                                   {"kias250", in.kias250}})
            integers[std::string("/inputs/options/") + k] = v;
        // Each record's values, when the run read that record (else null).
        if (in.has_costs)
            put("/inputs", {{"fuel_cost_usd_per_lb", in.fuel_cost}, {"time_cost_usd_per_hr", in.time_cost},
                            {"temp_dev_k", in.temp_dev}, {"heading_deg", in.heading}});
        if (in.has_weights)
            put("/inputs/cruise_weights", {{"max_lb", in.max_weight}, {"min_lb", in.min_weight},
                                           {"step_lb", in.weight_step}});
        if (in.has_mission) {
            put("/inputs", {{"takeoff_weight_lb", in.takeoff_weight}, {"range_nm", in.range}});
            put("/inputs/initial", {{"altitude_ft", in.h_init}, {"kias", in.kias_init}});
            put("/inputs/final", {{"altitude_ft", in.h_final}, {"kias", in.kias_final}});
            floats["/range_nm"] = in.range;
        }
        // A warning's value is the input (or the weight) it is about.
        for (size_t k = 0; k < r.warnings.size(); ++k)
            if (r.warnings[k].has_value) floats["/warnings/" + std::to_string(k) + "/value"] = r.warnings[k].value;
        for (size_t k = 0; k < r.cruise_table.weights.size(); ++k)
            put_weight("/cruise_table/weights/" + std::to_string(k), r.cruise_table.weights[k]);
        if (r.cruise_table.has_start) put_weight("/cruise_table/start_of_cruise", r.cruise_table.start_of_cruise);
        for (size_t k = 0; k < r.iterations.size(); ++k) {
            const IterationResult& it = r.iterations[k];
            put("/iterations/" + std::to_string(k), {{"pc", it.pc}, {"distance_nm", it.distance},
                                                     {"fuel_lb", it.fuel}, {"time_s", it.time},
                                                     {"cost_usd", it.cost}});
        }
        if (r.has_trajectory) {
            const TrajectoryResult& t = r.trajectory;
            floats["/distance_nm"] = t.total.distance;
            floats["/range_error_nm"] = r.range_error();
            put_segment("/trajectory/climb", t.climb);
            put_segment("/trajectory/cruise", t.cruise);
            put_segment("/trajectory/descent", t.descent);
            put_segment("/trajectory/total", t.total);
            put_point("/trajectory/cruise_start", t.cruise_start);
            put_point("/trajectory/cruise_end", t.cruise_end);
            put("/trajectory", {{"landing_weight_lb", t.landing_weight},
                                {"cruise_efficiency_lb_per_nm", t.cruise_efficiency},
                                {"overall_efficiency_lb_per_nm", t.overall_efficiency}, {"pc", t.pc}});
            if (t.taken) integers["/trajectory/iterations"] = t.iterations;
        }
        // The profiles of the last printed trajectory; before one, the last flown.
        put_rows("/climb_rows", r.has_trajectory ? r.trajectory.climb_rows : r.climb_rows, false);
        put_rows("/descent_rows", r.has_trajectory ? r.trajectory.descent_rows : r.descent_rows, true);
        const std::vector<TrackPoint> points = track_points(r);
        for (size_t k = 0; k < points.size(); ++k) {
            const TrackPoint& p = points[k];
            put("/profile/" + std::to_string(k),
                {{"distance_nm", p.distance}, {"time_s", p.time}, {"altitude_ft", p.altitude}, {"mach", p.mach},
                 {"kias", p.kias}, {"ktas", p.ktas}, {"ground_speed_kt", p.ground_speed}, {"weight_lb", p.weight},
                 {"fuel_used_lb", p.fuel_used}, {"fuel_flow_lb_per_hr", p.fuel_flow},
                 {"path_angle_deg", p.path_angle}, {"wind_along_track_kt", p.wind_along_track}});
            if (!std::isnan(p.epr)) floats["/profile/" + std::to_string(k) + "/epr"] = p.epr;  // null where none
        }
    }
};

// The cost index as its rule gives it: the time cost over 100 times the
// fuel cost, both as typed (digits times a power of ten) when the run has
// their typed form, in long double.
long double cost_index_by_rule(const InputsResult& in) {
    if (!in.has_typed_costs)
        return static_cast<long double>(in.time_cost) / (100.0L * static_cast<long double>(in.fuel_cost));
    const FieldDecimal& t = in.time_cost_typed;
    const FieldDecimal& f = in.fuel_cost_typed;
    return static_cast<long double>(t.digits) / (100.0L * static_cast<long double>(f.digits)) *
           std::pow(10.0L, t.exponent - f.exponent);
}

bool same_float(const std::string& text, float want) {
    char* end = nullptr;
    const float got = std::strtof(text.c_str(), &end);
    return *end == '\0' && std::bit_cast<uint32_t>(got) == std::bit_cast<uint32_t>(want);
}

// No decimal of fewer significant digits reads back as the same float (the
// nearest one of one digit fewer does not): the text is the shortest, not
// merely a correct one. Likewise for a value computed in double.
template <typename Real>
bool shortest_for(const std::string& text, Real want) {
    std::string digits;
    for (char c : text.substr(0, text.find_first_of("eE")))
        if (c >= '0' && c <= '9') digits += c;
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return true;
    const int n = static_cast<int>(digits.find_last_not_of('0') - first + 1);
    if (n <= 1) return true;
    char b[64];
    std::snprintf(b, sizeof b, "%.*e", n - 2, static_cast<double>(want));
    if constexpr (std::is_same_v<Real, float>) return std::strtof(b, nullptr) != want;
    else return std::strtod(b, nullptr) != want;
}
bool shortest_for_float(const std::string& text, float want) { return shortest_for(text, want); }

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
    NumbersByPlace written;
    ASSERT_TRUE(nlohmann::json::sax_parse(r.json, &written)) << "quorvel.json does not read as JSON";
    const RunResult& res = r.st->result;
    ASSERT_FALSE(res.has_read_error);
    RunValues want(res);
    ASSERT_GT(want.floats.size(), 20u);

    // The cost index, computed in double: the shortest text of its double
    // (an integer's digits when it is one, as 50 for 1850 $/hr at 0.37 $/lb).
    auto& index_in = written.floats.count("/inputs/cost_index") != 0 ? written.floats : written.integers;
    const auto index = index_in.find("/inputs/cost_index");
    ASSERT_NE(index, index_in.end());
    const double ci = std::strtod(index->second.c_str(), nullptr);
    EXPECT_NEAR(static_cast<long double>(ci), cost_index_by_rule(res.inputs), 1e-15L * std::fabs(ci));
    EXPECT_TRUE(shortest_for(index->second, ci)) << index->second;
    index_in.erase(index);

    for (const auto& [at, text] : written.integers) {
        SCOPED_TRACE(at + " " + text);
        if (want.integers.count(at) != 0) {
            EXPECT_EQ(text, std::to_string(want.integers.at(at)));
            want.integers.erase(at);
            continue;
        }
        // A single-precision value whose shortest text is an integer.
        ASSERT_EQ(want.floats.count(at), 1u) << "a number the run does not have";
        const float x = want.floats.at(at);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), static_cast<double>(x));
        EXPECT_TRUE(shortest_for_float(text, x));
        want.floats.erase(at);
    }
    for (const auto& [at, text] : written.floats) {
        SCOPED_TRACE(at + " " + text);
        ASSERT_EQ(want.floats.count(at), 1u) << "a number the run does not have";
        const float x = want.floats.at(at);
        EXPECT_TRUE(same_float(text, x)) << x;
        EXPECT_TRUE(shortest_for_float(text, x));
        want.floats.erase(at);
    }
    // Every value of the run is in the file (a non-finite one would be null).
    for (const auto& [at, x] : want.floats) EXPECT_FALSE(std::isfinite(x)) << at << " not written";
    for (const auto& [at, v] : want.integers) ADD_FAILURE() << at << " = " << v << " not written";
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
        ASSERT_EQ(cells.size(), kTrackNumbers + 1) << lines[i + 1];
        EXPECT_EQ(cells[0], p.segment);
        const float want[] = {p.distance, p.time,      p.altitude,  p.mach,       p.kias,
                              p.ktas,     p.ground_speed, p.weight, p.fuel_used,  p.fuel_flow,
                              p.epr,      p.path_angle, p.wind_along_track};
        for (size_t k = 0; k < kTrackNumbers; ++k) {
            if (std::isnan(want[k])) {
                EXPECT_EQ(cells[k + 1], "nan") << track_columns[k + 1] << " row " << i + 1;
                continue;
            }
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
