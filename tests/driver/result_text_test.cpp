// The profile table as the program writes it (the track's numbers written
// once, for it and for quorvel.json) against the table written value by
// value from the track points, on the result of every example mission run
// in-process: the same bytes. quorvel.json is checked against the report
// (tests/e2e/results_test.cpp) and against the run's values
// (tests/results/example_numbers_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "driver/run.h"
#include "results/number.h"
#include "results/profile.h"
#include "tests/support/process.h"
#include "tests/e2e/missions.h"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;

// The profile table written value by value from the track points.
std::string profile_by_value(const RunResult& r) {
    std::string text =
        "segment,distance_nm,time_s,altitude_ft,mach,kias,ktas,ground_speed_kt,weight_lb,fuel_used_lb,"
        "fuel_flow_lb_per_hr,epr,path_angle_deg,wind_along_track_kt\n";
    for (const TrackPoint& p : track_points(r)) {
        text += p.segment;
        for (float v : {p.distance, p.time, p.altitude, p.mach, p.kias, p.ktas, p.ground_speed, p.weight, p.fuel_used,
                        p.fuel_flow, p.epr, p.path_angle, p.wind_along_track}) {
            text += ',';
            text += result_number(v);
        }
        text += '\n';
    }
    return text;
}

TEST(ResultText, ProfileTableIsItsTrackPointsValueByValue) {
    int compared = 0;
    for (const std::string& name : e2e::mission_names()) {
        ExampleDir d;
        RunRequest req;
        std::string csv, csv_by_value;
        req.on_end = [&](State& st, int) {
            csv = profile_csv(st.result);
            csv_by_value = profile_by_value(st.result);
        };
        const auto here = fs::current_path();
        fs::current_path(d.dir());
        std::istringstream answers(d.read(name + ".answers"));
        std::ostringstream console;
        auto st = std::make_unique<State>();
        run_program(*st, req, answers, console);
        fs::current_path(here);
        ASSERT_FALSE(csv.empty()) << name;
        EXPECT_EQ(csv, csv_by_value) << name;
        ++compared;
    }
    EXPECT_GE(compared, 11);
}

}  // namespace
}  // namespace quorvel::testing
