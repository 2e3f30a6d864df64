#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "cruise/cruise_table.h"
#include "cruise/cruzop.h"
#include "cruise/objectives.h"
#include "engine/engine_data.h"
#include "engine/engine_performance.h"
#include "numerics/atmosphere.h"
#include "numerics/minimise.h"
#include "io/stop.h"
#include "tests/support/test_state.h"

namespace quorvel {
namespace {

using testing::Harness;

constexpr const char* kCosts = "      .05     1000.        0.        0.\n";

// A harness with the example engine loaded and the cost and weight records
// of the general input.
struct CruiseRun {
    Harness h;
    explicit CruiseRun(const std::string& weights, const std::string& costs = kCosts) {
        const std::string engine = testing::read_file(testing::source_path("examples/engine.dat"));
        available = !engine.empty();
        if (!available) return;
        h.set_engine(engine);
        engine::cpmep1(h.s(), 0);
        h.report.str("");
        h.log.str("");
        h.s().dragmn.fuel_model = 1;
        h.set_general(costs + weights + "\n");
    }
    bool available = false;
    State& s() { return h.s(); }
};

#define REQUIRE_ENGINE(run)                               \
    do {                                                  \
        if (!(run).available) {                           \
            GTEST_SKIP() << "examples/engine.dat not present"; \
        }                                                 \
    } while (0)

int count(const std::vector<std::string>& lines, const std::string& l) {
    int n = 0;
    for (const auto& x : lines) n += x == l;
    return n;
}

float field(const std::string& line, size_t from, size_t width) {
    return std::strtof(line.substr(from, width).c_str(), nullptr);
}

// Three weights, 180000 down to 140000 lb in steps of 20000 lb.
class ThreeWeights : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_ENGINE(run);
        cruzop(run.s());
    }
    CruiseRun run{"   180000.   140000.    20000."};
};

TEST_F(ThreeWeights, ReportHeadingsAndLines) {
    const auto rep = run.h.report_lines();
    ASSERT_GT(rep.size(), 10u);
    EXPECT_EQ(rep[0], " NO WIND RUN (in cruzop)");
    EXPECT_EQ(rep[1], "");
    EXPECT_EQ(rep[2], "FUEL COST($/#)   0.0500  TIME COST($/HR)= 1000.00  TEMP VAR (DEG K) =   0.00");
    EXPECT_EQ(rep[3], "");
    EXPECT_EQ(rep[4], " AIRCRAFT CRUISE WT =    180000.  #S");
    EXPECT_EQ(rep[5], "");
    EXPECT_EQ(rep[6],
              "   ALT   MN DRAG  MAX         ****  MINIMUM COST/DISTANCE  ****       **** MINIMUM FUEL/TIME   ****");
    EXPECT_EQ(rep[7],
              "   FT      SPEED  SPEED          SPEED           PWR SETG FUEL              SPEED        PWR SETG  FUEL");
    EXPECT_EQ(rep[8],
              "            KIAS  KIAS      KIAS  KTAS   MACH     EPR     $/NM      KIAS   KTAS   MACH    EPR      #/HR");
    EXPECT_EQ(count(rep, " AIRCRAFT CRUISE WT =    160000.  #S"), 1);
    EXPECT_EQ(count(rep, " AIRCRAFT CRUISE WT =    140000.  #S"), 1);
    EXPECT_EQ(count(rep, " MINIMIZING FUEL/DISTANCE:"), 3);
    EXPECT_EQ(count(rep, " MINIMIZING FUEL/TIME:"), 3);
    EXPECT_EQ(count(rep, "  CRUISE WT   OPT H      KTAS    OPT MACH    EPR      COST   FUEL FLOW   OPT E"), 1);
    EXPECT_EQ(count(rep, "     LBS       FT                          SETTING    $/NM      #/HR      FT"), 1);

    const std::regex distance(
        R"(OPT ALT= [ \d]{6}\. FT, OPT SPEED = [ \d]{2}\.\d{4}MACH,[ \d]{6}\. KIAS, [ \d]{6}\.KTAS, MIN \(FDOT/V\) =)"
        R"([ \d]{2}\d\.\d{3} \$/NM, CRUISE POWER SETG = [ \d]{2}\.\d{4}EPR )");
    const std::regex time(
        R"(OPT ALT= [ \d]{6}\. FT, OPT SPEED = [ \d]{2}\.\d{4}MACH,[ \d]{6}\. KIAS, [ \d]{6}\.KTAS, MIN \(FDOT\) = )"
        R"([ \d]{6}\.#/HR, CRUISE POWER SETG =[ \d]{2}\.\d{4}EPR )");
    const std::regex energy(R"( OPTIMUM CRUISE ENERGY = [ \d]{7}\.  FT)");
    // Altitude line: h, two KIAS, criterion 1 and criterion 2 groups, energy.
    const std::regex altitude(
        R"( [ \d]{6}\.[ \d]{6}\.[ \d]{6}\.  [ \d]{6}\.[ \d]{6}\.[ \d]{2}\d\.\d{3}  [ \d]{3}\d\.\d{3}[ \d]{3}\d\.\d{2}  )"
        R"([ \d]{6}\.[ \d]{6}\.[ \d]{2}\d\.\d{3}  [ \d]{3}\d\.\d{3}[ \d]{6}\.[ \d]{9}\.)");
    int n_distance = 0, n_time = 0, n_energy = 0, n_altitude = 0;
    for (size_t i = 0; i < rep.size(); ++i) {
        const auto& l = rep[i];
        if (l != rep[6]) {
            EXPECT_EQ(l.find('*'), std::string::npos) << l;
        }
        EXPECT_EQ(l.find("nan"), std::string::npos) << l;
        EXPECT_EQ(l.find("SERCH1"), std::string::npos) << l;
        if (l.rfind("OPT ALT=", 0) == 0) {
            if (l.find("FDOT/V") != std::string::npos) {
                EXPECT_TRUE(std::regex_match(l, distance)) << l;
                EXPECT_EQ(rep[i - 1], "");
                EXPECT_EQ(rep[i - 2], " MINIMIZING FUEL/DISTANCE:");
                EXPECT_EQ(rep[i - 3], "  ");
                ++n_distance;
            } else {
                EXPECT_TRUE(std::regex_match(l, time)) << l;
                EXPECT_EQ(rep[i - 2], " MINIMIZING FUEL/TIME:");
                ++n_time;
            }
        }
        n_energy += std::regex_match(l, energy);
        n_altitude += std::regex_match(l, altitude);
    }
    EXPECT_EQ(n_distance, 3);
    EXPECT_EQ(n_time, 3);
    EXPECT_EQ(n_energy, 3);
    const State& s = run.s();
    // One altitude line per stored row; the inserted optimum rows are not printed.
    EXPECT_EQ(n_altitude, s.vtrcru.ncru(1) + s.vtrcru.ncru(2) + s.vtrcru.ncru(3) - 3);

    // Summary lines, read back field by field.
    for (int32_t iw = 1; iw <= 3; ++iw) {
        const std::string& l = rep[rep.size() - 2 * (3 - iw) - 1];
        ASSERT_EQ(l.size(), 79u) << l;
        EXPECT_NEAR(field(l, 0, 10), s.io.cwt(iw), 0.5f);
        EXPECT_NEAR(field(l, 10, 10), s.io.opth(iw), 0.5f);
        EXPECT_NEAR(field(l, 20, 10), s.io.ktas(iw), 0.005f);
        EXPECT_NEAR(field(l, 30, 10), s.io.optm(iw), 0.00005f);
        EXPECT_NEAR(field(l, 40, 9), s.io.epr(iw), 0.00005f);
        EXPECT_NEAR(field(l, 49, 10), s.io.cstnm(iw), 0.0005f);
        EXPECT_NEAR(field(l, 59, 10), s.io.fuelfl(iw), 0.005f);
        EXPECT_NEAR(field(l, 69, 10), s.io.opte(iw), 0.5f);
        EXPECT_EQ(rep[rep.size() - 2 * (3 - iw) - 2], "");
    }
}

TEST_F(ThreeWeights, ScanTablesAndOptimum) {
    const State& s = run.s();
    const auto& t = s.vtrcru;
    ASSERT_EQ(s.io.nwt, 3);
    EXPECT_FLOAT_EQ(s.cost.weight, 120000.0f);
    EXPECT_FLOAT_EQ(s.energy.lambda, s.io.cstnm(3));
    EXPECT_EQ(s.iii.itrace, 0);
    for (int32_t iw = 1; iw <= 3; ++iw) {
        EXPECT_FLOAT_EQ(t.wcru(iw), 200000.0f - 20000.0f * iw);
        const int32_t n = t.ncru(iw);
        ASSERT_GE(n, 10);
        ASSERT_LE(n, 46);
        // The optimum row: the one holding the optimum altitude and lambda.
        int32_t ins = 0;
        for (int32_t j = 1; j <= n; ++j)
            if (t.hcru(j, iw) == s.io.opth(iw) && t.lamcru(j, iw) == s.io.cstnm(iw)) ins = j;
        ASSERT_GT(ins, 1);
        EXPECT_FLOAT_EQ(t.ecru(ins, iw), s.io.opte(iw));
        EXPECT_FLOAT_EQ(t.ffcru(ins, iw), s.io.fuelfl(iw));
        // Costs fall strictly down to the row before the optimum, which is
        // the discrete minimum, and the refined optimum is no dearer.
        for (int32_t j = 1; j + 1 < ins; ++j) EXPECT_GT(t.lamcru(j, iw), t.lamcru(j + 1, iw)) << j;
        if (ins + 1 <= n) {
            EXPECT_GE(t.lamcru(ins + 1, iw), t.lamcru(ins - 1, iw));
        }
        EXPECT_LE(t.lamcru(ins, iw), t.lamcru(ins - 1, iw) + 1e-3f);
        EXPECT_LE(std::fabs(t.hcru(ins, iw) - t.hcru(ins - 1, iw)), 1000.0f + 37.0f);

        // Scanned rows: 0, 1000, 2000, ... then the bisection towards the
        // ceiling, strictly increasing, below the cap.
        std::vector<float> h;
        for (int32_t j = 1; j <= n; ++j)
            if (j != ins) h.push_back(t.hcru(j, iw));
        EXPECT_EQ(h[0], 0.0f);
        size_t k = 1;
        while (k < h.size() && h[k] - h[k - 1] == 1000.0f) ++k;
        EXPECT_EQ(h.size() - k, 5u) << "flyable trials after the first unflyable altitude";
        for (size_t j = 1; j < h.size(); ++j) {
            EXPECT_GT(h[j], h[j - 1]);
            if (j >= k) {
                EXPECT_LT(h[j] - h[j - 1], 1000.0f);
            }
        }
        EXPECT_LE(h.back(), 39999.0f);
        EXPECT_LE(s.io.opth(iw), h.back());

        // Slope: zero 1000 ft above the optimum energy, cost curve convex.
        EXPECT_GT(t.abcru(1, iw), 0.0f);
        EXPECT_NEAR(t.abcru(2, iw), -(s.io.opte(iw) + 1000.0f) * t.abcru(1, iw), 1e-6f * std::fabs(t.abcru(2, iw)));
        // Energy of the optimum from its altitude and speed.
        const float v = s.io.ktas(iw) * 1.68781f;
        EXPECT_NEAR(s.io.opte(iw), s.io.opth(iw) + v * v / 64.4f, 2.0f);
    }
    // Lighter aircraft cruise higher and cheaper.
    for (int32_t iw = 2; iw <= 3; ++iw) {
        EXPECT_GE(s.io.opth(iw), s.io.opth(iw - 1));
        EXPECT_LE(s.io.cstnm(iw), s.io.cstnm(iw - 1));
        EXPECT_LE(s.io.fuelfl(iw), s.io.fuelfl(iw - 1));
    }
}

TEST_F(ThreeWeights, TraceLogInOrder) {
    std::vector<std::string> labels;
    int trials = 0;
    for (const auto& l : run.h.log_lines()) {
        if (l.rfind(" at line 92 in cruzop, h=", 0) == 0) {
            ++trials;
            continue;
        }
        if (l == " writing to 8 in cruzop 3") continue;
        labels.push_back(l);
    }
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels[0], " entering cruzop");
    EXPECT_EQ(labels[1], " reading #1 in cruzop 0.05 1000. 0. 0.");
    EXPECT_EQ(labels[2], " writing to 8 in cruzop 1");
    std::vector<std::string> expect(labels.begin(), labels.begin() + 3);
    const State& s = run.s();
    for (int32_t iw = 1; iw <= 3; ++iw) {
        expect.push_back(" writing to 8 in cruzop 2");
        expect.push_back(" writing to 8 in cruzop 4");
        expect.push_back(" writing to 8 in cruzop 5");
        expect.push_back(" writing to 8 in cruzop  6");
        ASSERT_LT(expect.size(), labels.size());
        EXPECT_EQ(labels[expect.size()].rfind(" Calling LsqPol, istart,jjopt,nh= ", 0), 0u);
        expect.push_back(labels[expect.size()]);
    }
    expect.push_back(" writing to 8 in cruzop 7");
    expect.push_back(" writing to 8 in cruzop 8");
    for (int i = 0; i < 3; ++i) expect.push_back(" writing to 8 in cruzop 9");
    EXPECT_EQ(labels, expect);
    EXPECT_GT(trials, s.vtrcru.ncru(1) + s.vtrcru.ncru(2) + s.vtrcru.ncru(3) - 3);
}

TEST_F(ThreeWeights, TableFileReadsBackToSevenDigits) {
    const State& s = run.s();
    Harness back;
    back.set_table(run.h.table_out.str());
    read_cruise_table(back.s(), 0);
    const State& b = back.s();
    auto same = [](float x, float y) { return std::fabs(x - y) <= 6e-7f * std::fmax(std::fabs(x), std::fabs(y)); };
    EXPECT_EQ(b.cost.fuel_cost, s.cost.fuel_cost);
    EXPECT_EQ(b.cost.time_cost, s.cost.time_cost);
    ASSERT_EQ(b.io.nwt, 3);
    for (int32_t iw = 1; iw <= 3; ++iw) {
        EXPECT_TRUE(same(b.io.cwt(iw), s.io.cwt(iw)));
        EXPECT_TRUE(same(b.io.opte(iw), s.io.opte(iw)));
        EXPECT_TRUE(same(b.io.optm(iw), s.io.optm(iw)));
        EXPECT_TRUE(same(b.io.opth(iw), s.io.opth(iw)));
        EXPECT_TRUE(same(b.io.epr(iw), s.io.epr(iw)));
        EXPECT_TRUE(same(b.io.cstnm(iw), s.io.cstnm(iw)));
        EXPECT_TRUE(same(b.io.ktas(iw), s.io.ktas(iw)));
        EXPECT_TRUE(same(b.io.fuelfl(iw), s.io.fuelfl(iw)));
        EXPECT_TRUE(same(b.vtrcru.abcru(1, iw), s.vtrcru.abcru(1, iw))) << iw;
        EXPECT_TRUE(same(b.vtrcru.abcru(2, iw), s.vtrcru.abcru(2, iw))) << iw;
        EXPECT_TRUE(same(b.vtrcru.wcru(iw), s.vtrcru.wcru(iw)));
        ASSERT_EQ(b.vtrcru.ncru(iw), s.vtrcru.ncru(iw));
        // Same rows; the reader puts the optimum in altitude order, so
        // compare each computed row with the read row at its altitude.
        for (int32_t j = 1; j <= s.vtrcru.ncru(iw); ++j) {
            int32_t found = 0;
            for (int32_t i = 1; i <= b.vtrcru.ncru(iw); ++i)
                if (same(b.vtrcru.hcru(i, iw), s.vtrcru.hcru(j, iw)) &&
                    same(b.vtrcru.lamcru(i, iw), s.vtrcru.lamcru(j, iw)))
                    found = i;
            ASSERT_GT(found, 0) << "row " << j << " of weight " << iw;
            EXPECT_TRUE(same(b.vtrcru.ffcru(found, iw), s.vtrcru.ffcru(j, iw)));
            EXPECT_NEAR(b.vtrcru.ecru(found, iw), s.vtrcru.ecru(j, iw), 2e-6f * s.vtrcru.ecru(j, iw));
        }
        for (int32_t i = 2; i <= b.vtrcru.ncru(iw); ++i) EXPECT_GT(b.vtrcru.hcru(i, iw), b.vtrcru.hcru(i - 1, iw));
    }
    EXPECT_TRUE(same(b.cost.epr, s.cost.epr));
    for (int32_t k = 1; k <= 2; ++k) {
        EXPECT_TRUE(same(b.io.fvalc(k), s.io.fvalc(k)));
        EXPECT_TRUE(same(b.io.machc(k), s.io.machc(k)));
    }
    // The slope table lists the slopes of the optimiser.
    const auto rep = back.report_lines();
    ASSERT_GE(rep.size(), 2u);
    EXPECT_EQ(rep[rep.size() - 1].substr(0, 10), "   140000.");
    EXPECT_NEAR(std::strtof(rep.back().substr(10, 15).c_str(), nullptr), s.vtrcru.abcru(1, 3),
                6e-7f * s.vtrcru.abcru(1, 3));
}

TEST(CruzopWeights, TenWeightsFinishNormallyAndAnEleventhIsRefused) {
    struct Case {
        const char* weights;
        bool limit_message;
    };
    const std::vector<Case> cases = {
        {"   180000.   135000.     5000.", false},  // W1 - 9 steps exactly
        {"   180000.   130000.     5000.", true},
        {"   160000.   150000.        0.", true},  // a zero step never ends by itself
    };
    for (const auto& c : cases) {
        CruiseRun run{c.weights};
        REQUIRE_ENGINE(run);
        cruzop(run.s());
        const auto rep = run.h.report_lines();
        const bool message = count(rep, "DIMENSIONED FOR ONLY TEN DIFFERENT WEIGHTS") == 1;
        EXPECT_EQ(message, c.limit_message) << c.weights;
        if (c.limit_message) {
            EXPECT_EQ(count(rep, " COMPUTING THE 11TH WEIGHT"), 1) << c.weights;
        }
        EXPECT_EQ(run.s().io.nwt, 10) << c.weights;
        // The table file is complete: it reads back with ten weights.
        Harness back;
        back.set_table(run.h.table_out.str());
        read_cruise_table(back.s(), 0);
        EXPECT_EQ(back.s().io.nwt, 10) << c.weights;
        EXPECT_FLOAT_EQ(back.s().io.cwt(10), run.s().io.cwt(10));
    }
}

TEST(CruzopWeights, FirstWeightBelowTheLowestStillComputesOne) {
    CruiseRun run{"   150000.   160000.    10000."};
    REQUIRE_ENGINE(run);
    cruzop(run.s());
    EXPECT_EQ(run.s().io.nwt, 1);
    EXPECT_FLOAT_EQ(run.s().io.cwt(1), 150000.0f);
    EXPECT_FLOAT_EQ(run.s().cost.weight, 140000.0f);
}

TEST(CruzopWeights, CeilingBelowTheFitStartLeavesTheSlopeZero) {
    CruiseRun run{"   420000.   400000.    40000."};
    REQUIRE_ENGINE(run);
    cruzop(run.s());
    const State& s = run.s();
    ASSERT_EQ(s.io.nwt, 1);
    ASSERT_LT(s.vtrcru.hcru(s.vtrcru.ncru(1), 1), 20000.0f);
    EXPECT_EQ(s.vtrcru.abcru(1, 1), 0.0f);
    EXPECT_EQ(s.vtrcru.abcru(2, 1), 0.0f);
    const std::string rep = run.h.report.str();
    EXPECT_NE(rep.find(" CRUISE WT =    420000. #S: TOO FEW ROWS BETWEEN 20000 FT AND THE COST MINIMUM"),
              std::string::npos);
    EXPECT_NE(rep.find("  CRUISE WT   OPT H"), std::string::npos);  // the run goes on to its summary
}

TEST(CruzopWeights, WeightWithNoFlyableAltitudeStopsTheRun) {
    CruiseRun run{"  2000000.  1000000.   100000."};
    REQUIRE_ENGINE(run);
    testing::expect_stop(exit_no_result, Ending::stopped, [&] { cruzop(run.s()); });
    const std::string rep = run.h.report.str();
    EXPECT_NE(rep.find(" NO FLYABLE CRUISE ALTITUDE AT CRUISE WT =   2000000."), std::string::npos) << rep;
    int trials = 0;
    for (const auto& l : run.h.log_lines()) trials += l.rfind(" at line 92 in cruzop, h=", 0) == 0;
    EXPECT_LE(trials, 42);  // sea level, then at most 40 halvings of the step
    EXPECT_EQ(run.s().vtrcru.ncru(1), 0);
}

// Thrust margin of the scan at altitude h for weight w on a standard day:
// maximum thrust at the minimum-drag Mach number less the minimum drag and
// 50 lb, computed as the scan computes it.
float scan_margin(State& st, float h, float w) {
    Arr1<float, 4> atm;
    extra::at62(h, atm);
    st.cost.weight = w;
    st.dragmn.alt = h;
    st.dragmn.temp = atm(3);
    st.dragmn.pressure = atm(2);
    st.dragmn.rho = st.dragmn.pressure / (3092.4f * st.dragmn.temp);
    st.dragmn.sound_speed = 65.76f * std::sqrt(st.dragmn.temp);
    st.iii.ibound = 1;
    st.dragmn.epr_max = 2.4f;
    float mmd = 0.0f;
    auto bound = [&](float& m) -> float { return fbound(st, m); };
    const float dmin = extra::minf(st.units.report, 0.1f, 0.9f, bound, mmd, 0);
    float tmax = 0.0f, ff = 0.0f;
    engine::engepr(st, h, mmd, st.dragmn.epr_max, 1, tmax, ff, st.dragmn.fuel_model);
    return tmax - (dmin + 50.0f);
}

// The weight, to 0.01 lb, whose thrust margin turns negative at altitude h.
float weight_with_ceiling_at(float h) {
    CruiseRun probe{""};
    float lo = 50000.0f, hi = 600000.0f;  // flyable at h with lo, not with hi
    for (int i = 0; i < 60; ++i) {
        const float mid = 0.5f * (lo + hi);
        (scan_margin(probe.s(), h, mid) > 0.0f ? lo : hi) = mid;
    }
    return std::round(lo * 100.0f) / 100.0f;
}

// The altitudes the scan tried, in order, from its log.
std::vector<float> scan_trials(const Harness& h) {
    std::vector<float> out;
    const std::string key = " at line 92 in cruzop, h=";
    for (const auto& l : h.log_lines())
        if (l.rfind(key, 0) == 0) out.push_back(std::strtof(l.c_str() + key.size(), nullptr));
    return out;
}

std::vector<float> thousands(int from, int to) {
    std::vector<float> v;
    for (int k = from; k <= to; ++k) v.push_back(1000.0f * static_cast<float>(k));
    return v;
}

// The altitude scan of one weight: 1000 ft steps up to the first altitude
// without the margin, then a bisection with the step halved at every trial,
// up after a flyable altitude and down after an unflyable one, ending after
// the fifth flyable trial; the cap is 39,999 ft. Weights are chosen so that
// the ceiling lies where each sequence needs it.
TEST(CruzopScan, AltitudeSequencesOfTheScan) {
    struct Case {
        const char* what;
        float ceiling;                // ft where the margin turns negative
        std::vector<float> after;     // trials after 0 .. 35,000 and 36,000
        float top;                    // highest stored altitude
    };
    const Case cases[] = {
        {"every trial after 36,000 flyable", 35990.0f, {35500, 35750, 35875, 35937.5f, 35968.75f}, 35968.75f},
        {"35,500 unflyable", 35400.0f, {35500, 35250}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float w = weight_with_ceiling_at(c.ceiling);
        char rec[64];
        std::snprintf(rec, sizeof rec, "%10.2f%10.2f%10.2f", w, w, 10000.0);
        CruiseRun run{rec};
        REQUIRE_ENGINE(run);
        // The fixture: flyable at 35,000 ft, not at 36,000.
        {
            CruiseRun probe{""};
            ASSERT_GT(scan_margin(probe.s(), 35000.0f, w), 0.0f);
            ASSERT_LT(scan_margin(probe.s(), 36000.0f, w), 0.0f);
        }
        cruzop(run.s());
        const std::vector<float> trials = scan_trials(run.h);
        std::vector<float> expected = thousands(0, 36);
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        ASSERT_GE(trials.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(trials[i], expected[i]) << "trial " << i + 1;
        const auto& t = run.s().vtrcru;
        float top = 0.0f;
        for (int32_t j = 1; j <= t.ncru(1); ++j) top = std::fmax(top, t.hcru(j, 1));
        // Only flyable trials count: 36 altitudes up to 35,000 ft and five
        // after the first unflyable one are stored, with the optimum 42 rows,
        // and the last trial is the fifth flyable one.
        EXPECT_EQ(t.ncru(1), 42);
        EXPECT_NEAR(top, trials.back(), 0.01f);  // the log prints seven digits
        if (c.top > 0.0f) {
            EXPECT_EQ(trials.size(), expected.size()) << "the scan ends after the fifth flyable trial";
            EXPECT_EQ(top, c.top);
        } else {
            EXPECT_LT(top, 35500.0f);
            EXPECT_GE(top, 35250.0f) << "35,250 is flyable and stored";
        }
    }
}

// A weight light enough to fly above the cap is scanned at 0, 1000, ...,
// 39,000 and 39,999 ft (41 altitudes, all stored); 40,999 is past the cap by
// more than 50 ft and ends the scan without being tried.
TEST(CruzopScan, CeilingAboveTheCapScansUpTo39999) {
    CruiseRun run{"   100000.   100000.    10000."};
    REQUIRE_ENGINE(run);
    {
        CruiseRun probe{""};
        ASSERT_GT(scan_margin(probe.s(), 39999.0f, 100000.0f), 0.0f) << "the fixture must fly at the cap";
    }
    cruzop(run.s());
    std::vector<float> expected = thousands(0, 39);
    expected.push_back(39999.0f);
    EXPECT_EQ(scan_trials(run.h), expected);
    const auto& t = run.s().vtrcru;
    // 41 stored altitudes and the inserted optimum, none above the cap.
    EXPECT_EQ(t.ncru(1), 42);
    float top = 0.0f;
    for (int32_t j = 1; j <= t.ncru(1); ++j) top = std::fmax(top, t.hcru(j, 1));
    EXPECT_EQ(top, 39999.0f);
}

TEST(CruzopWeights, AltitudesWithoutAMeaningfulAtmosphereAreNotFlown) {
    // 250 K below standard the air temperature, 288.15 - 0.0019812 h - 250,
    // reaches absolute zero near 19,256 ft; above it the atmosphere yields
    // no numbers, and the scan must treat it as beyond the ceiling.
    CruiseRun run{"   150000.   160000.    10000.", "      .05     1000.     -250.        0.\n"};
    REQUIRE_ENGINE(run);
    cruzop(run.s());
    const auto& t = run.s().vtrcru;
    ASSERT_GE(t.ncru(1), 2);
    float top = 0.0f;
    for (int32_t j = 1; j <= t.ncru(1); ++j) {
        EXPECT_FALSE(std::isnan(t.lamcru(j, 1))) << j;
        EXPECT_FALSE(std::isnan(t.ecru(j, 1))) << j;
        top = std::fmax(top, t.hcru(j, 1));
    }
    EXPECT_LT(top, 19500.0f);
    EXPECT_GT(top, 18000.0f);
}

TEST(KiasOfMach, ImpactPressureFormula) {
    // 29 sqrt(2116.2 ((1 + 0.2 * 0.25)^3.5 - 1)) / 1.68781 by hand.
    EXPECT_NEAR(kias_of_mach(0.5f, 2116.2f), 341.08f, 0.02f);
    EXPECT_EQ(kias_of_mach(0.0f, 2116.2f), 0.0f);
    // The impact-pressure term is 1 + 0.2 M^2: the square first, then the
    // factor. Single precision rounds the other grouping differently at some
    // Mach numbers, and the table file carries seven digits of every KIAS.
    int32_t grouping_matters = 0;
    for (int32_t i = 1000; i < 9000; ++i) {
        volatile float m = static_cast<float>(i) * 1.0e-4f;
        const float mm = m * m;
        const float text = 29.0f * std::sqrt(600.0f * (std::pow(1.0f + 0.2f * mm, 3.5f) - 1.0f)) / 1.68781f;
        const float other = 29.0f * std::sqrt(600.0f * (std::pow(1.0f + (0.2f * m) * m, 3.5f) - 1.0f)) / 1.68781f;
        grouping_matters += text != other;
        ASSERT_EQ(kias_of_mach(m, 600.0f), text) << m;
    }
    EXPECT_GT(grouping_matters, 0);
}

}  // namespace
}  // namespace quorvel
