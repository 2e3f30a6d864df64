// The result files' text as the program writes it (member by member, the
// track's numbers written once) against the text of the whole JSON tree and
// of the per-value profile table, on the result of every example mission
// run in-process: the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "driver/run.h"
#include "results/json.h"
#include "results/number.h"
#include "results/profile.h"
#include "tests/support/process.h"
#include "tests/e2e/missions.h"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;

// The profile table written value by value from the track points.
std::string profile_by_value(const RunResult& r) {
    std::string text = "segment,distance_nm,time_s,altitude_ft,mach,kias,ktas,ground_speed_kt,weight_lb,fuel_used_lb\n";
    for (const TrackPoint& p : track_points(r)) {
        text += p.segment;
        for (float v : {p.distance, p.time, p.altitude, p.mach, p.kias, p.ktas, p.ground_speed, p.weight, p.fuel_used}) {
            text += ',';
            text += result_number(v);
        }
        text += '\n';
    }
    return text;
}

TEST(ResultText, StreamedTextIsTheTreesText) {
    int compared = 0;
    for (const std::string& name : e2e::mission_names()) {
        ExampleDir d;
        RunRequest req;
        std::string tree, streamed, csv, csv_by_value;
        req.on_end = [&](State& st, int status) {
            st.result.exit_status = status;
            tree = json_text(result_json(st.result));
            streamed = result_json_text(st.result);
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
        ASSERT_FALSE(tree.empty()) << name;
        EXPECT_EQ(streamed, tree) << name;
        EXPECT_EQ(csv, csv_by_value) << name;
        ++compared;
    }
    EXPECT_GE(compared, 11);
}

}  // namespace
}  // namespace quorvel::testing
