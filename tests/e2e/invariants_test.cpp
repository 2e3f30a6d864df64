// Properties that every example report must have whatever its numbers: an
// orderly end, a last trajectory that covers the trip range, landing weights
// that account for the fuel burnt, climb and descent profiles that never run
// backwards, no unprintable value or out-of-table message, and the same cruise
// summary and profile whether the cruise table is computed or read back.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <set>

#include "io/format.h"
#include "tests/e2e/missions.h"

namespace quorvel::e2e {
namespace {

constexpr double kConvergedNm = 5.0;       // the iteration's convergence distance
constexpr double kFinalPassNm = 0.01;      // the final pass fills the range: print rounding only
constexpr double kWeightRounding = 0.56;   // landing weight to the pound, fuel to 0.01 lb, float sums

class Invariants : public ::testing::TestWithParam<std::string> {
protected:
    const MissionRun& run() const { return mission_run(GetParam()); }
    const std::vector<std::string>& lines() const { return run().report_lines; }
};

// A flight that meets its range ends with status 0 and nothing on standard
// error; one that misses it (mission_longer) with 5 and one line saying by
// how much.
TEST_P(Invariants, EndsWithItsStatusAndOnlyAMissedRangeOnStandardError) {
    EXPECT_EQ(run().status, expected_exit_status(GetParam()));
    if (run().status == exit_no_result) {
        EXPECT_EQ(run().error.rfind("quorvel: the flight covers ", 0), 0u) << run().error;
        EXPECT_NE(run().error.find(" NM, not the trip range of 150 NM: "), std::string::npos) << run().error;
        EXPECT_EQ(std::count(run().error.begin(), run().error.end(), '\n'), 1) << run().error;
    } else {
        EXPECT_EQ(run().error, "");
    }
}

TEST_P(Invariants, LastTrajectoryCoversTheTripRange) {
    const auto& l = lines();
    const auto totals = lines_starting(l, " TOTAL ");
    ASSERT_FALSE(totals.empty()) << "no trajectory summary";
    const auto last = segment_line(l[totals.back()], "TOTAL");
    ASSERT_TRUE(last) << "unreadable TOTAL line " << totals.back() + 1 << ": " << l[totals.back()];

    std::string ending;
    for (size_t i = totals.back() + 1; i < l.size(); ++i)
        if (!l[i].empty()) ending += "\n  " + l[i];
    const double range = run().mission.trip_range;
    if (designed_ending(GetParam()) == "first_flight_longer")
        EXPECT_GE(last->distance, range) << "the first flight is already longer; the run ends with:" << ending;
    else if (ends_in_final_pass(l))
        EXPECT_NEAR(last->distance, range, kFinalPassNm) << "the final pass fills the range; the run ends with:"
                                                         << ending;
    else
        EXPECT_NEAR(last->distance, range, kConvergedNm)
            << "the iteration stopped without covering the range; the run ends with:" << ending;
}

TEST_P(Invariants, LandingWeightIsTakeOffWeightLessTotalFuel) {
    const auto& l = lines();
    const auto totals = lines_starting(l, " TOTAL ");
    ASSERT_FALSE(totals.empty());
    const std::regex landing(R"(^LANDING WEIGHT =\s*(-?[0-9]+\.[0-9]*)\s*$)");
    for (size_t k = 0; k < totals.size(); ++k) {
        const size_t t = totals[k];
        const size_t end = k + 1 < totals.size() ? totals[k + 1] : l.size();
        const auto total = segment_line(l[t], "TOTAL");
        ASSERT_TRUE(total) << "unreadable TOTAL line " << t + 1 << ": " << l[t];
        std::smatch m;
        size_t i = t + 1;
        while (i < end && !std::regex_match(l[i], m, landing)) ++i;
        ASSERT_LT(i, end) << "no readable LANDING WEIGHT line after the TOTAL line " << t + 1;
        EXPECT_NEAR(std::stod(m[1]), run().mission.takeoff_weight - total->fuel, kWeightRounding)
            << "summary ending at line " << i + 1 << ": take-off weight " << run().mission.takeoff_weight
            << " lb, total fuel " << total->fuel << " lb";
    }
}

TEST_P(Invariants, ClimbAndDescentRowsNeverRunBackwards) {
    const auto all = profiles(lines());
    ASSERT_FALSE(all.empty()) << "no climb or descent profile printed";
    for (const Profile& p : all) {
        SCOPED_TRACE(p.heading + " at line " + std::to_string(p.line_no));
        EXPECT_TRUE(p.unreadable.empty()) << "unreadable row at line " << p.unreadable.front();
        EXPECT_GE(p.rows.size(), 2u);
        int reported = 0;
        for (size_t i = 1; i < p.rows.size() && reported < 5; ++i) {
            const ProfileRow& a = p.rows[i - 1];
            const ProfileRow& b = p.rows[i];
            const bool ok = b.energy >= a.energy && b.seconds >= a.seconds && b.distance >= a.distance &&
                            b.fuel >= a.fuel;
            if (!ok) ++reported;
            EXPECT_TRUE(ok) << "line " << b.line_no << " falls below line " << a.line_no << ":\n  "
                            << lines()[a.line_no - 1] << "\n  " << lines()[b.line_no - 1];
        }
    }
}

TEST_P(Invariants, NoUnprintableValueNorOutOfRangeMessage) {
    // Texts of the report that hold asterisks by design.
    const std::vector<std::string> texts = {"****  MINIMUM COST/DISTANCE  ****", "**** MINIMUM FUEL/TIME   ****",
                                            "$/NM**2"};
    // The one out-of-table search an example may show by design: the cruise
    // weights searched for a take-off weight above the heaviest of them
    // (the first pass of the climb fuel estimate).
    const Mission mission = read_mission(GetParam());
    const std::regex search_x(R"(=\s*-?\d+\s+-?\d+\s+(\S+)\s+(\S+))");
    auto takeoff_above_table = [&](const std::string& line) {
        std::smatch m;
        if (!std::regex_search(line, m, search_x)) return false;
        const double x = std::stod(m[1].str()), heaviest = std::stod(m[2].str());
        return x == mission.takeoff_weight && x > heaviest;
    };
    const std::regex not_a_number(R"((^|[^A-Za-z])(nan|inf)([^A-Za-z]|$))", std::regex::icase);
    std::vector<std::string> bad;
    const auto& l = lines();
    for (size_t i = 0; i < l.size() && bad.size() < 10; ++i) {
        const std::string where = "line " + std::to_string(i + 1) + ": " + l[i];
        if (std::regex_search(l[i], not_a_number)) bad.push_back("not a number, " + where);
        if ((l[i].find("INPUT TO SERCH1 OUTSIDE TABLE") != std::string::npos && !takeoff_above_table(l[i])) ||
            l[i].find("0FUNCTION OUTSIDE RANGE") != std::string::npos)
            bad.push_back("out of range, " + where);
        if (is_trace_line(l[i])) continue;
        std::string rest = l[i];
        for (const auto& t : texts)
            for (size_t at; (at = rest.find(t)) != std::string::npos;) rest.erase(at, t.size());
        if (rest.find('*') != std::string::npos) bad.push_back("asterisks, " + where);
    }
    std::string all;
    for (const auto& b : bad) all += "\n  " + b;
    EXPECT_TRUE(bad.empty()) << all;
}

// Specific energy (ft) of a flight at altitude h (ft) and indicated airspeed
// kias (kt) on a day ΔT warmer than standard, as a profile starts from it:
// the true airspeed from the density ratio of the standard atmosphere below
// 11 km (geopotential altitude, T = 288.15 - 6.5 H K, density ratio
// (T / 288.15)^(34.163195 / 6.5 - 1)) scaled by 1 + ΔT / T, then h + v²/2g.
double start_energy(double h, double kias, double temp_dev) {
    const double z = h * 0.3048 / 1000.0;
    const double geopotential = z / (1.0 + 0.00015733831 * z);
    const double t = 288.15 - 6.5 * geopotential;
    const double sigma = std::pow(t / 288.15, 34.163195 / 6.5 - 1.0) * (1.0 + temp_dev / t);
    const double v = kias * 1.68781 / std::sqrt(sigma);
    return h + v * v / 64.4;
}

// Every climb starts at the mission's initial altitude and speed, every
// descent (computed upward from the end of the flight) at its final ones: the
// headings print them and the first row of each profile lies at their energy.
TEST_P(Invariants, ClimbStartsAtTheInitialAndDescentEndsAtTheFinalCondition) {
    const Mission& m = run().mission;
    const auto& l = lines();
    const std::string initial = Line().A("INITIAL ALT (FT), SPEED (KIAS)").F(10, 0, static_cast<float>(m.h_init))
                                    .F(10, 0, static_cast<float>(m.kias_init)).str();
    const std::string final = Line().A("FINAL ALT(FT), SPEED (KIAS) = ").F(10, 0, static_cast<float>(m.h_final))
                                  .F(10, 0, static_cast<float>(m.kias_final)).str();
    const double e_initial = start_energy(m.h_init, m.kias_init, m.temp_dev);
    const double e_final = start_energy(m.h_final, m.kias_final, m.temp_dev);
    size_t climbs = 0, descents = 0;
    for (const Profile& p : profiles(l)) {
        SCOPED_TRACE(p.heading + " at line " + std::to_string(p.line_no));
        ASSERT_FALSE(p.rows.empty());
        const bool climb = p.heading == "CLIMB OPTIMIZATION:";
        (climb ? climbs : descents) += 1;
        // The heading line of the start condition is the last before the table.
        size_t at = p.line_no - 1;
        const std::string& want = climb ? initial : final;
        while (at > 0 && !starts_with(l[at], want.substr(0, 14))) --at;
        EXPECT_EQ(l[at], want);
        // Energy printed to the foot; the atmosphere of the run is single precision.
        const double e = climb ? e_initial : e_final;
        EXPECT_NEAR(p.rows.front().energy, e, 0.5 + 1e-5 * e) << lines()[p.rows.front().line_no - 1];
    }
    EXPECT_GE(climbs, 1u);
    EXPECT_GE(descents, 1u);
}

// Every climb heading prints the weight at the start of cruise from the climb
// fuel estimate: the energy from the initial condition up to the cruise
// energy printed beside it, times k1 (1 + (time cost / fuel cost) k2) W /
// 136,000, with k1, k2 = 0.1079, 4.6849e-6 when optimising over speed only
// and 0.113, 6.1463e-6 over speed and power setting.
TEST_P(Invariants, StartOfCruiseWeightIsTheClimbFuelEstimateFromTheInitialEnergy) {
    const Mission& m = run().mission;
    const double k1 = m.vpi == 0 ? 0.1079 : 0.113;
    const double k2 = 1.0 + m.time_cost / m.fuel_cost * (m.vpi == 0 ? 4.6849e-6 : 6.1463e-6);
    const double e_initial = start_energy(m.h_init, m.kias_init, m.temp_dev);
    const std::regex heading(
        R"(^AIRCRAFT TAKE OFF WT =\s*(\S+)\s+#S, INITIAL WT =\s*(\S+)#S, CRUISE ENERGY =\s*(\S+)\s+FT$)");
    size_t headings = 0;
    for (const std::string& l : lines()) {
        std::smatch h;
        if (!std::regex_match(l, h, heading)) continue;
        ++headings;
        const double w = std::stod(h[1]), w_cruise = std::stod(h[2]), e_cruise = std::stod(h[3]);
        EXPECT_EQ(w, m.takeoff_weight) << l;
        // Weights printed to the pound, the cruise energy to the foot.
        EXPECT_NEAR(w - w_cruise, (e_cruise - e_initial) * k1 * k2 * w / 136000.0, 0.6) << l;
    }
    EXPECT_GE(headings, 1u);
}

INSTANTIATE_TEST_SUITE_P(Examples, Invariants, ::testing::ValuesIn(missions_with_result()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// The cruise summary (the table by cruise weight with the start-of-cruise
// row) and the cruise profile by distance, as lines of the report.
struct CruiseBlocks {
    std::vector<std::string> summary, profile;
};
CruiseBlocks cruise_blocks(const std::vector<std::string>& l) {
    CruiseBlocks b;
    size_t dist = 0;
    while (dist < l.size() && !starts_with(l[dist], " CRUISE DIST  TIME")) ++dist;
    if (dist == l.size()) return b;
    size_t head = dist;
    while (head > 0 && !starts_with(l[head], "  CRUISE WT   OPT H")) --head;
    if (!starts_with(l[head], "  CRUISE WT   OPT H")) return b;
    size_t end = dist;
    while (end < l.size() && !starts_with(l[end], "AIRCRAFT TAKE OFF WT")) ++end;
    b.summary.assign(l.begin() + static_cast<long>(head), l.begin() + static_cast<long>(dist));
    b.profile.assign(l.begin() + static_cast<long>(dist), l.begin() + static_cast<long>(end));
    return b;
}

// The cruise table file holds seven significant digits, so a value read back
// may differ from the computed one in its last bits; a printed field then
// differs at most by one unit of its last digit when the value lies on a
// rounding edge. Two lines agree when their words are the same, numbers
// allowed that one unit of difference.
bool same_to_last_printed_digit(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    std::string wa, wb;
    while (true) {
        const bool ha = static_cast<bool>(sa >> wa), hb = static_cast<bool>(sb >> wb);
        if (ha != hb) return false;
        if (!ha) return true;
        if (wa == wb) continue;
        char* ea = nullptr;
        char* eb = nullptr;
        const double va = std::strtod(wa.c_str(), &ea), vb = std::strtod(wb.c_str(), &eb);
        if (*ea != '\0' || *eb != '\0') return false;
        const size_t point = wa.find('.');
        if (point == std::string::npos || wb.find('.') == std::string::npos) return false;
        const int decimals = static_cast<int>(wa.size() - point - 1);
        if (decimals != static_cast<int>(wb.size() - wb.find('.') - 1)) return false;
        if (std::fabs(va - vb) > 1.0001 * std::pow(10.0, -decimals)) return false;
    }
}

std::string first_line_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (!same_to_last_printed_digit(a[i], b[i]))
            return "line " + std::to_string(i + 1) + " of the block:\n  computed:  " + a[i] + "\n  read back: " + b[i];
    return a.size() == b.size() ? "" : "the blocks have " + std::to_string(a.size()) + " and " +
                                           std::to_string(b.size()) + " lines";
}

TEST(ReadBack, LinesAgreeToOneUnitOfTheirLastPrintedDigitOnly) {
    EXPECT_TRUE(same_to_last_printed_digit("  1100.00   2:18: 5   33791.", "  1100.00   2:18: 5   33792."));
    EXPECT_TRUE(same_to_last_printed_digit("  0.8198  12.065", "  0.8199  12.064"));
    EXPECT_FALSE(same_to_last_printed_digit("   33791.", "   33793."));
    EXPECT_FALSE(same_to_last_printed_digit("  0.8198", "  0.820"));
    EXPECT_FALSE(same_to_last_printed_digit("  2:18: 5", "  2:18: 6"));
    EXPECT_FALSE(same_to_last_printed_digit("  1.0 2.0", "  1.0"));
}

TEST(ReadBack, GivesTheCruiseSummaryAndProfileOfTheComputingRun) {
    const struct {
        const char* computing;
        const char* reading;
    } pairs[] = {{"mission_compute", "mission_readback"}, {"mission_vpi", "mission_vpi_readback"}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::string(p.reading) + " against " + p.computing);
        const MissionRun& c = mission_run(p.computing);
        const MissionRun& r = mission_run(p.reading);
        ASSERT_TRUE(c.mission.computes_table());
        ASSERT_FALSE(r.mission.computes_table());
        ASSERT_EQ(c.mission.table_name(), r.mission.table_name()) << "the read-back mission reads that table";
        const CruiseBlocks a = cruise_blocks(c.report_lines);
        const CruiseBlocks b = cruise_blocks(r.report_lines);
        ASSERT_GT(a.summary.size(), 2u) << "no cruise summary in " << p.computing;
        ASSERT_GT(a.profile.size(), 2u) << "no cruise profile in " << p.computing;
        const std::string summary = first_line_difference(a.summary, b.summary);
        const std::string profile = first_line_difference(a.profile, b.profile);
        EXPECT_TRUE(summary.empty()) << "cruise summary, " << summary;
        EXPECT_TRUE(profile.empty()) << "cruise profile, " << profile;
    }
}

// Without wind, a lighter aircraft cruises higher and cheaper: in the cruise
// summary (weights falling down the rows) the optimum altitude does not fall
// and the minimum cost per distance does not rise.
TEST(CruiseSummary, LighterWeightsCruiseNoLowerAndNoDearerWithoutWind) {
    int checked = 0;
    for (const std::string& name : missions_with_result()) {
        const MissionRun& r = mission_run(name);
        if (r.mission.wind != 0) continue;
        SCOPED_TRACE(name);
        const CruiseBlocks b = cruise_blocks(r.report_lines);
        double last_w = 0, last_h = 0, last_cost = 0;
        int rows = 0;
        for (const std::string& line : b.summary) {
            std::istringstream in(line);
            double w, h, ktas, mach, epr, cost;
            if (!(in >> w >> h >> ktas >> mach >> epr >> cost)) continue;
            if (rows > 0) {
                EXPECT_LT(w, last_w) << line;
                EXPECT_GE(h, last_h) << line;
                EXPECT_LE(cost, last_cost) << line;
            }
            last_w = w;
            last_h = h;
            last_cost = cost;
            ++rows;
        }
        EXPECT_GE(rows, 3) << "no cruise summary rows";
        ++checked;
    }
    EXPECT_GE(checked, 4);
}

// The examples together exercise both optimisation schemes, wind and no
// wind, both fuel-flow models, the 250-knot limit on and off, computing and
// reading back the cruise table, both ends of the cost iteration, a first
// flight already longer than the range and a run that stops without a result.
TEST(Examples, CoverEveryRunOptionAndBothEndsOfTheIteration) {
    std::set<std::string> seen;
    for (const std::string& name : mission_names()) {
        const MissionRun& r = mission_run(name);
        const Mission& m = r.mission;
        seen.insert("vpi " + std::to_string(m.vpi != 0));
        seen.insert("wind " + std::to_string(m.wind != 0));
        seen.insert("fuel model " + std::to_string(m.fuel_model));
        seen.insert("250 kt " + std::to_string(m.kias250 != 0));
        seen.insert(m.computes_table() ? "computes table" : "reads table");
        if (m.h_init != m.h_final && m.kias_init != m.kias_final) seen.insert("other final altitude and speed");
        if (!designed_ending(name).empty())
            seen.insert(designed_ending(name));
        else if (ends_in_final_pass(r.report_lines))
            seen.insert("final pass");
        else if (const auto t = lines_starting(r.report_lines, " TOTAL "); !t.empty())
            if (const auto s = segment_line(r.report_lines[t.back()], "TOTAL");
                s && std::fabs(s->distance - m.trip_range) <= kConvergedNm)
                seen.insert("converged");
    }
    for (const char* want : {"vpi 0", "vpi 1", "wind 0", "wind 1", "fuel model 1", "fuel model 2", "250 kt 0",
                             "250 kt 1", "computes table", "reads table", "final pass", "converged",
                             "first_flight_longer", "stopped", "other final altitude and speed"})
        EXPECT_TRUE(seen.count(want)) << "no example mission with " << want;
}

// The rows of every descent printout: idle rows show "IDLE" in the power
// column, powered rows the power setting, which lies between 1.1 and the
// level-flight setting (at most 2.4); both lose energy and share one layout.
// At least one example flies powered descent rows, in its final descent too,
// so the powered layout and the idle/powered choice are exercised end to end.
TEST(Examples, DescentRowsAreIdleOrPoweredInOneLayout) {
    size_t idle = 0, powered = 0, width = 0, powered_in_final = 0;
    for (const std::string& name : mission_names()) {
        SCOPED_TRACE(name);
        const auto& l = mission_run(name).report_lines;
        const auto descents = lines_starting(l, "DESCEND OPTIMIZATION:");
        for (size_t at : descents) {
            for (size_t i = at + 3; i < l.size() && l[i].size() > 100 && l[i][9] == '.' && std::isdigit(l[i][8]); ++i) {
                std::istringstream in(l[i]);
                std::vector<std::string> f;
                for (std::string w; in >> w;) f.push_back(w);
                ASSERT_GE(f.size(), 13u) << l[i];
                const std::string& power = f[f.size() - 3];
                EXPECT_LT(std::stod(f[5]), 0.0) << "EDOT of a descent row: " << l[i];
                if (width == 0) width = l[i].size();
                EXPECT_EQ(l[i].size(), width) << l[i];
                if (power == "IDLE") {
                    ++idle;
                } else {
                    ++powered;
                    if (at == descents.back()) ++powered_in_final;
                    const double epr = std::stod(power);
                    EXPECT_GE(epr, 1.1) << l[i];
                    EXPECT_LE(epr, 2.4) << l[i];
                }
            }
        }
    }
    EXPECT_GT(idle, 0u);
    EXPECT_GT(powered, 0u) << "no example mission flies a powered descent row";
    EXPECT_GT(powered_in_final, 0u) << "no example mission flies a powered row in its final descent "
                                       "(mission_powered_descent is made to, at its top of descent)";
}

}  // namespace
}  // namespace quorvel::e2e
