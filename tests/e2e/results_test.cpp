// quorvel.json and quorvel_profile.csv of every example mission, checked
// against the report of the same run: each value of the result file, printed
// as the report prints it, gives the report's own text, so the files hold the
// values the report was printed from. The profile table runs forward from the
// climb to the total.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <sstream>
#include <tuple>

#include <nlohmann/json.hpp>

#include "io/format.h"
#include "io/version.h"
#include "results/number.h"
#include "numerics/paging.h"
#include "tests/e2e/missions.h"

namespace quorvel::e2e {
namespace {

using Json = nlohmann::ordered_json;

// A result number read back to single precision from its text: the double
// the parser made of the text has that text as its shortest form, and the
// text read as a float is the run's value (rounding the double to a float
// instead could differ in the last place).
float f(const Json& v) { return std::strtof(result_number(v.get<double>()).c_str(), nullptr); }

// Appends the time as hours, minutes and seconds in two-wide fields parted by colons, after
// extra::iclock has split the seconds. The line comes in by value, so the caller's own Line stays
// as it was and the returned one must be used.
Line clock(Line l, float seconds) {
    int32_t ih = 0, im = 0, is = 0;
    extra::iclock(seconds, ih, im, is);
    return l.I(2, ih).A(":").I(2, im).A(":").I(2, is);
}

// A segment line of the trajectory summary, as the report prints it.
std::string segment_text(const std::string& label, const Json& s) {
    // The chain goes on from the Line that clock returns, so the two cost columns land after the
    // time. Stopping at l itself would give the text without time and costs.
    Line l;
    l.X(1).A(label).F(10, 2, f(s["fuel_lb"])).F(10, 2, f(s["distance_nm"])).X(4);
    return clock(l, f(s["time_s"])).F(10, 2, f(s["cost_usd"])).F(10, 2, f(s["cost_usd_per_nm"])).str();
}

// A cruise summary line.
std::string summary_text(const Json& w) {
    // Eight fields in the report's column order. cruise_summaries accepts a row only when it holds
    // exactly eight numbers, so a column added here has to be added there as well.
    return Line()
        .F(10, 0, f(w["weight_lb"]))
        .F(10, 0, f(w["altitude_ft"]))
        .F(10, 2, f(w["ktas"]))
        .F(10, 4, f(w["mach"]))
        .F(9, 4, f(w["epr"]))
        .F(10, 3, f(w["cost_usd_per_nm"]))
        .F(10, 2, f(w["fuel_flow_lb_per_hr"]))
        .F(10, 0, f(w["energy_ft"]))
        .str();
}

// A climb or descent row.
std::string row_text(const Json& r, bool descent) {
    // Builds the row in print order, with each field width and number of decimals fixed by the
    // report's layout. The result is compared with whole report lines, so one blank too many fails
    // the test.
    Line l;
    l.F(10, 0, f(r["energy_ft"]))
        .F(10, 0, f(r["altitude_ft"]))
        .F(9, 3, f(r["mach"]))
        .F(6, 0, f(r["kias"]))
        .F(6, 0, f(r["ktas"]))
        .F(10, 2, f(r["edot_ft_per_s"]))
        .F(10, 2, f(r["path_angle_deg"]))
        .X(4);
    // Assigned back because clock works on a copy; without the assignment the row would lose its
    // time column.
    l = clock(l, f(r["time_s"]));
    l.F(10, 3, f(r["distance_nm"])).F(10, 0, f(r["fuel_lb"]));
    // An idle row has a null epr in the result file and the word IDLE in the report. The five
    // blanks and the five characters of "IDLE " fill the same ten columns as F(10, 3), so the cost
    // column after it keeps its place.
    if (r["idle"].get<bool>()) {
        EXPECT_TRUE(r["epr"].is_null());
        l.X(5).A("IDLE ");
    } else {
        l.F(10, 3, f(r["epr"]));
    }
    l.F(10, 3, f(r["cost_usd_per_energy_ft"]));
    // Only a descent row carries the summed cost, so the caller must say which table the row comes
    // from.
    if (descent) l.F(10, 3, f(r["sum_cost_usd_per_energy_ft"]));
    return l.str();
}

// The last line before `before` that starts with prefix; npos when none.
size_t last_before(const std::vector<std::string>& l, size_t before, const std::string& prefix) {
    for (size_t i = std::min(before, l.size()); i-- > 0;)
        if (starts_with(l[i], prefix)) return i;
    return std::string::npos;
}

// The data lines of each cruise summary the report prints, blank lines left out.
std::vector<std::vector<std::string>> cruise_summaries(const std::vector<std::string>& l) {
    // One entry per heading found, in report order, so front() is the first summary printed and
    // back() the last. A heading with no data under it still gives an entry, an empty one.
    std::vector<std::vector<std::string>> out;
    for (size_t i = 0; i < l.size(); ++i) {
        if (!starts_with(l[i], "  CRUISE WT   OPT H")) continue;
        std::vector<std::string> rows;
        // Starts two lines below the matched heading, which passes over the line directly beneath
        // it.
        for (size_t k = i + 2; k < l.size(); ++k) {
            if (l[k].empty()) continue;
            std::istringstream in(l[k]);
            double v[8];
            std::string rest;
            bool eight = true;
            // Once one read fails, `eight` stays false and the remaining reads are skipped.
            for (double& x : v) eight = eight && static_cast<bool>(in >> x);
            // The table ends at the first non-blank line that is not eight numbers and nothing
            // more. Seven numbers, or eight followed by another word, both end it.
            if (!eight || (in >> rest)) break;
            rows.push_back(l[k]);
        }
        out.push_back(rows);
    }
    return out;
}

// Base of the result file tests. SetUp parses the mission's quorvel.json afresh for each test,
// while run() and lines() give references to the run itself, so mission_run has to return an
// object that outlives the test body.
class ResultFiles : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const MissionRun& r = mission_run(GetParam());
        ASSERT_FALSE(r.json.empty()) << "no quorvel.json";
        // The last argument turns parse exceptions off, so malformed text comes back as a
        // discarded value and fails the next assertion with a message. A fatal failure in SetUp
        // keeps the test body from running on an unusable j_.
        j_ = Json::parse(r.json, nullptr, false);
        ASSERT_FALSE(j_.is_discarded()) << "quorvel.json does not read as JSON";
    }
    const MissionRun& run() const { return mission_run(GetParam()); }
    const std::vector<std::string>& lines() const { return run().report_lines; }
    Json j_;
};

// The missions whose run flies a trajectory.
class FlownResultFiles : public ResultFiles {};

TEST_P(ResultFiles, TopLevelKeysComeInTheirOrder) {
    std::vector<std::string> keys;
    for (auto it = j_.begin(); it != j_.end(); ++it) keys.push_back(it.key());
    const std::vector<std::string> want = {"schema_version", "status",  "message",      "warnings", "read_error",
                                           "range_nm",       "distance_nm", "range_met", "range_error_nm", "exit_status",
                                           "iteration_used", "iteration_turn", "distance_jump", "no_cruise", "program",
                                           "inputs",         "cruise_table", "iterations", "refinement", "trajectory",
                                           "climb_rows",     "descent_rows", "profile"};
    EXPECT_EQ(keys, want);
    EXPECT_EQ(j_["schema_version"], 2);
    EXPECT_EQ(j_["program"]["name"], "quorvel");
    EXPECT_EQ(j_["program"]["version"], program_version);
}

TEST_P(ResultFiles, StatusIsTheWayTheRunEnded) {
    const std::string designed = designed_ending(GetParam());
    const std::string want = !designed.empty()                ? designed
                             : ends_in_final_pass(lines()) ? "final_pass"
                                                            : "converged";
    EXPECT_EQ(j_["status"], want);
    EXPECT_EQ(j_["exit_status"], run().status);
    EXPECT_TRUE(j_["read_error"].is_null());
    EXPECT_EQ(f(j_["range_nm"]), static_cast<float>(run().mission.trip_range));
    const std::string message = j_["message"];
    EXPECT_FALSE(message.empty());
    if (want == "stopped") {
        // The message is the report's own, and the run has no trajectory.
        // (its first part, before the "; " that joins the lines of the stop)
        EXPECT_NE(run().report.find("\n " + message.substr(0, message.find("; ")) + "\n"), std::string::npos)
            << message;
        EXPECT_NE(message.find("OUTSIDE THE TABULATED CRUISE WEIGHTS"), std::string::npos) << message;
        EXPECT_TRUE(j_["trajectory"].is_null());
        EXPECT_TRUE(j_["distance_nm"].is_null());
        EXPECT_TRUE(j_["profile"].empty());
        EXPECT_EQ(run().profile, std::string("segment,distance_nm,time_s,altitude_ft,mach,kias,ktas,ground_speed_kt,"
                                             "weight_lb,fuel_used_lb,fuel_flow_lb_per_hr,epr,path_angle_deg,"
                                             "wind_along_track_kt\n"));
    }
}

TEST_P(ResultFiles, InputsAreTheMissionsOwn) {
    // Bound as const, so the lookups below cannot add members to the inputs they are checking.
    const Json& in = j_["inputs"];
    const Mission& m = run().mission;
    EXPECT_EQ(in["options"]["itable"], m.itable);
    EXPECT_EQ(in["options"]["itrace"], m.itrace);
    EXPECT_EQ(in["options"]["vpi"], m.vpi);
    EXPECT_EQ(in["options"]["wind"], m.wind);
    EXPECT_EQ(in["options"]["fuel_model"], m.fuel_model);
    EXPECT_EQ(in["options"]["kias250"], m.kias250);
    // Every real member is the field it was read from, in single precision:
    // records 2 to 5 of the general input (a read-back mission's record 2
    // values from the header of the cruise table file it reads).
    struct Real {
        const char* member;
        // Kept in double as the mission holds it and rounded to float only when compared. A field
        // of 0.15 shows why: the float nearest 0.15 is about 0.150000006, which does not equal the
        // double 0.15.
        double field;
    };
    // The members are JSON pointers relative to `inputs`, so "/initial/kias" reaches
    // in["initial"]["kias"].
    std::vector<Real> reals = {
        {"/fuel_cost_usd_per_lb", m.fuel_cost},   {"/time_cost_usd_per_hr", m.time_cost},
        {"/temp_dev_k", m.temp_dev},              {"/heading_deg", m.heading},
        {"/takeoff_weight_lb", m.takeoff_weight}, {"/range_nm", m.trip_range},
        {"/initial/altitude_ft", m.h_init},       {"/initial/kias", m.kias_init},
        {"/final/altitude_ft", m.h_final},        {"/final/kias", m.kias_final},
    };
    // For a mission that reads its table back, cruise_weights is null and these pointers would
    // lead nowhere, so they join the list only when the table is computed.
    if (m.computes_table())
        reals.insert(reals.end(), {{"/cruise_weights/max_lb", m.max_weight},
                                   {"/cruise_weights/min_lb", m.min_weight},
                                   {"/cruise_weights/step_lb", m.weight_step}});
    for (const Real& r : reals) {
        const Json::json_pointer at(r.member);
        // contains must come first: looking up an unresolved pointer in a const value throws, and
        // the && stops before that happens.
        ASSERT_TRUE(in.contains(at) && in[at].is_number()) << r.member;
        EXPECT_EQ(f(in[at]), static_cast<float>(r.field)) << r.member;
    }
    EXPECT_EQ(in["files"]["general"], m.answers[0]);
    EXPECT_EQ(in["files"]["wind"], m.answers[1]);
    EXPECT_EQ(in["files"]["cruise_table"], m.answers[2]);
    EXPECT_EQ(in["files"]["engine"], m.answers[3]);
    EXPECT_EQ(in["cruise_weights"].is_null(), !m.computes_table()) << "record 3 is read only to compute the table";
    // Time cost in $/hr over fuel cost in cents per lb.
    EXPECT_DOUBLE_EQ(in["cost_index"].get<double>(),
                     in["time_cost_usd_per_hr"].get<double>() / (100.0 * in["fuel_cost_usd_per_lb"].get<double>()));
    // The costs are the ones the report prints.
    const std::string cost = Line()
                                 .A("FUEL COST($/#)")
                                 .F(9, 4, f(in["fuel_cost_usd_per_lb"]))
                                 .X(2)
                                 .A("TIME COST($/HR)= ")
                                 .F(7, 2, f(in["time_cost_usd_per_hr"]))
                                 .X(2)
                                 .A("TEMP VAR (DEG K) =")
                                 .F(7, 2, f(in["temp_dev_k"]))
                                 .str();
    // The cost line is matched as a prefix and one occurrence is enough, since the report may
    // print it more than once.
    EXPECT_FALSE(lines_starting(lines(), cost).empty()) << cost;
}

TEST_P(ResultFiles, CruiseTableIsThePrintedCruiseSummary) {
    const auto summaries = cruise_summaries(lines());
    const Json& ct = j_["cruise_table"];
    std::vector<std::string> weights;
    for (const Json& w : ct["weights"]) {
        weights.push_back(summary_text(w));
        // Each weight's table holds its optimum as one of its rows.
        const Json& rows = w["rows"];
        ASSERT_FALSE(rows.empty());
        // Altitude, energy and cost must agree exactly on one and the same row; three matches
        // spread over different rows do not count.
        bool optimum = false;
        for (size_t i = 0; i < rows.size(); ++i) {
            optimum = optimum || (f(rows[i]["altitude_ft"]) == f(w["altitude_ft"]) &&
                                  f(rows[i]["energy_ft"]) == f(w["energy_ft"]) &&
                                  f(rows[i]["cost_usd_per_nm"]) == f(w["cost_usd_per_nm"]));
        }
        EXPECT_TRUE(optimum) << "no row of weight " << summary_text(w) << " is its optimum";
    }
    ASSERT_FALSE(weights.empty());
    // Only a computing mission prints the optimiser's summary, and it comes first in the report;
    // hence front() here and back() for the cruise table procedure's summary at the end.
    if (run().mission.computes_table()) {
        ASSERT_FALSE(summaries.empty());
        EXPECT_EQ(weights, summaries.front()) << "the optimiser's summary";
    }
    if (designed_ending(GetParam()) == "stopped") {
        // Stopped before the summary with the start-of-cruise row.
        EXPECT_TRUE(ct["start_of_cruise"].is_null());
        // Leaves early because the checks below need a start-of-cruise row, which a stopped run
        // does not have.
        return;
    }
    // The summary of the cruise table procedure: the tabulated weights with
    // the start-of-cruise row in weight order (unless it is one of them).
    ASSERT_TRUE(ct["start_of_cruise"].is_object());
    const Json& start = ct["start_of_cruise"];
    std::vector<std::string> want;
    // Merges the start row into weights that run from heavy to light. With 150000, 140000, 130000
    // and a start of 143000, the start goes in just before 140000; a start of exactly 140000 adds
    // no row of its own. `placed` keeps it from going in twice.
    bool placed = false;
    for (const Json& w : ct["weights"]) {
        if (!placed && f(start["weight_lb"]) >= f(w["weight_lb"])) {
            if (f(start["weight_lb"]) != f(w["weight_lb"])) want.push_back(summary_text(start));
            placed = true;
        }
        want.push_back(summary_text(w));
    }
    // A start weight below every tabulated one was never placed in the loop, so it goes last.
    if (!placed) want.push_back(summary_text(start));
    ASSERT_FALSE(summaries.empty());
    EXPECT_EQ(want, summaries.back()) << "the cruise table procedure's summary";
}

TEST_P(FlownResultFiles, TrajectoryIsTheLastSummaryAsPrinted) {
    const auto& l = lines();
    const Json& t = j_["trajectory"];
    ASSERT_TRUE(t.is_object());
    const auto totals = lines_starting(l, " TOTAL ");
    ASSERT_FALSE(totals.empty());
    // The trajectory in the result file is the final one, so every search below is anchored to the
    // last TOTAL line and works upwards from it.
    const size_t total = totals.back();
    EXPECT_EQ(segment_text("TOTAL", t["total"]), l[total]);
    for (const auto& [label, key] : {std::pair{"CLIMB", "climb"}, {"DESCEND", "descent"}, {"CRUISE", "cruise"}}) {
        const size_t at = last_before(l, total, std::string(" ") + label + " ");
        ASSERT_NE(at, std::string::npos) << label;
        EXPECT_EQ(segment_text(label, t[key]), l[at]);
    }
    EXPECT_EQ(f(j_["distance_nm"]), f(t["total"]["distance_nm"]));

    // The cruise block above the segment lines.
    const Json& a = t["cruise_start"];
    const Json& b = t["cruise_end"];
    // The four lines stand one after another in the report, so their order here matters. Each one
    // pairs the start of cruise with its end, first for the left quantity and then for the right
    // one.
    const std::vector<std::string> block = {
        Line().A("WEIGHT(LB)").F(11, 0, f(a["weight_lb"])).F(12, 0, f(b["weight_lb"])).X(6).A("TAS")
            .F(18, 0, f(a["ktas"])).F(14, 0, f(b["ktas"])).str(),
        Line().A(" COST($/NM)").F(11, 3, f(a["cost_usd_per_nm"])).F(12, 3, f(b["cost_usd_per_nm"])).X(6).A("IAS")
            .F(18, 2, f(a["kias"])).F(14, 2, f(b["kias"])).str(),
        Line().A(" ENERGY(FT)").F(11, 0, f(a["energy_ft"])).F(12, 0, f(b["energy_ft"])).X(6).A("GR SP KN")
            .F(13, 2, f(a["ground_speed_kt"])).F(14, 2, f(b["ground_speed_kt"])).str(),
        Line().A(" ALTITUDE").F(13, 0, f(a["altitude_ft"])).F(12, 0, f(b["altitude_ft"])).X(6).A("MACH NO")
            .F(14, 5, f(a["mach"])).F(14, 5, f(b["mach"])).str()};
    // Finds the nearest such line above the total, which is the first line of the block; the other
    // three are then taken by their offset from it.
    const size_t weight = last_before(l, total, "WEIGHT(LB)");
    ASSERT_NE(weight, std::string::npos);
    for (size_t k = 0; k < block.size(); ++k) EXPECT_EQ(block[k], l[weight + k]);

    // Fixed offsets from the TOTAL line: with TOTAL at index 200, the landing weight is at 202,
    // the efficiencies at 204 and the cost line at 206. A line added to or taken from this part of
    // the report shifts them.
    const size_t after = total + 1;
    ASSERT_LT(after + 3, l.size());
    EXPECT_EQ(Line().A("LANDING WEIGHT = ").F(10, 0, f(t["landing_weight_lb"])).str(), l[after + 1]);
    EXPECT_EQ(Line()
                  .A("CRUISE & OVERALL EFFICIENCY")
                  .F(10, 3, f(t["cruise_efficiency_lb_per_nm"]))
                  .F(10, 3, f(t["overall_efficiency_lb_per_nm"]))
                  .A("#/NM")
                  .str(),
              l[after + 3]);
    // The cost line the iteration printed for it.
    ASSERT_LT(after + 5, l.size());
    EXPECT_EQ(Line()
                  .A("cost (% over lambda) = ")
                  .X(2)
                  .F(10, 2, f(t["pc"]))
                  .A("No of iterations = ")
                  .I(5, t["iterations"].get<int>())
                  .str(),
              l[after + 5]);
}

TEST_P(ResultFiles, IterationsAreTheFlightsOfTheCostLines) {
    const auto& l = lines();
    const auto cost_lines = lines_starting(l, "cost (% over lambda)");
    const Json& it = j_["iterations"];
    ASSERT_EQ(it.size(), cost_lines.size());
    for (size_t k = 0; k < it.size(); ++k) {
        SCOPED_TRACE("cost line at line " + std::to_string(cost_lines[k] + 1));
        EXPECT_EQ(Line().A("cost (% over lambda) = ").X(2).F(10, 2, f(it[k]["pc"])).str(),
                  l[cost_lines[k]].substr(0, 35));
        const size_t total = last_before(l, cost_lines[k], " TOTAL ");
        ASSERT_NE(total, std::string::npos);
        Line want;
        want.X(1).A("TOTAL").F(10, 2, f(it[k]["fuel_lb"])).F(10, 2, f(it[k]["distance_nm"])).X(4);
        want = clock(want, f(it[k]["time_s"]));
        want.F(10, 2, f(it[k]["cost_usd"]));
        EXPECT_EQ(want.str(), l[total].substr(0, want.str().size()));
    }
    // The first flight is the starting percentage's; a run that ends in its
    // final pass took it last, at the percentage of the flight before it,
    // and no other run takes one.
    if (it.empty()) return;
    EXPECT_EQ(it[0]["step"], "start");
    const bool final_pass = j_["status"] == "final_pass";
    for (size_t k = 0; k < it.size(); ++k)
        EXPECT_EQ(it[k]["step"] == "final_pass", final_pass && k + 1 == it.size()) << "flight " << k + 1;
    if (final_pass) {
        ASSERT_GE(it.size(), 2u);
        EXPECT_EQ(it[it.size() - 1]["pc"], it[it.size() - 2]["pc"]);
    }
}

TEST_P(FlownResultFiles, ProfileRowsAreTheLastPrintedTables) {
    const auto& l = lines();
    const size_t total = lines_starting(l, " TOTAL ").back();
    const auto all = profiles(l);
    for (const auto& [heading, key] :
         {std::pair{"CLIMB OPTIMIZATION:", "climb_rows"}, {"DESCEND OPTIMIZATION:", "descent_rows"}}) {
        SCOPED_TRACE(heading);
        // Each match overwrites the one before, so the last table with this heading up to the
        // final TOTAL line remains. The pointer refers into `all`, which must stay unchanged while
        // it is used.
        const Profile* last = nullptr;
        for (const Profile& p : all)
            if (p.heading == heading && p.line_no <= total) last = &p;
        ASSERT_NE(last, nullptr);
        const Json& rows = j_[key];
        ASSERT_EQ(rows.size(), last->rows.size());
        // The rows' line_no counts from one and the report lines from zero, hence the - 1.
        for (size_t k = 0; k < rows.size(); ++k)
            EXPECT_EQ(row_text(rows[k], std::string(key) == "descent_rows"), l[last->rows[k].line_no - 1]);
    }
}

// The CSV's fields as numbers, its segment names apart.
struct CsvTable {
    // segments[i] and values[i] describe the same data row. The segment name is kept out of
    // values, so file column k is values[i][k - 1].
    std::vector<std::string> header, segments;
    std::vector<std::vector<double>> values;
};
// Splits at every comma and knows no quoting. A trailing comma yields no empty last cell, so such
// a row comes out short, and text that is not a number reads as 0.
CsvTable read_csv(const std::string& text) {
    CsvTable t;
    const auto rows = lines_of(text);
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> fields;
        std::stringstream in(rows[i]);
        for (std::string cell; std::getline(in, cell, ',');) fields.push_back(cell);
        if (i == 0) {
            t.header = fields;
            continue;
        }
        // A blank line becomes a row with an empty segment name and no values, which the check for
        // nine values per row then rejects.
        t.segments.push_back(fields.empty() ? "" : fields[0]);
        std::vector<double> v;
        for (size_t k = 1; k < fields.size(); ++k) v.push_back(std::strtod(fields[k].c_str(), nullptr));
        t.values.push_back(v);
    }
    return t;
}

// The engine and path columns of the profile, read back against the report:
// each climb point and each descent point at a printed row carries that
// row's path angle (GAMMA) and power setting (EPR, or IDLE where the report
// prints it: nan in the CSV), to the report's decimals; the fuel flow is the
// one the rows' fuel was integrated with (fuel over time from the row before,
// as the report's cumulative FUEL USED and TIME are formed); the wind along
// the track is the ground speed less the true airspeed, none in a run
// without wind.
TEST_P(FlownResultFiles, ProfileEngineColumnsAreTheReportsRows) {
    const auto& l = lines();
    const size_t total = lines_starting(l, " TOTAL ").back();
    const CsvTable csv = read_csv(run().profile);
    const auto col = [&csv](const char* name) {
        const auto it = std::find(csv.header.begin(), csv.header.end(), name);
        EXPECT_NE(it, csv.header.end()) << name;
        return static_cast<size_t>(it - csv.header.begin()) - 1;  // into values, after segment
    };
    const size_t alt = col("altitude_ft"), mach = col("mach"), ktas = col("ktas"), gs = col("ground_speed_kt"),
                 ff = col("fuel_flow_lb_per_hr"), epr = col("epr"), gamma = col("path_angle_deg"),
                 wind = col("wind_along_track_kt");
    const bool windy = j_["inputs"]["options"]["wind"] != 0;
    size_t matched = 0;
    const std::vector<e2e::Profile> all = e2e::profiles(l);
    for (const auto& [heading, key, segment] :
         {std::tuple{"CLIMB OPTIMIZATION:", "climb_rows", "climb"}, {"DESCEND OPTIMIZATION:", "descent_rows", "descent"}}) {
        SCOPED_TRACE(heading);
        const e2e::Profile* last = nullptr;
        for (const e2e::Profile& p : all)
            if (p.heading == heading && p.line_no <= total) last = &p;
        ASSERT_NE(last, nullptr);
        const Json& rows = j_[key];
        ASSERT_EQ(rows.size(), last->rows.size());
        // The fuel flow the rows were integrated with.
        for (size_t k = 0; k < rows.size(); ++k) {
            const double dt = rows[k]["time_s"].get<double>() - (k > 0 ? rows[k - 1]["time_s"].get<double>() : 0.0);
            const double df = rows[k]["fuel_lb"].get<double>() - (k > 0 ? rows[k - 1]["fuel_lb"].get<double>() : 0.0);
            EXPECT_NEAR(rows[k]["fuel_flow_lb_per_hr"].get<double>(), 3600.0 * df / dt,
                        2e-3 * rows[k]["fuel_flow_lb_per_hr"].get<double>())
                << key << " row " << k + 1;
        }
        for (size_t i = 0; i < csv.values.size(); ++i) {
            if (csv.segments[i] != segment) continue;
            const auto& v = csv.values[i];
            EXPECT_EQ(static_cast<float>(v[wind]), static_cast<float>(v[gs]) - static_cast<float>(v[ktas]));
            if (!windy) {
                EXPECT_EQ(v[wind], 0.0) << "row " << i + 1;
            }
            // The printed row of the same condition (the top of descent, at
            // the join, lies between two and is passed over).
            size_t k = 0;
            while (k < rows.size() && !(rows[k]["altitude_ft"].get<double>() == v[alt] &&
                                        rows[k]["mach"].get<double>() == v[mach]))
                ++k;
            if (k == rows.size()) continue;
            const std::string& printed = l[last->rows[k].line_no - 1];
            ASSERT_GE(printed.size(), 103u) << printed;
            EXPECT_EQ(Line().F(10, 2, static_cast<float>(v[gamma])).str(), printed.substr(51, 10)) << printed;
            if (printed.substr(93, 10).find("IDLE") != std::string::npos) {
                EXPECT_TRUE(std::isnan(v[epr])) << printed;
            } else {
                EXPECT_EQ(Line().F(10, 3, static_cast<float>(v[epr])).str(), printed.substr(93, 10)) << printed;
            }
            EXPECT_EQ(static_cast<float>(v[ff]), f(rows[k]["fuel_flow_lb_per_hr"]));
            ++matched;
        }
    }
    EXPECT_GE(matched, 20u) << "the climb's points and the descent's below its top are printed rows";
}

TEST_P(FlownResultFiles, ProfileTableRunsFromTheClimbToTheTotal) {
    const CsvTable csv = read_csv(run().profile);
    const std::vector<std::string> columns = {"segment",          "distance_nm",  "time_s",
                                              "altitude_ft",      "mach",         "kias",
                                              "ktas",             "ground_speed_kt", "weight_lb",
                                              "fuel_used_lb",     "fuel_flow_lb_per_hr", "epr",
                                              "path_angle_deg",   "wind_along_track_kt"};
    ASSERT_EQ(csv.header, columns);
    ASSERT_GE(csv.values.size(), 4u);
    enum { distance = 0, time = 1, weight = 7, fuel = 8 };
    for (size_t i = 0; i < csv.values.size(); ++i) {
        ASSERT_EQ(csv.values[i].size(), columns.size() - 1) << "row " << i + 1;
        if (i == 0) continue;
        EXPECT_GE(csv.values[i][distance], csv.values[i - 1][distance]) << "distance falls at row " << i + 1;
        EXPECT_GE(csv.values[i][time], csv.values[i - 1][time]) << "time falls at row " << i + 1;
        EXPECT_GE(csv.values[i][fuel], csv.values[i - 1][fuel]) << "fuel used falls at row " << i + 1;
    }
    EXPECT_EQ(csv.segments.front(), "climb");
    EXPECT_EQ(csv.segments.back(), "arrival");

    // The CSV and the JSON profile are one table.
    const Json& profile = j_["profile"];
    ASSERT_EQ(profile.size(), csv.values.size());
    for (size_t i = 0; i < csv.values.size(); ++i) {
        EXPECT_EQ(profile[i]["segment"], csv.segments[i]);
        for (size_t k = 1; k < columns.size(); ++k) {
            // No power setting (at idle, in cruise): null in the JSON, nan in the CSV.
            if (std::isnan(csv.values[i][k - 1])) {
                EXPECT_TRUE(profile[i][columns[k]].is_null()) << columns[k] << " row " << i + 1;
                continue;
            }
            EXPECT_EQ(profile[i][columns[k]].get<double>(), csv.values[i][k - 1]) << columns[k] << " row " << i + 1;
        }
    }

    // The start of cruise is the CLIMB line; the last row the TOTAL line.
    const auto& l = lines();
    const size_t total = lines_starting(l, " TOTAL ").back();
    const size_t climb = last_before(l, total, " CLIMB ");
    size_t start = 0;
    while (start < csv.segments.size() && csv.segments[start] != "cruise_start") ++start;
    ASSERT_LT(start, csv.segments.size());
    const auto& s = csv.values[start];
    Line want;
    want.X(1).A("CLIMB").F(10, 2, static_cast<float>(s[fuel])).F(10, 2, static_cast<float>(s[distance])).X(4);
    want = clock(want, static_cast<float>(s[time]));
    EXPECT_EQ(want.str(), l[climb].substr(0, want.str().size()));
    const auto& last = csv.values.back();
    const std::string end = Line().X(1).A("TOTAL").F(10, 2, static_cast<float>(last[fuel]))
                                .F(10, 2, static_cast<float>(last[distance])).str();
    EXPECT_EQ(end, l[total].substr(0, end.size()));
    // The arrival weighs the landing weight.
    EXPECT_EQ(static_cast<float>(last[weight]), f(j_["trajectory"]["landing_weight_lb"]));
}

// The mission's name becomes the end of the test's name, so it must be unique and made of letters,
// digits and underscores, as GoogleTest requires.
std::string param_name(const ::testing::TestParamInfo<std::string>& p) { return p.param; }

INSTANTIATE_TEST_SUITE_P(Examples, ResultFiles, ::testing::ValuesIn(mission_names()), param_name);
// Takes only missions that end with a result, since the trajectory of a stopped run is null and
// its profile empty. A derived fixture does not run the tests of its base again, so this suite
// runs just the ones written for FlownResultFiles.
INSTANTIATE_TEST_SUITE_P(Examples, FlownResultFiles, ::testing::ValuesIn(missions_with_result()), param_name);

}  // namespace
}  // namespace quorvel::e2e
