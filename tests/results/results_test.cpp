// The results layer on hand-made results: numbers that read back as the
// single-precision values they were widened from, the profile along the
// track with its joins interpolated as the assembly does, and JSON text that
// stays valid whatever a file name or a value holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "results/json.h"
#include "results/number.h"
#include "results/profile.h"

namespace quorvel {
namespace {

TEST(ResultNumber, ReadsBackAsTheSameFloatOrDouble) {
    const struct {
        float x;
        const char* text;
    } floats[] = {
        {1.065f, "1.065"},  // not the widened 1.065000057220459
        {0.37f, "0.37"},
        {31179.277f, "31179.277"},
        {16777216.0f, "16777216"},
        {1500.0f, "1500"},
        {-0.0f, "-0"},
        {0.5f, "0.5"},
        {200000.0f, "200000"},    // a plain decimal, though "2e+05" is shorter
        {3.0e6f, "3000000"},
        {1.0e-7f, "1e-07"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
    };
    for (const auto& c : floats) {
        const std::string s = result_number(c.x);
        EXPECT_EQ(s, c.text);
        EXPECT_EQ(std::strtof(s.c_str(), nullptr), c.x) << s;
    }
    // A value computed in double keeps every digit it needs as a double.
    const struct {
        double x;
        const char* text;
    } doubles[] = {
        {2500.0 / 37.0, "67.56756756756756"},
        {static_cast<double>(0.37f), "0.3700000047683716"},
        {1.0e-7, "1e-07"},
    };
    for (const auto& c : doubles) {
        const std::string s = result_number(c.x);
        EXPECT_EQ(s, c.text);
        EXPECT_EQ(std::strtod(s.c_str(), nullptr), c.x) << s;
    }
    EXPECT_EQ(result_number(std::nanf("")), "nan");
    EXPECT_EQ(result_number(-std::numeric_limits<double>::infinity()), "-inf");
}

// Climb rows at 0, 10 and 20 NM (time 60 s per 10 NM, 100 lb per 10 NM) and
// descent rows at 0, 8 and 16 NM from the end, both joined half way or a
// quarter of the way between rows 2 and 3.
RunResult small_flight(float climb_fraction, float descent_fraction) {
    RunResult r;
    r.has_trajectory = true;
    TrajectoryResult& t = r.trajectory;
    t.takeoff_weight = 100000.0f;
    for (int i = 0; i < 3; ++i) {
        ProfileRowResult p;
        p.distance = 10.0f * static_cast<float>(i);
        p.time = 60.0f * static_cast<float>(i + 1);
        p.fuel = 100.0f * static_cast<float>(i + 1);
        p.altitude = 1000.0f + 4000.0f * static_cast<float>(i);
        p.mach = 0.4f;
        t.climb_rows.push_back(p);
        ProfileRowResult q;
        q.distance = 8.0f * static_cast<float>(i);
        q.time = 50.0f * static_cast<float>(i + 1);
        q.fuel = 20.0f * static_cast<float>(i + 1);
        q.altitude = 1500.0f + 8000.0f * static_cast<float>(i);
        q.mach = 0.5f + 0.125f * static_cast<float>(i);
        t.descent_rows.push_back(q);
    }
    t.climb_join = {2, climb_fraction};
    t.descent_join = {2, descent_fraction};
    t.climb = {100.0f * (2.0f + climb_fraction), 60.0f * (2.0f + climb_fraction), 10.0f * (1.0f + climb_fraction),
               0, 0};
    t.descent = {20.0f * (2.0f + descent_fraction), 50.0f * (2.0f + descent_fraction),
                 8.0f * (1.0f + descent_fraction), 0, 0};
    t.cruise = {1000.0f, 600.0f, 100.0f, 0, 0};
    t.total = {t.climb.fuel + t.descent.fuel + t.cruise.fuel, t.climb.time + t.descent.time + t.cruise.time,
               t.climb.distance + t.descent.distance + t.cruise.distance, 0, 0};
    t.cruise_start = {t.takeoff_weight - t.climb.fuel, 30000.0f, 0, 0.8f, 460.0f, 280.0f, 450.0f, 0};
    t.cruise_end = {t.cruise_start.weight - t.cruise.fuel, 31000.0f, 0, 0.8f, 455.0f, 275.0f, 445.0f, 0};
    t.landing_weight = t.takeoff_weight - t.total.fuel;
    return r;
}

TEST(TrackPoints, RunFromTheClimbThroughTheJoinsToTheArrival) {
    const RunResult r = small_flight(0.5f, 0.25f);
    const TrajectoryResult& t = r.trajectory;
    const auto p = track_points(r);
    // climb rows 1-2, start and end of cruise, descent top and rows 2 and 1, arrival.
    ASSERT_EQ(p.size(), 8u);
    const char* segments[] = {"climb", "climb", "cruise_start", "cruise_end", "descent", "descent", "descent",
                              "arrival"};
    for (size_t i = 0; i < p.size(); ++i) EXPECT_STREQ(p[i].segment, segments[i]) << i;

    EXPECT_EQ(p[1].distance, 10.0f);
    EXPECT_EQ(p[1].weight, 100000.0f - 200.0f);
    // Start of cruise: the CLIMB line (15 NM, 150 s, 250 lb) at the cruise condition.
    EXPECT_EQ(p[2].distance, 15.0f);
    EXPECT_EQ(p[2].time, 150.0f);
    EXPECT_EQ(p[2].fuel_used, 250.0f);
    EXPECT_EQ(p[2].altitude, 30000.0f);
    // End of cruise and descent top: 15 + 100 NM, the totals less the DESCEND line.
    EXPECT_EQ(p[3].distance, 115.0f);
    EXPECT_EQ(p[3].time, 750.0f);
    EXPECT_EQ(p[3].fuel_used, 1250.0f);
    EXPECT_EQ(p[3].altitude, 31000.0f);
    EXPECT_EQ(p[4].distance, 115.0f);
    // The descent top a quarter of the way from row 2 (9500 ft) to row 3 (17500 ft).
    EXPECT_EQ(p[4].altitude, 11500.0f);
    EXPECT_EQ(p[4].mach, 0.65625f);
    // Descent row 2: 8 NM, 100 s and 40 lb before the end.
    EXPECT_EQ(p[5].distance, t.total.distance - 8.0f);
    EXPECT_EQ(p[5].time, t.total.time - 100.0f);
    EXPECT_EQ(p[5].fuel_used, t.total.fuel - 40.0f);
    EXPECT_EQ(p[5].altitude, 9500.0f);
    EXPECT_EQ(p[6].distance, t.total.distance);
    EXPECT_EQ(p[6].altitude, 1500.0f);
    // Arrival: the TOTAL line at the lowest row's condition, at the landing weight.
    EXPECT_EQ(p[7].distance, t.total.distance);
    EXPECT_EQ(p[7].time, t.total.time);
    EXPECT_EQ(p[7].fuel_used, t.total.fuel);
    EXPECT_EQ(p[7].weight, t.landing_weight);
    EXPECT_EQ(p[7].altitude, 1500.0f);
}

TEST(TrackPoints, JoinAtARowsOwnEnergyIsThatRow) {
    const RunResult r = small_flight(0.0f, 0.0f);
    const auto p = track_points(r);
    // climb rows 1-2, cruise start and end, descent top (row 2) and row 1, arrival.
    ASSERT_EQ(p.size(), 7u);
    EXPECT_EQ(p[2].distance, p[1].distance);
    EXPECT_EQ(p[4].altitude, 9500.0f);
    EXPECT_EQ(p[5].altitude, 1500.0f);
    EXPECT_STREQ(p[6].segment, "arrival");
}

TEST(TrackPoints, NoneWithoutAPrintedTrajectory) {
    EXPECT_TRUE(track_points(RunResult{}).empty());
    EXPECT_EQ(profile_csv(RunResult{}),
              "segment,distance_nm,time_s,altitude_ft,mach,kias,ktas,ground_speed_kt,weight_lb,fuel_used_lb,"
              "fuel_flow_lb_per_hr,epr,path_angle_deg,wind_along_track_kt\n");
}

TEST(ProfileCsv, OneLinePerPointWithEveryNumberReadingBack) {
    const RunResult r = small_flight(0.5f, 0.25f);
    const std::string text = profile_csv(r);
    const auto p = track_points(r);
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, p.size() + 1);
    // The start of cruise: the fixture gives it no fuel flow (0), a cruise
    // point has no power setting (nan) and is level (0), and its ground
    // speed of 450 kt at 460 kt true is a head wind of 10 kt.
    EXPECT_NE(text.find("\ncruise_start,15,150,30000,0.8,280,460,450,99750,250,0,nan,0,-10\n"),
              std::string::npos)
        << text;
}

TEST(ResultJson, TextStaysValidWithNonNumbersAndBadBytes) {
    RunResult r = small_flight(0.5f, 0.25f);
    r.status = RunStatus::read_error;
    r.has_read_error = true;
    r.read_error = {"m\xff\xfe.inp", 2, 1, 10, "12\x80"};
    r.inputs.general = "m\xff\xfe.inp";
    r.trajectory.cruise.cost_per_nm = std::numeric_limits<float>::quiet_NaN();
    r.trajectory.total.cost = std::numeric_limits<float>::infinity();
    r.trajectory.climb_rows[0].altitude = std::numeric_limits<float>::quiet_NaN();  // in the profile too
    std::string text;
    ASSERT_NO_THROW(text = result_json_text(r));
    const auto j = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << text;
    EXPECT_EQ(j["status"], "read_error");
    EXPECT_TRUE(j["trajectory"]["cruise"]["cost_usd_per_nm"].is_null());
    EXPECT_TRUE(j["trajectory"]["total"]["cost_usd"].is_null());
    EXPECT_EQ(j["read_error"]["record"], 2);
    EXPECT_EQ(j["read_error"]["file"], "m\xEF\xBF\xBD\xEF\xBF\xBD.inp");  // each bad byte replaced
    EXPECT_EQ(j["profile"].size(), track_points(r).size());
    EXPECT_TRUE(j["profile"][0]["altitude_ft"].is_null());
    EXPECT_TRUE(j["climb_rows"][0]["altitude_ft"].is_null());  // the row set to NaN above
    EXPECT_EQ(j["inputs"]["files"]["general"], j["read_error"]["file"]);
}

// The writer's layout is the library's indented dump (two blanks a level,
// one member or element a line, {} and [] when empty) and its strings are
// the library's escaping: the text read and dumped again by the library is
// the same text, for a flight with its rows, warnings and texts that need
// escaping and texts that do not (written as they are).
TEST(ResultJson, LayoutAndStringsAreTheLibrarys) {
    RunResult r = small_flight(0.5f, 0.25f);
    r.warnings.push_back({"low_cost", "fuel_cost", true, 0.25f, "plain text, with / and ~"});
    r.cruise_table.weights.resize(2);  // the deepest levels: a weight's rows
    r.cruise_table.weights[0].rows.resize(2);
    r.cruise_table.weights[0].rows[1].altitude = 35000.0f;
    r.warnings.push_back({"odd", "", false, 0.0f, "tab\there \"quoted\" back\\slash \x01 \x7f caf\xc3\xa9 \xff"});
    const std::string texts[] = {"", "plain ASCII: 0-9 a-z {}[]:,", "a \"quote\"", "back\\slash", "line\nend",
                                 "\x1f\x20\x7e\x7f", "caf\xc3\xa9", "bad \xc3", "\xff\xfe"};
    for (const std::string& t : texts) {
        r.message = t;
        r.inputs.engine = t;
        const std::string text = result_json_text(r);
        const auto j = nlohmann::ordered_json::parse(text, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << text;
        EXPECT_EQ(j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n", text) << t;
        const std::string dumped = nlohmann::json(t).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        EXPECT_NE(text.find("\"message\": " + dumped + ",\n"), std::string::npos) << t;
        EXPECT_NE(text.find("\"engine\": " + dumped + "\n"), std::string::npos) << t;
    }
}

// The cost index is the quotient of the two costs as typed, in double: 1850
// $/hr at 0.37 $/lb is 1850 / 37 = 50 exactly, where the single-precision
// 0.37 (0.37000000476837158) would give 49.99999935...
TEST(ResultJson, CostIndexIsTheQuotientOfTheCostsAsTyped) {
    const struct {
        const char* fuel;
        const char* time;
        int decimals;
        const char* text;
    } cases[] = {
        {"      0.37", "     1850.", 2, "50"},
        {"        37", "    185000", 2, "50"},           // implied decimals: 0.37 and 1850.00
        {"0.3700000E+00", "0.1850000E+04", 7, "50"},     // the head of a cruise table file
        {"      0.37", "     2500.", 2, "67.56756756756756"},  // 2500 / 37
        {"      0.32", "     2500.", 2, "78.125"},
        {"     0.003", "       1.5", 2, "5"},
    };
    for (const auto& c : cases) {
        RunResult r;
        InputsResult& in = r.inputs;
        in.has_costs = true;
        ASSERT_TRUE(parse_real_field(c.fuel, c.decimals, in.fuel_cost));
        ASSERT_TRUE(parse_real_field(c.time, c.decimals, in.time_cost));
        in.has_typed_costs = parse_real_decimal(c.fuel, c.decimals, in.fuel_cost_typed) &&
                             parse_real_decimal(c.time, c.decimals, in.time_cost_typed);
        ASSERT_TRUE(in.has_typed_costs) << c.fuel << " " << c.time;
        const std::string text = result_json_text(r);
        EXPECT_NE(text.find("\"cost_index\": " + std::string(c.text) + ",\n"), std::string::npos) << c.fuel << " " << c.time;
        EXPECT_NE(text.find("\"fuel_cost_usd_per_lb\": " + result_number(in.fuel_cost) + ",\n"), std::string::npos);
    }
    RunResult zero;
    zero.inputs.has_costs = true;
    zero.inputs.time_cost = 1850.0f;
    zero.inputs.has_typed_costs = parse_real_decimal("        0.", 2, zero.inputs.fuel_cost_typed) &&
                                  parse_real_decimal("     1850.", 2, zero.inputs.time_cost_typed);
    EXPECT_NE(result_json_text(zero).find("\"cost_index\": null,"), std::string::npos);
}

TEST(ResultJson, EmptyResultHasEveryKeyAndNoValues) {
    const std::string text = result_json_text(RunResult{});
    const auto j = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j.size(), 23u);
    EXPECT_TRUE(j["refinement"].is_null()) << "a run that asks for no refinement";
    EXPECT_TRUE(j["warnings"].is_array() && j["warnings"].empty());
    EXPECT_TRUE(j["range_met"].is_null());
    // A run that asked for nothing else flies the fitted iteration, and
    // neither jumps nor flies without a cruise.
    EXPECT_EQ(j["iteration_used"], "fitted");
    EXPECT_EQ(j["inputs"]["iteration"], "fitted");
    EXPECT_TRUE(j["iteration_turn"].is_null());
    EXPECT_TRUE(j["distance_jump"].is_null());
    EXPECT_TRUE(j["no_cruise"].is_null());
    EXPECT_TRUE(j["range_error_nm"].is_null());
    EXPECT_TRUE(j["trajectory"].is_null());
    EXPECT_TRUE(j["range_nm"].is_null());
    EXPECT_TRUE(j["inputs"]["options"].is_null());
    EXPECT_TRUE(j["cruise_table"]["weights"].empty());
    EXPECT_TRUE(j["cruise_table"]["start_of_cruise"].is_null());
    EXPECT_TRUE(j["profile"].empty());
}

// range_met over every ending a run can have: a flight of exactly the trip
// range counts only for a run with a result; a resultless run (one that
// stopped, failed to read or write, protected an input or faulted) may still
// hold the last flight it printed, but has met nothing. A flight 6 NM off the
// range misses it (the tolerance is 5 NM) whatever the ending.
TEST(RangeMet, OnlyARunWithAResultMeetsTheRange) {
    const struct {
        RunStatus status;
        bool has_result;
    } endings[] = {
        {RunStatus::none, true},  // mid-run, before the ending is named
        {RunStatus::converged, true},
        {RunStatus::final_pass, true},
        {RunStatus::first_flight_longer, true},
        {RunStatus::iteration_limit, true},
        {RunStatus::stopped, false},
        {RunStatus::read_error, false},
        {RunStatus::output_error, false},
        {RunStatus::input_protected, false},
        {RunStatus::internal_error, false},
        // The two endings of the bracketed iteration fly a flight of their own.
        {RunStatus::distance_jump, true},
        {RunStatus::no_cruise, true},
    };
    // Every status the enum names is in the table, in its order: each has a
    // name (but none), and the value after the last has none.
    for (size_t k = 0; k < std::size(endings); ++k) {
        ASSERT_EQ(static_cast<size_t>(endings[k].status), k);
        EXPECT_EQ(std::string(status_name(endings[k].status)).empty(), k == 0);
    }
    ASSERT_STREQ(status_name(static_cast<RunStatus>(std::size(endings))), "") << "a status the table lacks";
    for (const auto& e : endings) {
        SCOPED_TRACE(status_name(e.status));
        EXPECT_EQ(is_resultless_status(e.status), !e.has_result);
        RunResult r = small_flight(0.5f, 0.5f);
        r.status = e.status;
        r.inputs.has_mission = true;
        r.inputs.range = 2437.0f;
        r.trajectory.total.distance = 2437.0f;
        EXPECT_EQ(r.range_met(), e.has_result);
        const auto j = nlohmann::json::parse(result_json_text(r));
        EXPECT_EQ(j["range_met"], e.has_result);
        r.trajectory.total.distance = 2443.0f;
        EXPECT_FALSE(r.range_met());
        r.has_trajectory = false;
        EXPECT_FALSE(r.range_met());
        EXPECT_TRUE(nlohmann::json::parse(result_json_text(r))["range_met"].is_null());
    }
}

TEST(RunStatus, ExitStatusAndEndingGiveOneName) {
    const struct {
        int exit_status;
        Ending ending;
        const char* name;
    } cases[] = {
        {exit_orderly, Ending::converged, "converged"},
        {exit_orderly, Ending::final_pass, "final_pass"},
        {exit_orderly, Ending::first_flight_longer, "first_flight_longer"},
        {exit_orderly, Ending::iteration_limit, "iteration_limit"},
        // A flight that misses its range exits 5 and keeps its ending's name.
        {exit_no_result, Ending::first_flight_longer, "first_flight_longer"},
        {exit_no_result, Ending::iteration_limit, "iteration_limit"},
        {exit_orderly, Ending::unspecified, "stopped"},  // an orderly end the iteration did not name
        {exit_no_result, Ending::stopped, "stopped"},
        {exit_read_error, Ending::unspecified, "read_error"},
        {exit_no_output, Ending::unspecified, "output_error"},
        {exit_file_clash, Ending::unspecified, "input_protected"},
        {exit_fault, Ending::unspecified, "internal_error"},
        {42, Ending::unspecified, "internal_error"},
    };
    for (const auto& c : cases) EXPECT_STREQ(status_name(run_status_of(c.exit_status, c.ending)), c.name);
}

}  // namespace
}  // namespace quorvel
