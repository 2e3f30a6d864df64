// The refined flight of the main example end to end: the same iteration as
// the run without refinement, a cheaper flight chosen, and outputs that tell
// one story: the report's last trajectory summary, quorvel.json's totals,
// the profile's last row and the summary line are the chosen flight's.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/format.h"
#include "numerics/paging.h"
#include "results/number.h"
#include "tests/e2e/missions.h"
#include "tests/support/process.h"

namespace quorvel::e2e {
namespace {

using testing::ExampleDir;
using Json = nlohmann::json;

float f(const Json& v) { return std::strtof(result_number(v.get<double>()).c_str(), nullptr); }

// The TOTAL line a trajectory summary prints for these totals.
std::string total_line(const Json& t) {
    int32_t ih = 0, im = 0, is = 0;
    extra::iclock(f(t["time_s"]), ih, im, is);
    return Line()
        .X(1)
        .A("TOTAL")
        .F(10, 2, f(t["fuel_lb"]))
        .F(10, 2, f(t["distance_nm"]))
        .X(4)
        .I(2, ih)
        .A(":")
        .I(2, im)
        .A(":")
        .I(2, is)
        .F(10, 2, f(t["cost_usd"]))
        .F(10, 2, f(t["cost_usd_per_nm"]))
        .str();
}

struct RunOutputs {
    testing::ProcessResult process;
    std::string report, profile;
    Json json;
};

RunOutputs run_in(ExampleDir& d, const std::vector<std::string>& args) {
    RunOutputs r;
    r.process = d.run(args);
    r.report = d.read("out/quorvel.out");
    r.profile = d.read("out/quorvel_profile.csv");
    r.json = Json::parse(d.read("out/quorvel.json"), nullptr, false);
    return r;
}

TEST(Refine, TheMainExampleGainsAndItsOutputsAgree) {
    ExampleDir plain_dir, refined_dir;
    const RunOutputs plain = run_in(plain_dir, {"run", "mission_compute.toml", "-C", "out"});
    const RunOutputs refined = run_in(refined_dir, {"run", "--refine", "mission_compute.toml", "-C", "out"});
    ASSERT_EQ(plain.process.status, 0) << plain.process.err;
    ASSERT_EQ(refined.process.status, 0) << refined.process.err;
    ASSERT_FALSE(refined.json.is_discarded());
    EXPECT_TRUE(plain.json["refinement"].is_null()) << "a run without --refine has none";

    // The refinement starts where the run without it ends: its report is
    // the plain report followed by the refinement's section.
    ASSERT_GT(refined.report.size(), plain.report.size());
    EXPECT_EQ(refined.report.substr(0, plain.report.size()), plain.report);
    EXPECT_EQ(refined.json["iterations"], plain.json["iterations"]);

    const Json& r = refined.json["refinement"];
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["mode"], "percentage");
    EXPECT_TRUE(r["skipped"].is_null());
    const Json& cands = r["candidates"];
    ASSERT_GE(cands.size(), 2u);
    // The first candidate is the iteration's own flight: the plain run's.
    EXPECT_TRUE(cands[0]["iteration"].get<bool>());
    EXPECT_EQ(cands[0]["cost_usd"], plain.json["trajectory"]["total"]["cost_usd"]);
    EXPECT_EQ(cands[0]["fuel_lb"], plain.json["trajectory"]["total"]["fuel_lb"]);
    EXPECT_LE(r["flights"].get<int>(), 10);
    EXPECT_EQ(r["flights"].get<size_t>(), cands.size() - 1);

    // At 1500 NM and 2500 $/hr a final pass whose climb and descent are
    // flown at 0 % costs about 0.8 % less than the iteration's flight at 1 %
    // (measured when the refinement was asked for): the choice is a flight
    // of the search, and the cheapest candidate.
    const int chosen = r["chosen"].get<int>();
    ASSERT_GT(chosen, 0);
    const Json& c = cands[static_cast<size_t>(chosen)];
    for (const Json& k : cands) {
        if (!k["candidate"].get<bool>()) continue;
        EXPECT_LE(f(c["cost_usd"]), f(k["cost_usd"])) << k.dump();
        EXPECT_LE(std::fabs(f(k["distance_nm"]) - 1500.0f), 5.0f) << k.dump();
        EXPECT_GE(f(k["pc"]), 0.0f);
        EXPECT_LE(f(k["pc"]), 1.0f) << "the bound is the larger of 1 and the iteration's 1 %";
    }
    EXPECT_FLOAT_EQ(f(r["gain_usd"]), f(cands[0]["cost_usd"]) - f(c["cost_usd"]));
    EXPECT_GT(f(r["gain_pct"]), 0.5f);

    // The run's flight is the chosen one, in every output.
    const Json& total = refined.json["trajectory"]["total"];
    EXPECT_EQ(total["cost_usd"], c["cost_usd"]);
    EXPECT_EQ(total["fuel_lb"], c["fuel_lb"]);
    EXPECT_EQ(total["time_s"], c["time_s"]);
    EXPECT_EQ(refined.json["trajectory"]["pc"], c["pc"]);
    EXPECT_EQ(refined.json["distance_nm"], total["distance_nm"]);
    EXPECT_TRUE(refined.json["range_met"].get<bool>());
    const std::vector<std::string> lines = testing::lines_of(refined.report);
    const auto totals = lines_starting(lines, " TOTAL ");
    ASSERT_FALSE(totals.empty());
    EXPECT_EQ(lines[totals.back()], total_line(total));
    const auto section = lines_starting(lines, " REFINEMENT OF THE FLIGHT");
    ASSERT_EQ(section.size(), 1u);
    EXPECT_GT(totals.back(), section[0]) << "the chosen flight's summary comes after the section";
    EXPECT_EQ(lines_starting(lines, " CHOSEN FLIGHT").size(), 1u);

    // The profile's last row: the arrival, at the totals' distance and fuel.
    const std::vector<std::string> rows = testing::lines_of(refined.profile);
    ASSERT_GE(rows.size(), 3u);
    const std::string& last = rows.back();
    EXPECT_EQ(last.rfind("arrival,", 0), 0u) << last;
    const size_t d0 = last.find(',') + 1;
    EXPECT_EQ(last.substr(d0, last.find(',', d0) - d0), result_number(f(total["distance_nm"])));
    std::vector<std::string> cells;
    std::stringstream cells_of(last);
    for (std::string c; std::getline(cells_of, c, ',');) cells.push_back(c);
    ASSERT_GT(cells.size(), 9u) << last;
    EXPECT_EQ(cells[9], result_number(f(total["fuel_lb"])));  // fuel_used_lb
    // The landing weight is the take-off weight less the chosen flight's fuel.
    EXPECT_NEAR(f(refined.json["trajectory"]["landing_weight_lb"]), 185000.0f - f(total["fuel_lb"]), 1.0f);

    // The summary line names the chosen flight's cost.
    EXPECT_NE(refined.process.out.find("cost_usd=" + result_number(f(total["cost_usd"]))), std::string::npos)
        << refined.process.out;
}

TEST(Refine, AMissionFileAsksForItAsTheFlagDoes) {
    ExampleDir flag_dir, key_dir, wrong_dir;
    const RunOutputs flag = run_in(flag_dir, {"run", "--refine", "mission_compute.toml", "-C", "out"});
    std::string text = key_dir.read("mission_compute.toml");
    const size_t at = text.find("bracketed = false");
    ASSERT_NE(at, std::string::npos);
    key_dir.write("mission_compute.toml", std::string(text).insert(at, "refine = true\n"));
    const RunOutputs key = run_in(key_dir, {"run", "mission_compute.toml", "-C", "out"});
    ASSERT_EQ(key.process.status, 0) << key.process.err;
    EXPECT_EQ(first_difference(flag.report, key.report), "");
    EXPECT_EQ(key.json["refinement"], flag.json["refinement"]);

    // A value that is neither true, false nor "wide" is the mission file's
    // error, naming the key.
    wrong_dir.write("mission_compute.toml", std::string(text).insert(at, "refine = \"narrow\"\n"));
    const testing::ProcessResult wrong = wrong_dir.run({"run", "mission_compute.toml", "-C", "out"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("refine"), std::string::npos) << wrong.err;
}

TEST(Refine, ARunWithoutAFlightOfTheTripIsLeftAsItIs) {
    // The example that stops before its flight, the 150 NM trip whose first
    // flight is too long, and the speed-and-power example cut to 100 NM,
    // which its first flight meets by a climb and a descent alone: nothing
    // to refine, the report as without the flag, and the result says why
    // (by the fitted iteration: auto flies the 150 NM trip).
    struct Case {
        const char* name;
        std::string range;  // the range_nm line to put in, or empty
        const char* why;
    };
    const Case cases[] = {
        {"mission_stopped", "", "the run has no flight of the trip"},
        {"mission_longer", "", "the flight misses the trip range"},
        {"mission_vpi", "range_nm = 100.0", "the flight has no cruise to fill the trip with"},
    };
    for (const Case& c : cases) {
        const char* name = c.name;
        ExampleDir plain_dir, refined_dir;
        const std::string file = std::string(name) + ".toml";
        if (!c.range.empty()) {
            for (ExampleDir* d : {&plain_dir, &refined_dir}) {
                std::string text = d->read(file);
                const size_t at = text.find("range_nm = ");
                ASSERT_NE(at, std::string::npos);
                d->write(file, text.replace(at, text.find('\n', at) - at, c.range));
            }
        }
        const RunOutputs plain = run_in(plain_dir, {"run", file, "-C", "out", "--iteration", "fitted"});
        const RunOutputs refined = run_in(refined_dir, {"run", "--refine", file, "-C", "out", "--iteration", "fitted"});
        EXPECT_EQ(refined.process.status, plain.process.status) << name;
        EXPECT_EQ(first_difference(plain.report, refined.report), "") << name;
        const Json& r = refined.json["refinement"];
        ASSERT_TRUE(r.is_object()) << name;
        EXPECT_EQ(r["skipped"], c.why) << name;
        EXPECT_TRUE(r["candidates"].empty()) << name;
        EXPECT_TRUE(r["chosen"].is_null()) << name;
        EXPECT_EQ(r["flights"], 0) << name;
    }
}

TEST(Refine, WideWeighsFlightsPlannedAtOtherTimeCostsAtTheMissionsPrices) {
    ExampleDir narrow_dir, wide_dir;
    const RunOutputs narrow = run_in(narrow_dir, {"run", "--refine", "mission_compute.toml", "-C", "out"});
    const RunOutputs wide = run_in(wide_dir, {"run", "--refine=wide", "mission_compute.toml", "-C", "out"});
    ASSERT_EQ(wide.process.status, 0) << wide.process.err;
    const Json& r = wide.json["refinement"];
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["mode"], "wide");
    const Json& cands = r["candidates"];
    // The percentage search's flights come first, as without "wide": the
    // same candidates, then the planned ones.
    const Json& narrow_cands = narrow.json["refinement"]["candidates"];
    ASSERT_GT(cands.size(), narrow_cands.size());
    for (size_t i = 0; i < narrow_cands.size(); ++i) EXPECT_EQ(cands[i], narrow_cands[i]) << i;
    // Every planning time cost of the coarse grid, 0 to 8,000 $/hr by 500,
    // but the mission's own 2,500, is weighed once, each flight priced at the
    // mission's 0.37 $/lb and 2,500 $/hr.
    std::vector<int> coarse;
    for (size_t i = narrow_cands.size(); i < cands.size(); ++i) {
        const Json& c = cands[i];
        const float plan = f(c["planning_time_cost_usd_per_hr"]);
        if (std::fmod(plan, 500.0f) == 0.0f) coarse.push_back(static_cast<int>(plan));
        if (!c["candidate"].get<bool>()) continue;
        const float fuel = f(c["fuel_lb"]), time = f(c["time_s"]);
        EXPECT_FLOAT_EQ(f(c["cost_usd"]), fuel * 0.37f + time * 2500.0f / 3600.0f) << c.dump();
    }
    std::vector<int> want;
    for (int t = 0; t <= 8000; t += 500)
        if (t != 2500) want.push_back(t);
    EXPECT_EQ(coarse, want);
    // A superset of the candidates: never dearer than the percentage's choice.
    const Json& total = wide.json["trajectory"]["total"];
    EXPECT_LE(f(total["cost_usd"]), f(narrow.json["trajectory"]["total"]["cost_usd"]));
    EXPECT_EQ(total["cost_usd"], cands[r["chosen"].get<size_t>()]["cost_usd"]);
    // The report's last TOTAL line is the chosen flight at the mission's prices.
    const std::vector<std::string> lines = testing::lines_of(wide.report);
    const auto totals = lines_starting(lines, " TOTAL ");
    ASSERT_FALSE(totals.empty());
    EXPECT_EQ(lines[totals.back()], total_line(total));
}

}  // namespace
}  // namespace quorvel::e2e
