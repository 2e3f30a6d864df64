// Short trips by a mission file's default iteration (auto), end to end: the
// trip whose bracketed flights used to stop, and a trip too short for a
// cruise, each with every output file checked whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/missions.h"
#include "tests/support/process.h"

namespace quorvel::e2e {
namespace {

using testing::ExampleDir;
using testing::ProcessResult;
using Json = nlohmann::ordered_json;

// A mission file's text with `key = value` lines replaced.
std::string with(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [key, value] : values) {
        const size_t at = text.find("\n" + key + " = ");
        EXPECT_NE(at, std::string::npos) << key;
        if (at == std::string::npos) continue;
        const size_t end = text.find('\n', at + 1);
        text.replace(at + 1, end - at - 1, key + " = " + value);
    }
    return text;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The distance of the report's last TOTAL line, NM.
double last_total_distance(const std::string& report) {
    const size_t at = report.rfind("\n TOTAL ");
    if (at == std::string::npos) return -1;
    char* end = nullptr;
    std::strtod(report.c_str() + at + 8, &end);  // the fuel
    return std::strtod(end, nullptr);
}

struct Outputs {
    ProcessResult run;
    std::string report, log, profile;
    Json json;
    std::vector<std::string> files;  // what out/ holds
};

Outputs run_mission(const std::string& toml, const std::vector<std::string>& more = {}) {
    ExampleDir d;
    d.write("m.toml", toml);
    std::vector<std::string> args = {"run", "m.toml", "-C", "out"};
    args.insert(args.end(), more.begin(), more.end());
    Outputs o;
    o.run = d.run(args);
    o.report = d.read("out/quorvel.out");
    o.log = d.read("out/quorvel.log");
    o.profile = d.read("out/quorvel_profile.csv");
    o.json = Json::parse(d.read("out/quorvel.json"), nullptr, false);
    for (const auto& e : fs::directory_iterator(d.path("out"))) o.files.push_back(e.path().filename().string());
    std::sort(o.files.begin(), o.files.end());
    return o;
}

// Every output of a run with a result is whole: the four files and the
// cruise table file the computing mission writes there, and nothing else
// (no temporary left), the report ending on the summary of the flight
// quorvel.json holds, the profile CSV one row per point of quorvel.json's
// profile ending at the arrival at the total distance, the log ended.
void expect_whole(const Outputs& o, const std::string& table) {
    std::vector<std::string> files = {"quorvel.json", "quorvel.log", "quorvel.out", "quorvel_profile.csv", table};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(o.files, files);
    ASSERT_FALSE(o.json.is_discarded());
    ASSERT_TRUE(o.json["trajectory"].is_object());
    const double distance = o.json["distance_nm"].get<double>();
    EXPECT_NEAR(last_total_distance(o.report), distance, 0.005);
    ASSERT_FALSE(o.report.empty());
    EXPECT_EQ(o.report.back(), '\n');
    ASSERT_FALSE(o.log.empty());
    EXPECT_EQ(o.log.back(), '\n');
    const auto rows = lines_of(o.profile);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0],
              "segment,distance_nm,time_s,altitude_ft,mach,kias,ktas,ground_speed_kt,weight_lb,fuel_used_lb,"
              "fuel_flow_lb_per_hr,epr,path_angle_deg,wind_along_track_kt");
    EXPECT_EQ(rows.size(), 1 + o.json["profile"].size());
    EXPECT_EQ(rows.back().rfind("arrival,", 0), 0u) << rows.back();
    EXPECT_EQ(std::strtod(rows.back().c_str() + 8, nullptr), distance);
    EXPECT_EQ(o.json["profile"].back()["segment"], "arrival");
}

TEST(ShortTrips, TheTripWhoseBracketedFlightsStoppedMeetsItsRange) {
    // 150 NM at 160,000 lb in the shipped wind, ISA+10 K, heading 090, cost
    // index 35: the fitted iteration's first flight flies 266.6 NM, so auto
    // turns to the bracketed iteration, which used to stop on a flight
    // whose landing-weight estimate fell below zero; now it raises the
    // percentage to a flight within 5 NM.
    std::string toml = slurp(fs::path(QUORVEL_SOURCE_DIR) / "bench" / "short_trips.toml");
    toml = with(toml, {{"range_nm", "150.0"}, {"wind", "\"wind.dat\""}, {"engine", "\"engine.dat\""}});
    const Outputs o = run_mission(toml);
    EXPECT_EQ(o.run.status, 0) << o.run.err;
    expect_whole(o, "short_trips.table");
    EXPECT_EQ(o.json["status"], "converged");
    EXPECT_EQ(o.json["range_met"], true);
    EXPECT_EQ(o.json["iteration_used"], "bracketed");
    EXPECT_EQ(o.json["inputs"]["iteration"], "auto");
    EXPECT_NE(o.json["iteration_turn"].get<std::string>().find("266.56 NM"), std::string::npos);
    EXPECT_EQ(count_of(o.report, " ITERATION AUTO: "), 1u);
    EXPECT_EQ(count_of(o.report, "STOPPED"), 0u);
    EXPECT_EQ(o.run.err, "");
}

TEST(ShortTrips, ATripTooShortForACruiseIsFlownWithoutOne) {
    // 100 NM at 140,000 lb on the main example: the shortest flight with a
    // cruise is longer than the trip (the fitted iteration ends on a first
    // flight of 206 NM), so the climb ends and the descent begins at the
    // energy where the two cover the trip.
    const std::string toml = with(slurp(examples_dir() / "mission_compute.toml"),
                                  {{"takeoff_weight_lb", "140000.0"}, {"range_nm", "100.0"}});
    const Outputs o = run_mission(toml);
    EXPECT_EQ(o.run.status, 0) << o.run.err;
    expect_whole(o, "mission_compute.table");
    EXPECT_EQ(o.json["status"], "no_cruise");
    EXPECT_EQ(o.json["range_met"], true);
    EXPECT_EQ(o.json["iteration_used"], "bracketed");
    EXPECT_EQ(count_of(o.report, " NO CRUISE: THE SHORTEST FLIGHT WITH A CRUISE FLIES"), 1u);
    // A cruise of no length everywhere: the summary's line, the JSON
    // segment, the profile's start and end of cruise at one point.
    EXPECT_NE(o.report.rfind(" CRUISE      0.00      0.00     0: 0: 0      0.00      0.00\n"), std::string::npos);
    const Json& t = o.json["trajectory"];
    for (const char* k : {"fuel_lb", "time_s", "distance_nm", "cost_usd"}) EXPECT_EQ(t["cruise"][k], 0) << k;
    // The totals are the climb's and the descent's, summed as the run sums
    // them in single precision.
    EXPECT_EQ(t["total"]["distance_nm"].get<float>(),
              t["climb"]["distance_nm"].get<float>() + t["descent"]["distance_nm"].get<float>());
    EXPECT_EQ(t["total"]["fuel_lb"].get<float>(), t["climb"]["fuel_lb"].get<float>() + t["descent"]["fuel_lb"].get<float>());
    std::vector<const Json*> cruise;
    for (const Json& p : o.json["profile"])
        if (p["segment"] == "cruise_start" || p["segment"] == "cruise_end") cruise.push_back(&p);
    ASSERT_EQ(cruise.size(), 2u);
    for (const char* k : {"distance_nm", "time_s", "weight_lb", "fuel_used_lb"})
        EXPECT_EQ((*cruise[0])[k], (*cruise[1])[k]) << k;
    // The join energy lies between the climb's start and its top, and the
    // shortest flight with a cruise was longer than the trip.
    const double e = o.json["no_cruise"]["energy_ft"].get<double>();
    EXPECT_GT(e, o.json["climb_rows"].front()["energy_ft"].get<double>());
    EXPECT_LT(e, o.json["climb_rows"].back()["energy_ft"].get<double>());
    EXPECT_GT(o.json["no_cruise"]["shortest_with_cruise_nm"].get<double>(), 105.0);

    // The fitted iteration ends as it always has: its first flight too long.
    const Outputs fitted = run_mission(toml, {"--iteration", "fitted"});
    EXPECT_EQ(fitted.run.status, 5);
    EXPECT_EQ(fitted.json["status"], "first_flight_longer");
    EXPECT_EQ(fitted.json["no_cruise"], nullptr);
}

}  // namespace
}  // namespace quorvel::e2e
