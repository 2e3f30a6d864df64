#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cruise/cruise_point.h"
#include "cruise/crutbl.h"
#include "io/stop.h"
#include "numerics/atmosphere.h"
#include "tests/support/test_state.h"

namespace quorvel {
namespace {

using testing::Harness;

constexpr float kSummaryWeights[] = {160000, 150000, 140000, 130000};

// Initial energy at 1500 ft and 250 KIAS on a standard day.
float initial_energy() {
    Arr1<float, 4> atm;
    extra::at62(1500.0f, atm);
    const double v = std::sqrt(0.0023769 / atm(1)) * 250.0 * 1.68781;
    return static_cast<float>(1500.0 + v * v / 64.4);
}

std::string field(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%10.1f", x);
    return buf;
}

// Four cruise weights in memory, as the optimiser leaves them. Every
// weight's cruise table has its cost minimum at energy e_min, so that the
// climb fuel estimate settles at once on (e_min - e_init) k1 k2 W / 136,000.
// The summary columns vary linearly with the row.
void cruise_in_memory(State& st, float e_min) {
    auto& io = st.io;
    auto& vt = st.vtrcru;
    io.nwt = 4;
    for (int32_t i = 1; i <= 4; ++i) {
        const float fi = static_cast<float>(i - 1);
        vt.wcru(i) = kSummaryWeights[i - 1];
        vt.ncru(i) = 3;
        const float e[] = {e_min - 1000.0f, e_min, e_min + 1000.0f};
        const float lam[] = {10.0f, 9.0f, 10.0f};
        for (int32_t j = 1; j <= 3; ++j) {
            vt.ecru(j, i) = e[j - 1];
            vt.hcru(j, i) = e[j - 1] - 9000.0f;
            vt.lamcru(j, i) = lam[j - 1];
            vt.ffcru(j, i) = 7000.0f;
        }
        io.cwt(i) = kSummaryWeights[i - 1];
        io.opte(i) = 42000.0f + 1000.0f * fi;
        io.opth(i) = 33000.0f + 1000.0f * fi;
        io.optm(i) = 0.80f;
        io.epr(i) = 1.90f - 0.02f * fi;
        io.cstnm(i) = 10.0f - 0.5f * fi;
        io.fuelfl(i) = 7000.0f - 300.0f * fi;
    }
    st.cost.fuel_cost = 0.30f;
    st.cost.time_cost = 2500.0f;
}

struct Mission {
    Harness h;
    float cruise_energy = 0, cruise_alt = 0, wt_cruise0 = 0, cruise_mach = 0, lambda = 0, trip_range = 0,
          e_cruise = 0, e_top = 0;

    Mission(double takeoff, double range, float e_min, int32_t wind_flag = 0) {
        State& st = h.s();
        cruise_in_memory(st, e_min);
        st.windy.wind_flag = wind_flag;
        if (wind_flag != 0) {
            for (int32_t k = 1; k <= 24; ++k) {
                st.windtd.alt(k) = 2000.0f * static_cast<float>(k - 1);
                st.windtd.vw(k) = 50.0f;  // ft/s along the heading
                st.windtd.psiw(k) = 90.0f;
            }
            st.windy.heading = 90.0f;
        }
        h.set_general(field(takeoff) + field(range) + "\n" + field(1500) + field(250) + field(1500) + field(250) +
                      "\n");
    }
    void go() {
        crutbl(h.s(), 0, cruise_energy, cruise_alt, wt_cruise0, cruise_mach, lambda, trip_range, 0, e_cruise, e_top);
    }

    // Profile lines (those after the second profile heading line), as
    // (distance, weight, KTAS, ground speed) read back from their columns.
    struct ProfileRow {
        double dist, weight, ktas, gs;
        std::string text;
    };
    std::vector<ProfileRow> profile() const {
        std::vector<ProfileRow> rows;
        const auto lines = h.report_lines();
        size_t i = 0;
        while (i < lines.size() && lines[i].rfind(" CRUISE DIST  TIME", 0) != 0) ++i;
        for (i += 2; i < lines.size(); ++i) {
            const std::string& s = lines[i];
            if (s.empty() || s.rfind("INPUT TO SERCH1 OUTSIDE TABLE", 0) == 0) continue;
            if (s.size() < 100 || s[14] != ':' || s[17] != ':') break;
            rows.push_back({std::stod(s.substr(0, 10)), std::stod(s.substr(20, 10)), std::stod(s.substr(60, 10)),
                            std::stod(s.substr(70, 10)), s});
        }
        return rows;
    }
};

// Climb fuel estimate of the scheme over speed only for a cruise energy e_min.
double climb_fuel(double takeoff, double e_min) {
    const double k2 = 1.0 + 2500.0 / 0.30 * 4.6849e-6;
    return (e_min - initial_energy()) * 0.1079 * k2 * takeoff / 136000.0;
}

TEST(Crutbl, InsertsTheStartOfCruiseRowInWeightOrder) {
    Mission run(155000.0, 1234.0, 35000.0f);
    run.go();
    State& st = run.h.s();
    const auto& io = st.io;

    const double w0 = 155000.0 - climb_fuel(155000.0, 35000.0);
    EXPECT_NEAR(st.vtrcru.wt_takeoff, 155000.0f, 0.01f);
    EXPECT_NEAR(st.cost.weight, 155000.0f, 0.01f);
    EXPECT_NEAR(io.e_init, initial_energy(), 0.5f);
    EXPECT_NEAR(st.vtrcru.wt_cruise0, w0, 1.0);
    EXPECT_FLOAT_EQ(run.wt_cruise0, st.vtrcru.wt_cruise0);
    EXPECT_FLOAT_EQ(run.trip_range, 1234.0f);
    EXPECT_NEAR(run.e_cruise, 35000.0f, 0.05f);
    EXPECT_FLOAT_EQ(run.e_top, run.e_cruise + 100.0f);  // the optimum energies lie 7000 ft above

    // Between summary rows 1 and 2 at the fraction f of the way.
    const double f = (160000.0 - w0) / 10000.0;
    ASSERT_EQ(io.nwt, 5);
    EXPECT_FLOAT_EQ(io.cwt(2), st.vtrcru.wt_cruise0);
    EXPECT_NEAR(io.opte(2), 42000.0 + 1000.0 * f, 0.1);
    EXPECT_NEAR(io.opth(2), 33000.0 + 1000.0 * f, 0.1);
    EXPECT_NEAR(io.epr(2), 1.90 - 0.02 * f, 1e-5);
    EXPECT_NEAR(io.cstnm(2), 10.0 - 0.5 * f, 1e-5);
    EXPECT_NEAR(io.fuelfl(2), 7000.0 - 300.0 * f, 0.01);
    EXPECT_FLOAT_EQ(io.optm(2), 0.80f);
    EXPECT_FLOAT_EQ(run.cruise_energy, io.opte(2));
    EXPECT_FLOAT_EQ(run.cruise_alt, io.opth(2));
    EXPECT_FLOAT_EQ(run.cruise_mach, io.optm(2));
    EXPECT_FLOAT_EQ(run.lambda, io.cstnm(2));
    EXPECT_FLOAT_EQ(st.energy.lambda, io.cstnm(2));
    EXPECT_FLOAT_EQ(st.cost.cruise_fuel_flow, io.fuelfl(2));
    // The rows after it are the tabulated weights 2 to 4, moved down whole.
    for (int32_t i = 3; i <= 5; ++i) {
        EXPECT_FLOAT_EQ(io.cwt(i), kSummaryWeights[i - 2]);
        EXPECT_FLOAT_EQ(io.opth(i), 33000.0f + 1000.0f * static_cast<float>(i - 2));
        EXPECT_FLOAT_EQ(io.fuelfl(i), 7000.0f - 300.0f * static_cast<float>(i - 2));
    }
    // True airspeed of every row: Mach 0.8 times the speed of sound there.
    for (int32_t i = 1; i <= 5; ++i) {
        Arr1<float, 4> atm;
        extra::at62(io.opth(i), atm);
        EXPECT_NEAR(io.ktas(i), 0.80 * 65.76 * std::sqrt(atm(3)) / 1.68781, 0.01) << i;
    }
    // Cruise from the start-of-cruise row: fuel burnt over the mean fuel flow
    // times the mean speed.
    const double d2 = (io.cwt(2) - io.cwt(3)) * (io.ktas(2) + io.ktas(3)) / (io.fuelfl(2) + io.fuelfl(3));
    EXPECT_FLOAT_EQ(io.cdist(1), 0.0f);
    EXPECT_NEAR(io.cdist(2), d2, 1e-3 * d2);
    EXPECT_NEAR(io.ctime(2), d2 * 3600.0 / ((io.ktas(2) + io.ktas(3)) / 2.0), 1e-3 * io.ctime(2));
    EXPECT_GT(io.cdist(4), io.cdist(3));

    const auto lines = run.h.report_lines();
    size_t head = 0;
    while (head < lines.size() && lines[head].find("CRUISE WT   OPT H") == std::string::npos) ++head;
    ASSERT_LT(head + 11, lines.size());
    EXPECT_EQ(lines[head - 1], "");
    EXPECT_EQ(lines[head], "  CRUISE WT   OPT H      KTAS    OPT MACH    EPR     COST   FUEL FLOW   OPT E");
    EXPECT_EQ(lines[head + 1], "      LBS       FT                          SETTING    $/NM      #/HR      FT");
    EXPECT_EQ(lines[head + 2], "");
    EXPECT_EQ(lines[head + 3].substr(0, 20), "   160000.    33000.");
    EXPECT_EQ(lines[head + 5].size(), 79u);

    const auto log = run.h.log_lines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), " entering Crutbl");
    bool iwmax = false;
    for (const auto& l : log) iwmax = iwmax || l == " 297 loop with iwmax= 5";
    EXPECT_TRUE(iwmax);
}

TEST(Crutbl, ProfileLinesEvery100NmWithTheLastAtTheTripRange) {
    struct {
        double range;
        std::vector<double> dists;
    } cases[] = {
        {50.0, {0, 100}},
        {100.0, {0, 100}},
        {150.0, {0, 100, 150}},
        {300.0, {0, 100, 200, 300}},
        {1234.5, {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1234.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        Mission run(155000.0, c.range, 35000.0f);
        run.go();
        const auto rows = run.profile();
        ASSERT_EQ(rows.size(), c.dists.size());
        double prev_weight = 1e9;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_NEAR(rows[i].dist, c.dists[i], 0.006);
            EXPECT_DOUBLE_EQ(rows[i].gs, rows[i].ktas) << rows[i].text;  // no wind
            EXPECT_LT(rows[i].weight, prev_weight);
            prev_weight = rows[i].weight;
        }
        EXPECT_NEAR(rows[0].weight, run.h.s().vtrcru.wt_cruise0, 0.5);
        EXPECT_EQ(rows[0].text.substr(10, 10), "   0: 0: 0");
        // The profile searches the entries that cover the range, 1 .. m with
        // io.cdist(m) the first at or past it: a line beyond io.cdist(m) (only
        // the 100 NM line of a shorter range can be) gets the search's
        // out-of-table message, with NX = m, and is still written.
        const auto& io = run.h.s().io;
        int32_t m = 1;
        while (m < io.cdist.size() && io.cdist(m) < c.range) ++m;
        const auto lines = run.h.report_lines();
        std::vector<std::string> messages;
        for (const auto& l : lines)
            if (l.rfind("INPUT TO SERCH1 OUTSIDE TABLE", 0) == 0) messages.push_back(l);
        if (c.range < 100.0 && io.cdist(m) < 100.0f) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(std::stoi(messages[0].substr(56, 4)), m) << messages[0];
            EXPECT_NEAR(std::stod(messages[0].substr(64, 15)), 100.0, 1e-6) << messages[0];
        } else {
            EXPECT_TRUE(messages.empty()) << messages.front();
        }
    }
}

// A 50 NM trip whose first cruise entry past the range lies short of 100 NM:
// the line at 100 NM lies beyond the entries that cover the range, gets the
// out-of-table message and is written from the entries after them.
TEST(Crutbl, ProfileLineBeyondTheRangeEntriesIsReportedAndWritten) {
    Mission run(155000.0, 50.0, 35000.0f);
    run.go();
    const auto& io = run.h.s().io;
    ASSERT_LT(io.cdist(2), 100.0f) << "the fixture's first cruise segment must end short of 100 NM";
    ASSERT_GE(io.cdist(2), 50.0f);
    const auto rows = run.profile();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[1].dist, 100.0, 0.006);
    EXPECT_NE(run.h.report.str().find("INPUT TO SERCH1 OUTSIDE TABLE (L,NX,X,TX(L),TX(NX)=   1   2"),
              std::string::npos)
        << run.h.report.str();
}

TEST(Crutbl, ProfileLinesAreHeadedAndEachFollowsAnEmptyLine) {
    Mission run(155000.0, 300.0, 35000.0f);
    run.go();
    const auto lines = run.h.report_lines();
    size_t i = 0;
    while (i < lines.size() && lines[i].rfind(" CRUISE DIST", 0) != 0) ++i;
    ASSERT_LT(i + 9, lines.size());
    EXPECT_EQ(lines[i],
              " CRUISE DIST  TIME      WEIGHT    ENERGY  ALTITUDE  MACH NO       KTAS   GRD SPEED   LAMBDA  PWR SETG");
    EXPECT_EQ(lines[i + 1],
              "      NM    HR:MN:SEC     #         FT         FT                         KNOT      $/NM       EPR");
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(lines[i + 2 + 2 * k], "");
        EXPECT_EQ(lines[i + 3 + 2 * k].size(), 100u);
    }
    EXPECT_EQ(i + 10, lines.size());
}

TEST(Crutbl, WindAddsTheAlongTrackComponentToTheGroundSpeed) {
    Mission calm(155000.0, 1000.0, 35000.0f, 0);
    calm.go();
    Mission windy(155000.0, 1000.0, 35000.0f, 1);
    windy.go();
    const auto rows = windy.profile();
    ASSERT_EQ(rows.size(), 11u);
    for (const auto& r : rows) EXPECT_NEAR(r.gs - r.ktas, 50.0 / 1.68781, 0.011) << r.text;
    // A tailwind stretches the cruise the same fuel flies.
    EXPECT_GT(windy.h.s().io.cdist(3), calm.h.s().io.cdist(3));
    EXPECT_NEAR(windy.h.s().io.cdist(3) / calm.h.s().io.cdist(3),
                (calm.h.s().io.ktas(3) + 50.0 / 1.68781) / calm.h.s().io.ktas(3), 0.01);
}

TEST(Crutbl, StartOfCruiseAtATabulatedWeight) {
    // A cruise energy equal to the initial energy makes the climb fuel 0, so
    // the start of cruise is the take-off weight itself.
    struct {
        double takeoff;
        int32_t nwt;
        int32_t r0;  // start-of-cruise row
    } cases[] = {
        {140000.0, 4, 3},  // reached at fraction 1: no row added
        {150000.0, 5, 3},  // reached at fraction 0: a row duplicating row 2's weight
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.takeoff);
        Mission run(c.takeoff, 500.0, initial_energy());
        run.go();
        const auto& io = run.h.s().io;
        EXPECT_FLOAT_EQ(run.h.s().vtrcru.wt_cruise0, static_cast<float>(c.takeoff));
        EXPECT_EQ(io.nwt, c.nwt);
        EXPECT_FLOAT_EQ(io.cwt(c.r0), static_cast<float>(c.takeoff));
        const auto rows = run.profile();
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_NEAR(rows[0].weight, c.takeoff, 0.5);
        EXPECT_NEAR(rows.back().dist, 500.0, 0.006);
    }
}

TEST(Crutbl, StartOfCruiseWithoutTwoRowsAtOrBelowItStopsTheRun) {
    struct {
        double takeoff;
        int32_t nwt;  // summary rows, 0 = the four filled
        const char* text;
    } cases[] = {
        {170000.0, 0, "OUTSIDE THE TABULATED CRUISE WEIGHTS"},       // heavier than the heaviest
        {130000.0, 0, "NO CRUISE ROW BELOW IT"},                      // at the lightest
        {155000.0, 11, "NO ROOM FOR A START-OF-CRUISE ROW"},          // the eleven rows are taken
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.takeoff);
        Mission run(c.takeoff, 500.0, initial_energy());
        if (c.nwt != 0) run.h.s().io.nwt = c.nwt;
        testing::expect_stop(exit_no_result, Ending::stopped, [&] { run.go(); });
        EXPECT_NE(run.h.report.str().find(c.text), std::string::npos) << run.h.report.str();
        EXPECT_EQ(run.h.report.str().find("CRUISE DIST"), std::string::npos);
    }
}

TEST(Crutbl, RangeBeyondTheTabulatedCruiseEndsTheProfileWithAMessage) {
    Mission run(155000.0, 5000.0, 35000.0f);
    ASSERT_NO_THROW(run.go());
    const auto rows = run.profile();
    ASSERT_FALSE(rows.empty());
    const double covered = run.h.s().io.cdist(4);
    EXPECT_LE(rows.back().dist, covered);
    EXPECT_GT(rows.back().dist + 100.0, covered);
    const auto lines = run.h.report_lines();
    EXPECT_NE(lines.back().find("CRUISE PROFILE ENDS"), std::string::npos) << lines.back();
    EXPECT_NE(run.h.report.str().find("INPUT TO SERCH1 OUTSIDE TABLE"), std::string::npos);
}

TEST(Crutbl, ProfileOfAnEndlessCruiseStopsAtItsLineLimit) {
    // Fuel flows of a thousandth of a lb/hr make each weight step a cruise
    // of billions of miles; a range of 10^8 NM would take a million lines.
    Mission run(155000.0, 1.0e8, 35000.0f);
    for (int32_t i = 1; i <= 4; ++i) run.h.s().io.fuelfl(i) = 1.0e-3f;
    ASSERT_NO_THROW(run.go());
    const auto rows = run.profile();
    ASSERT_EQ(rows.size(), 1001u);  // the start and 1000 lines after it
    EXPECT_NEAR(rows.back().dist, 100000.0, 0.006);
    const auto lines = run.h.report_lines();
    EXPECT_EQ(lines.back(), " CRUISE PROFILE ENDS: LIMIT OF 1000 LINES REACHED BEFORE  100100.00 NM");
}

TEST(Crutbl, ReadsTheCruiseTableBackAndStartsTheCruiseFromIt) {
    // The cruise table of the example mission: eight weights, 190,000 lb down
    // to 120,000 lb, computed without wind.
    const std::string table = testing::read_file(testing::source_path("examples/mission_compute.table"));
    ASSERT_FALSE(table.empty());
    Harness h;
    State& st = h.s();
    h.set_table(table);
    h.set_general(field(185000) + field(1500) + "\n" + field(1500) + field(250) + field(1500) + field(250) + "\n");
    float cruise_energy = 0, cruise_alt = 0, wt_cruise0 = 0, cruise_mach = 0, lambda = 0, trip_range = 0,
          e_cruise = 0, e_top = 0;
    crutbl(st, 1, cruise_energy, cruise_alt, wt_cruise0, cruise_mach, lambda, trip_range, 0, e_cruise, e_top);

    EXPECT_FLOAT_EQ(st.cost.fuel_cost, 0.37f);
    EXPECT_FLOAT_EQ(st.cost.time_cost, 2500.0f);
    EXPECT_EQ(tabulated_weights(st), 8);
    ASSERT_EQ(st.io.nwt, 9);
    // The estimate burns (E_cruise - E_init) 0.1079 (1 + 2500/0.37 4.6849e-6)
    // 185,000/136,000 lb: about 5600 lb for a cruise near 41,300 ft from 4400 ft.
    EXPECT_NEAR(wt_cruise0, 185000.0f - 5600.0f, 300.0f);
    EXPECT_FLOAT_EQ(st.io.cwt(3), wt_cruise0);
    EXPECT_EQ(st.crurng.iwt, 2);  // between 180,000 and 170,000 lb
    for (int32_t i = 1; i < st.io.nwt; ++i) EXPECT_GT(st.io.cwt(i), st.io.cwt(i + 1));
    // The optimum cruise at that weight lies between its neighbours'.
    EXPECT_GT(cruise_alt, st.io.opth(2));
    EXPECT_LT(cruise_alt, st.io.opth(4));
    EXPECT_GT(lambda, st.io.cstnm(4));
    EXPECT_LT(lambda, st.io.cstnm(2));
    EXPECT_FLOAT_EQ(st.energy.lambda, lambda);
    EXPECT_GT(e_cruise, st.io.e_init);

    Mission view(0, 0, 0.0f);
    view.h.report.str(h.report.str());
    const auto rows = view.profile();
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_NEAR(rows.back().dist, 1500.0, 0.006);
    EXPECT_EQ(h.report.str().find("OUTSIDE TABLE"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
