// What a run of a mission file tells about itself: a stopped run never
// meets its range.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "io/stop.h"
#include "tests/support/process.h"

namespace quorvel::testing {
namespace {

// The example mission with some of its values replaced, line by line: each
// key = value line whose key is in `values` takes the value given there.
std::string edited_mission(const ExampleDir& d, const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    for (const std::string& line : lines_of(d.read("mission_compute.toml"))) {
        std::string l = line;
        for (const auto& [key, value] : values)
            if (l.rfind(key + " = ", 0) == 0) l = key + " = " + value;
        out += l + "\n";
    }
    return out;
}

nlohmann::json json_of(const ExampleDir& d, const std::string& folder) {
    return nlohmann::json::parse(d.read(folder + "/quorvel.json"));
}

TEST(RangeMet, AStoppedRunAfterAFlightOfTheWholeRangeHasNotMetIt) {
    // The lighter take-off weight, longer trip and warmer day: the last
    // flight printed covers the range, then the final pass's cruise weight
    // falls below the lightest cruise weight and the run stops.
    ExampleDir d;
    d.write("long.toml", edited_mission(d, {{"range_nm", "2437.0"},
                                            {"takeoff_weight_lb", "161000.0"},
                                            {"time_cost_usd_per_hr", "1250.0"},
                                            {"temp_dev_k", "8.0"},
                                            {"cruise_table", "\"long.table\""}}));
    const ProcessResult r = d.run({"run", "long.toml", "-C", "out"});
    EXPECT_EQ(r.status, exit_no_result) << r.err;
    const auto j = json_of(d, "out");
    EXPECT_EQ(j["status"], "stopped");
    ASSERT_FALSE(j["trajectory"].is_null());  // it printed a flight before it stopped
    EXPECT_EQ(j["range_met"], false);
    EXPECT_EQ(r.out.find("range_met=true"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace quorvel::testing
