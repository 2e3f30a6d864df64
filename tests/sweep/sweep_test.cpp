// Whole sweeps in this process: the rows do not depend on the number of
// threads, each row is the structured result of the single argument-mode run
// of that case's general input (made here by hand from the base), each kept
// report and log is that run's byte for byte, the shards together are the
// whole sweep, failing cases are rows, and bad options or files end the
// sweep with their exit status before any case runs.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "io/stop.h"
#include "mission/check.h"
#include "mission/mission.h"
#include "results/number.h"
#include "results/outputs.h"
#include "state/result.h"
#include "state/state.h"
#include "sweep/sweep.h"
#include "tests/support/process.h"
#include "tests/support/test_state.h"

namespace quorvel::sweep {
namespace {

namespace fs = std::filesystem;
using testing::lines_of;
using testing::read_file;
using testing::RunDir;
using testing::slurp;
using testing::source_path;

// The cells of a CSV line (quoted cells with doubled quotes inside).
std::vector<std::string> cells_of(const std::string& line) {
    // Starts with one cell, and each comma outside quotes opens another, so an empty line gives
    // one empty cell and a trailing comma an empty last cell. For example a,"b ""c"", d" gives two
    // cells: a, then b "c", d.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // The doubled quote has to be tested before the single one, which would otherwise end
            // the cell at its first half. The extra ++i steps over the second half, and the length
            // test keeps line[i + 1] inside the line.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cells.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cells.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

using Row = std::map<std::string, std::string>;

// Keys each row by the header's names, so the tests do not depend on the order of columns. The
// text is cut at line ends before cells are parsed, so a quoted cell must not hold a line break. A
// row of the wrong width is reported, and its missing cells are absent from the map, where at()
// then throws.
std::vector<Row> rows_of(const std::string& csv) {
    const auto lines = lines_of(csv);
    std::vector<Row> rows;
    if (lines.empty()) return rows;
    const auto header = cells_of(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) {
        const auto c = cells_of(lines[i]);
        EXPECT_EQ(c.size(), header.size()) << "line " << i + 1;
        Row r;
        for (size_t k = 0; k < header.size() && k < c.size(); ++k) r[header[k]] = c[k];
        rows.push_back(r);
    }
    return rows;
}

std::string n(float x) { return result_number(x); }

// Right-justified in 10 columns, as a user types a whole number in a real field.
std::string field(int v) {
    // Nine columns for the number and one for the point. The longest int, 11 characters with its
    // sign, still fits with the point and the final zero.
    char b[16];
    std::snprintf(b, sizeof b, "%9d.", v);
    return b;
}

// Holds copies of the example inputs in a directory of its own, so a test may edit them or even
// name one as its output without touching the examples. Its options() are a starting point that
// names the files and sets no grid or cases file; tests then edit them.
struct Folder {
    RunDir d;
    Folder() {
        d.write("engine.dat", read_file(source_path("examples/engine.dat")));
        d.write("wind.dat", read_file(source_path("examples/wind.dat")));
        d.write("base.inp", read_file(source_path("examples/mission_compute.inp")));
    }
    std::string p(const std::string& name) const { return d.path(name).string(); }

    SweepOptions options() const {
        SweepOptions o;
        o.general = p("base.inp");
        o.wind = p("wind.dat");
        o.engine = p("engine.dat");
        o.out = p("out.csv");
        return o;
    }
    // Replaces *err_text instead of adding to it, so one string can serve several sweeps in a row;
    // a null pointer drops the messages.
    int sweep(const SweepOptions& o, std::string* err_text = nullptr) const {
        std::ostringstream err;
        const int status = run_sweep(o, err);
        if (err_text) *err_text = err.str();
        return status;
    }
};

struct Single {
    int status = -1;
    RunResult result;
    std::string report, log, profile, json;
};

// A result file without the names of the files the run was given (a sweep's
// case reads the base's name, its single run the edited file's).
nlohmann::json without_file_names(const std::string& text) {
    // With exceptions turned off, text that is not JSON parses to a discarded value. That is no
    // object, so it passes through unchanged and the caller's is_object check reports it.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_object() && j.contains("inputs") && j["inputs"].is_object()) j["inputs"].erase("files");
    return j;
}

// The single argument-mode run of a general input, its outputs in `dir`.
Single single_run(const Folder& f, const std::string& general, const std::string& dir) {
    f.d.write(dir + ".inp", general);
    RunRequest req;
    req.given = true;
    req.general = f.p(dir + ".inp");
    req.wind = f.p("wind.dat");
    req.table = f.p(dir + ".table");
    req.engine = f.p("engine.dat");
    req.out_dir = f.p(dir);
    req.create_table = true;
    req.on_end = write_result_files;
    // The warnings on the general input, as the command line gives its run.
    req.warnings = mission::warning_results(mission::check_general(req.general));
    auto st = std::make_unique<State>();
    std::istringstream in;
    std::ostringstream console;
    Single s;
    s.status = run_program(*st, req, in, console);
    s.result = st->result;
    s.report = f.d.read(dir + "/quorvel.out");
    s.log = f.d.read(dir + "/quorvel.log");
    s.profile = f.d.read(dir + "/quorvel_profile.csv");
    s.json = f.d.read(dir + "/quorvel.json");
    return s;
}

// The row a case of this single run must have.
Row expected_row(int64_t number, const Single& s) {
    const RunResult& r = s.result;
    const InputsResult& in = r.inputs;
    const TrajectoryResult& t = r.trajectory;
    Row e{{"case", std::to_string(number)},
          {"range_nm", n(in.range)},
          {"takeoff_weight_lb", n(in.takeoff_weight)},
          {"time_cost_usd_per_hr", n(in.time_cost)},
          // Not swept: the cost index quorvel.json gives for the run's costs.
          {"cost_index", result_number(static_cast<double>(in.time_cost) / (100.0 * static_cast<double>(in.fuel_cost)))},
          {"fuel_cost_usd_per_lb", n(in.fuel_cost)},
          {"temp_dev_k", n(in.temp_dev)},
          {"heading_deg", n(in.heading)},
          {"status", status_name(r.status)},
          {"message", r.message}};
    // The numbers of a flight flown to its end, whether or not it meets its range.
    const bool result = r.has_trajectory && (s.status == exit_orderly || s.status == exit_no_result) &&
                        r.status != RunStatus::stopped;
    const std::vector<std::pair<const char*, float>> values = {
        {"distance_nm", t.total.distance},
        {"fuel_lb", t.total.fuel},
        {"time_s", t.total.time},
        {"cost_usd", t.total.cost},
        {"climb_fuel_lb", t.climb.fuel},
        {"climb_time_s", t.climb.time},
        {"climb_distance_nm", t.climb.distance},
        {"cruise_fuel_lb", t.cruise.fuel},
        {"cruise_time_s", t.cruise.time},
        {"cruise_distance_nm", t.cruise.distance},
        {"descent_fuel_lb", t.descent.fuel},
        {"descent_time_s", t.descent.time},
        {"descent_distance_nm", t.descent.distance},
        {"cruise_start_altitude_ft", t.cruise_start.altitude},
        {"cruise_start_mach", t.cruise_start.mach},
        {"cruise_end_altitude_ft", t.cruise_end.altitude},
        {"cruise_end_mach", t.cruise_end.mach},
        {"landing_weight_lb", t.landing_weight},
        {"pc", t.pc},
    };
    for (const auto& [name, v] : values) e[name] = result ? n(v) : "";
    e["iterations"] = result && t.taken ? std::to_string(t.iterations) : "";
    const float off = t.total.distance - in.range;
    e["range_met"] = result ? (std::fabs(off) <= 5.0f ? "true" : "false") : "";
    e["range_error_nm"] = result ? n(off) : "";
    // A run that asked for no refinement says nothing of one.
    e["refine_gain_pct"] = "";
    e["refine_flights"] = "";
    // As many warnings as the single run has.
    e["warnings"] = std::to_string(r.warnings.size());
    e["iteration_used"] = result ? iteration_choice_name(r.iteration_used) : "";
    return e;
}

// 5 ranges x 2 take-off weights x 2 time costs x 3 temperature deviations.
const int kRanges[] = {1000, 1250, 1500, 1750, 2000};
// These lists spell out the grids of grid_options and must change with them.
const int kWeights[] = {180000, 185000};
const int kTimeCosts[] = {2000, 2500};
const int kTempDevs[] = {-5, 0, 5};

// A grid is first:last:step with both ends included: 1000:2000:250 gives five ranges, -5:5:5 three
// deviations. Together 5 x 2 x 2 x 3 = 60 cases.
SweepOptions grid_options(const Folder& f) {
    SweepOptions o = f.options();
    o.grids[static_cast<size_t>(Input::range)] = "1000:2000:250";
    o.grids[static_cast<size_t>(Input::takeoff_weight)] = "180000:185000:5000";
    o.grids[static_cast<size_t>(Input::time_cost)] = "2000:2500:500";
    o.grids[static_cast<size_t>(Input::temp_dev)] = "-5:5:5";
    return o;
}

TEST(Sweep, RowsAreTheSingleRunsResultsWhateverTheThreadsAndReportsAreTheirs) {
    Folder f;
    SweepOptions o = grid_options(f);
    o.threads = 1;
    o.out = f.p("j1.csv");
    o.keep_reports = f.p("reports");
    std::string err;
    ASSERT_EQ(f.sweep(o, &err), exit_orderly) << err;
    EXPECT_NE(err.find("60 cases"), std::string::npos) << err;
    // Range and take-off weight do not call for a new table, so the 60 cases share one for each
    // pair of time cost and temperature deviation: 2 x 3 = 6.
    EXPECT_NE(err.find("6 cruise tables computed"), std::string::npos) << err;
    o.threads = 8;
    o.out = f.p("j8.csv");
    // Reports are kept for the one-thread sweep and not for this one, so the equal rows also show
    // that keeping them does not change a result.
    o.keep_reports.clear();
    ASSERT_EQ(f.sweep(o, &err), exit_orderly) << err;
    const std::string j1 = f.d.read("j1.csv"), j8 = f.d.read("j8.csv");
    EXPECT_EQ(j1, j8) << "the rows depend on the number of threads";
    EXPECT_EQ(lines_of(j1).at(0), csv_header());

    const auto rows = rows_of(j1);
    ASSERT_EQ(rows.size(), 60u);
    const auto base = lines_of(read_file(source_path("examples/mission_compute.inp")));
    // The loops nest in grid order, so number matches the sweep's own numbering. Range 1000,
    // weight 185000, time cost 2500 and deviation 0 come at 6 + 3 + 1 + 1 = 11, which is
    // case-00011.
    int64_t number = 0;
    for (int range : kRanges)
        for (int weight : kWeights)
            for (int time_cost : kTimeCosts)
                for (int temp_dev : kTempDevs) {
                    ++number;
                    // Records 1, 3 and 5 are taken from the base; 2 and 4 are built here, with the
                    // unswept fuel cost 0.37 and heading 90 written out, so they must agree with
                    // the base file.
                    const std::string general = base[0] + "\n" + "      0.37" + field(time_cost) + field(temp_dev) +
                                                "       90.\n" + base[2] + "\n" + field(weight) + field(range) +
                                                "\n" + base[4] + "\n";
                    char name[32];
                    std::snprintf(name, sizeof name, "case-%05lld", static_cast<long long>(number));
                    const Single s = single_run(f, general, std::string("single-") + name);
                    ASSERT_EQ(s.status, exit_orderly) << name;
                    EXPECT_EQ(rows[static_cast<size_t>(number - 1)], expected_row(number, s)) << name;
                    // keep_reports was cleared for the second sweep, so this resolves to the first
                    // sweep's directory.
                    const fs::path kept = fs::path(o.keep_reports.empty() ? f.p("reports") : o.keep_reports) / name;
                    EXPECT_EQ(slurp(kept / "quorvel.out"), s.report) << name << ": the kept report differs";
                    EXPECT_EQ(slurp(kept / "quorvel.log"), s.log) << name << ": the kept log differs";
                    EXPECT_EQ(slurp(kept / "quorvel_profile.csv"), s.profile) << name;
                    const nlohmann::json kept_json = without_file_names(slurp(kept / "quorvel.json"));
                    ASSERT_TRUE(kept_json.is_object()) << name;
                    EXPECT_EQ(kept_json, without_file_names(s.json)) << name << ": the kept result differs";
                }
}

// The flights of two and of three cases (the ranges of one time cost) keep
// their climb and descent profiles for one another: their rows, refined or
// not, are those of the same sweep with kept reports, which flies every
// profile itself.
TEST(Sweep, FlightsOfTwoOrThreeCasesGiveTheRowsOfTheFlightsFlownWhole) {
    for (const char* ranges : {"1000:1500:500", "1000:2000:500"}) {
        for (const RefineMode refine : {RefineMode::off, RefineMode::percentage}) {
            SCOPED_TRACE(std::string(ranges) + (refine == RefineMode::off ? "" : ", refined"));
            Folder f;
            SweepOptions o = f.options();
            o.grids[static_cast<size_t>(Input::range)] = ranges;
            o.grids[static_cast<size_t>(Input::time_cost)] = "1500:3500:1000";
            o.refine = refine;
            o.threads = 1;
            std::string err;
            o.out = f.p("kept.csv");
            ASSERT_EQ(f.sweep(o, &err), exit_orderly) << err;
            o.out = f.p("flown.csv");
            o.keep_reports = f.p("reports");
            ASSERT_EQ(f.sweep(o, &err), exit_orderly) << err;
            const std::string kept = f.d.read("kept.csv");
            EXPECT_EQ(kept, f.d.read("flown.csv"));
            EXPECT_GE(rows_of(kept).size(), 6u);
        }
    }
}

TEST(Sweep, CostIndexRowsAreTheSingleRunsOfTheMissionsWithThatIndex) {
    // The main example as a mission file; each case is the mission with
    // cost_index = N in place of its time cost, whose field then holds
    // N x 37 cents ($/hr).
    Folder f;
    const std::string mission = read_file(source_path("examples/mission_compute.toml"));
    f.d.write("base.toml", mission);
    SweepOptions o;
    o.mission = f.p("base.toml");
    o.out = f.p("ci.csv");
    o.grids[static_cast<size_t>(Input::cost_index)] = "0:200:10";
    std::string err;
    ASSERT_EQ(f.sweep(o, &err), exit_orderly) << err;
    const auto rows = rows_of(f.d.read("ci.csv"));
    ASSERT_EQ(rows.size(), 21u);
    // replace would throw on npos, hence the ASSERT below. The offset is valid for the unedited
    // mission text alone, which is why each round starts from a fresh copy.
    const size_t at = mission.find("time_cost_usd_per_hr = 2500.0");
    ASSERT_NE(at, std::string::npos);
    for (int index = 0; index <= 200; index += 10) {
        const size_t number = static_cast<size_t>(index / 10 + 1);
        const Row& row = rows[number - 1];
        EXPECT_EQ(row.at("cost_index"), std::to_string(index));
        EXPECT_EQ(row.at("time_cost_usd_per_hr"), n(static_cast<float>(37 * index)));
        std::string text = mission;
        text.replace(at, std::string("time_cost_usd_per_hr = 2500.0").size(), "cost_index = " + std::to_string(index));
        const std::string general = mission::to_general_input(mission::parse_mission(text, f.p("single.toml")));
        const Single s = single_run(f, general, "ci-" + std::to_string(index));
        Row expected = expected_row(static_cast<int64_t>(number), s);
        // expected_row works the index back from float costs, which need not give the whole number
        // exactly; the sweep writes the index it was given.
        expected["cost_index"] = std::to_string(index);  // as asked
        EXPECT_EQ(row, expected) << "cost index " << index;
    }
}

// A case not given a cost index has the time cost over the fuel cost in
// cents per lb in its cell: the base's 2500 $/hr over 25 and 50 cents is 100
// and 50; over a fuel cost of 0 it has none, and the cell is empty
// (docs/sweep.md).
TEST(Sweep, TheCostIndexCellIsTheTimeCostOverTheFuelCostAndEmptyForAFreeFuel) {
    Folder f;
    SweepOptions o = f.options();
    o.grids[static_cast<size_t>(Input::fuel_cost)] = "0:0.5:0.25";
    std::string err;
    f.sweep(o, &err);
    const auto rows = rows_of(f.d.read("out.csv"));
    ASSERT_EQ(rows.size(), 3u) << err;
    const struct {
        const char* fuel_cost;
        const char* cost_index;
    } want[] = {{"0", ""}, {"0.25", "100"}, {"0.5", "50"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].at("fuel_cost_usd_per_lb"), want[i].fuel_cost);
        EXPECT_EQ(rows[i].at("time_cost_usd_per_hr"), "2500");
        EXPECT_EQ(rows[i].at("cost_index"), want[i].cost_index) << "fuel cost " << want[i].fuel_cost;
    }
}

TEST(Sweep, TheShardsSortedByCaseAreTheWholeSweep) {
    Folder f;
    SweepOptions o = grid_options(f);
    o.grids[static_cast<size_t>(Input::temp_dev)].clear();
    o.out = f.p("all.csv");
    ASSERT_EQ(f.sweep(o), exit_orderly);
    const auto all = lines_of(f.d.read("all.csv"));
    ASSERT_EQ(all.size(), 21u);
    std::map<int64_t, std::string> joined;
    for (const char* shard : {"1/3", "2/3", "3/3"}) {
        o.shard = shard;
        o.out = f.p(std::string("shard") + shard[0] + ".csv");
        ASSERT_EQ(f.sweep(o), exit_orderly) << shard;
        const auto lines = lines_of(f.d.read(std::string("shard") + shard[0] + ".csv"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], all[0]) << "each shard writes the header";
        int64_t last = 0;
        for (size_t i = 1; i < lines.size(); ++i) {
            const int64_t c = std::stoll(cells_of(lines[i])[0]);
            EXPECT_GT(c, last) << "shard " << shard << " rows out of case order";
            // Case 5 gives 4 % 3 = 1 and belongs to shard 2, whose digit less '1' is 1 as well.
            // The numbers are those of the whole sweep, not counted anew in each shard.
            EXPECT_EQ((c - 1) % 3, shard[0] - '1') << "case " << c << " in shard " << shard;
            last = c;
            EXPECT_TRUE(joined.emplace(c, lines[i]).second) << "case " << c << " in two shards";
        }
    }
    ASSERT_EQ(joined.size(), all.size() - 1);
    size_t i = 1;
    // The map runs through the cases in ascending order, which is the order of the whole sweep's
    // rows after the header. The size check above keeps i inside all.
    for (const auto& [c, line] : joined) EXPECT_EQ(line, all[i++]) << "case " << c;
}

TEST(Sweep, AFailingCaseIsARowAndTheSweepEndsWithFive) {
    Folder f;
    // Case 2's time cost is no number; case 3 takes off lighter than the
    // lightest cruise weight, so that it stops without a result; case 5's
    // iteration ends on its limit with a flight of about twice its 300 NM.
    f.d.write("cases.csv",
              "range_nm,time_cost_usd_per_hr,takeoff_weight_lb\n"
              "1200,,\n"
              "1200,abc,\n"
              "1200,,100000\n"
              "900,3000,\n"
              "300,4000,161000\n");
    SweepOptions o = f.options();
    o.cases = f.p("cases.csv");
    std::string err;
    // By default (auto) the bracketed iteration flies case 5 to its range.
    ASSERT_EQ(f.sweep(o, &err), exit_no_result) << err;
    {
        const auto rows = rows_of(f.d.read("out.csv"));
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[4].at("range_met"), "true");
        EXPECT_EQ(rows[4].at("iteration_used"), "bracketed");
        EXPECT_EQ(rows[0].at("iteration_used"), "fitted");
        EXPECT_NE(err.find("3 with a result, 2 without (read_error 1, stopped 1)"), std::string::npos) << err;
    }
    o.iteration = "fitted";
    ASSERT_EQ(f.sweep(o, &err), exit_no_result) << err;
    const auto rows = rows_of(f.d.read("out.csv"));
    ASSERT_EQ(rows.size(), 5u);
    // The missed range keeps its numbers but is no result.
    EXPECT_EQ(rows[4].at("status"), "iteration_limit");
    EXPECT_EQ(rows[4].at("range_met"), "false");
    ASSERT_NE(rows[4].at("distance_nm"), "");
    const float distance = std::strtof(rows[4].at("distance_nm").c_str(), nullptr);
    EXPECT_GT(std::fabs(distance - 300.0f), 5.0f);
    EXPECT_EQ(std::strtof(rows[4].at("range_error_nm").c_str(), nullptr), distance - 300.0f);
    EXPECT_EQ(rows[4].at("message").rfind("the flight covers " + rows[4].at("distance_nm") +
                                              " NM, not the trip range of 300 NM: ", 0),
              0u)
        << rows[4].at("message");
    EXPECT_EQ(rows[0].at("range_met"), "true");
    EXPECT_EQ(rows[2].at("range_met"), "");
    EXPECT_NE(err.find("2 with a result, 3 without (iteration_limit 1, read_error 1, stopped 1)"), std::string::npos)
        << err;
    EXPECT_NE(rows[0].at("fuel_lb"), "");
    EXPECT_EQ(rows[1].at("status"), "read_error");
    EXPECT_NE(rows[1].at("message").find("abc"), std::string::npos) << rows[1].at("message");
    EXPECT_EQ(rows[1].at("time_cost_usd_per_hr"), "abc");
    EXPECT_EQ(rows[1].at("fuel_lb"), "");
    EXPECT_EQ(rows[2].at("status"), "stopped");
    EXPECT_FALSE(rows[2].at("message").empty());
    EXPECT_EQ(rows[2].at("fuel_lb"), "");
    EXPECT_NE(rows[3].at("fuel_lb"), "");
    EXPECT_EQ(rows[3].at("time_cost_usd_per_hr"), "3000");
}

TEST(Sweep, ProgressIsOneLineRewrittenInPlaceThenTheSummary) {
    Folder f;
    SweepOptions o = f.options();
    o.grids[static_cast<size_t>(Input::range)] = "1000:1500:250";
    o.threads = 2;
    std::string err;
    o.progress = false;
    ASSERT_EQ(f.sweep(o, &err), exit_orderly) << err;
    EXPECT_EQ(err.find('\r'), std::string::npos) << "no progress unless asked for";
    ASSERT_EQ(lines_of(err).size(), 1u) << err;
    o.progress = true;
    ASSERT_EQ(f.sweep(o, &err), exit_orderly) << err;
    // The progress line is rewritten (carriage return, no line end) and
    // cleared before the summary, the only line that ends.
    EXPECT_NE(err.find("\rquorvel sweep: "), std::string::npos) << err;
    EXPECT_NE(err.find(" cases, "), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // What follows the last carriage return. The summary opens with the escape sequence that
    // erases to the end of the line, without which the tail of a longer progress line would stay
    // on a terminal.
    const std::string summary = err.substr(err.rfind('\r') + 1);
    EXPECT_EQ(summary.rfind("\033[Kquorvel sweep: 3 cases in ", 0), 0u) << summary;
    EXPECT_NE(summary.find("3 with a result; rows in "), std::string::npos) << summary;
}

TEST(Sweep, BadOptionsAndFilesEndItBeforeAnyCase) {
    Folder f;
    f.d.write("readback.inp", read_file(source_path("examples/mission_readback.inp")));
    f.d.write("cases.csv", "range_nm\n1000\n");
    // edit is a plain function pointer, so the lambdas cannot capture and get the Folder as an
    // argument. grids[0] and grids[1] are the range and the take-off weight, as the option names
    // in the expected messages show.
    const struct {
        const char* what;
        void (*edit)(SweepOptions&, const Folder&);
        int status;
        const char* says;
    } cases[] = {
        {"a base that reads its table back", [](SweepOptions& o, const Folder& g) { o.general = g.p("readback.inp"); },
         exit_read_error, "reads its cruise table back"},
        {"a missing base", [](SweepOptions& o, const Folder& g) { o.general = g.p("none.inp"); }, exit_read_error,
         "none.inp"},
        {"a missing engine file", [](SweepOptions& o, const Folder& g) { o.engine = g.p("none.dat"); },
         exit_read_error, "none.dat"},
        {"a bad grid", [](SweepOptions& o, const Folder&) { o.grids[0] = "3000:300:100"; }, exit_read_error,
         "--range"},
        {"a value too wide for its field", [](SweepOptions& o, const Folder&) { o.grids[1] = "123456789.5"; },
         exit_read_error, "--takeoff-weight"},
        {"grids and a cases file",
         [](SweepOptions& o, const Folder& g) {
             o.cases = g.p("cases.csv");
             o.grids[0] = "1000";
         },
         exit_read_error, "--cases"},
        {"a bad shard", [](SweepOptions& o, const Folder&) { o.shard = "4/3"; }, exit_read_error, "--shard"},
        {"an output that cannot be created", [](SweepOptions& o, const Folder& g) { o.out = g.p("no/such/out.csv"); },
         exit_no_output, "out.csv"},
        {"an output that is an input", [](SweepOptions& o, const Folder& g) { o.out = g.p("wind.dat"); },
         exit_file_clash, "wind.dat"},
    };
    for (const auto& c : cases) {
        // Fresh options each round keep one entry's edit out of the next.
        SweepOptions o = f.options();
        c.edit(o, f);
        std::string err;
        EXPECT_EQ(f.sweep(o, &err), c.status) << c.what << ": " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
    }
    // Opening an output for writing would empty it, so the clash has to be found before the file
    // is opened.
    EXPECT_FALSE(f.d.read("wind.dat").empty()) << "the wind file was written over";
}

}  // namespace
}  // namespace quorvel::sweep
