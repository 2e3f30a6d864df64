// Run options of general-input record 1, and the starting cost percentage of
// the cost iteration.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "driver/run.h"
#include "io/stop.h"
#include "io/reader.h"
#include "tests/support/test_state.h"

namespace quorvel::testing {
namespace {

struct OptionsCase {
    std::string record;
    std::array<int32_t, 7> values;  // itable, itrace, vpi, wind, fuel model, iprint, kias250
};

TEST(RunOptions, SevenFourColumnIntegersGoToTheirMembersAndTheLog) {
    const OptionsCase cases[] = {
        {"   0   0", {0, 0, 0, 0, 0, 0, 0}},
        {"   7   5", {7, 5, 0, 0, 0, 0, 0}},
        {"   1   0   1   1   2   3   1", {1, 0, 1, 1, 2, 3, 1}},
        {"  -1  +2   0   1", {-1, 2, 0, 1, 0, 0, 0}},
        // Columns, not blanks, separate the fields; blanks inside a field are ignored.
        {"  1 2   3", {1, 2, 3, 0, 0, 0, 0}},
        {" 1 2", {12, 0, 0, 0, 0, 0, 0}},
        // Columns after the seventh field are not read.
        {"   1   0   0   0   1   0   0  99xx", {1, 0, 0, 0, 1, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Harness h;
        h.set_general(c.record + "\n   1.0\n");
        RunState rs;
        read_options(h.s(), rs);
        const State& st = h.s();
        const std::array<int32_t, 7> got = {rs.itable,           st.iii.itrace, st.io.vpi_flag, st.windy.wind_flag,
                                            st.dragmn.fuel_model, rs.iprint,     st.epsiln.kias250};
        EXPECT_EQ(got, c.values) << "record 1 = '" << c.record << "'";

        const auto log = h.log_lines();
        ASSERT_EQ(log.size(), 1u);
        std::istringstream echo(log[0]);
        std::array<int32_t, 7> echoed{};
        for (auto& v : echoed) echo >> v;
        EXPECT_TRUE(echo && (echo >> std::ws).eof()) << log[0];
        EXPECT_EQ(echoed, c.values) << log[0];
        // Only record 1 is read.
        EXPECT_EQ(st.units.general.records_read(), 1);
    }
}

TEST(RunOptions, BadFieldIsAReadErrorNamingRecordAndColumns) {
    Harness h;
    h.set_general("   0   0   x   0\n");
    RunState rs;
    try {
        read_options(h.s(), rs);
        FAIL() << "no read error";
    } catch (const ReadError& e) {
        EXPECT_EQ(e.file(), "general.inp");
        EXPECT_EQ(e.record(), 1);
        EXPECT_EQ(e.col_first(), 9);
        EXPECT_EQ(e.col_last(), 12);
        EXPECT_EQ(e.found(), "   x");
    }
    EXPECT_TRUE(h.log_lines().empty());
}

TEST(RunOptions, MissingRecordOneIsAReadError) {
    Harness h;
    h.set_general("");
    RunState rs;
    EXPECT_THROW(read_options(h.s(), rs), ReadError);
}

// Three tabulated weights; the start-of-cruise weight lies between the first
// two, and its summary row has been inserted as row 2 of the weight summary.
struct StartingPercentage : ::testing::Test {
    Harness h;
    void SetUp() override {
        State& st = h.s();
        const float w[] = {300000.0f, 250000.0f, 200000.0f};
        const float optimum[] = {10.0f, 9.0f, 8.0f};
        for (int32_t iw = 1; iw <= 3; ++iw) {
            st.vtrcru.wcru(iw) = w[iw - 1];
            st.vtrcru.ncru(iw) = 12;
            for (int32_t j = 1; j <= 12; ++j) st.vtrcru.lamcru(j, iw) = 100.0f;  // only row 10 may count
        }
        // Summary rows: weight 1, the start-of-cruise row, weights 2 and 3.
        const float cwt[] = {300000.0f, 270000.0f, 250000.0f, 200000.0f};
        const float cstnm[] = {optimum[0], 9.5f, optimum[1], optimum[2]};
        for (int32_t r = 1; r <= 4; ++r) {
            st.io.cwt(r) = cwt[r - 1];
            st.io.cstnm(r) = cstnm[r - 1];
        }
        st.io.nwt = 4;
        st.crurng.iwt = 1;
    }
};

TEST_F(StartingPercentage, SmallestOfFiftyAndTheRowTenPercentages) {
    struct Case {
        float lam1, lam2;  // row-10 cost of weights 1 and 2, $/NM (optimum 10 and 9)
        float pc;
    } cases[] = {
        {12.0f, 11.7f, 20.0f},  // 20 % and 30 %
        {13.0f, 9.9f, 10.0f},   // 30 % and 10 %: weight 2 against its own optimum 9, not 9.5
        {16.0f, 14.0f, 50.0f},  // 60 % and 55.6 %: never above 50
        {9.0f, 12.0f, -10.0f},  // a negative percentage is taken as it is
    };
    for (const auto& c : cases) {
        h.s().vtrcru.lamcru(10, 1) = c.lam1;
        h.s().vtrcru.lamcru(10, 2) = c.lam2;
        EXPECT_NEAR(starting_percentage(h.s()), c.pc, 1e-3f) << c.lam1 << " " << c.lam2;
    }
    EXPECT_TRUE(h.report_lines().empty());
}

TEST_F(StartingPercentage, WeightWithFewerThanTenRowsIsLeftOut) {
    h.s().vtrcru.lamcru(10, 1) = 12.0f;  // 20 %
    h.s().vtrcru.lamcru(10, 2) = 9.9f;   // 10 %, but its table has only 9 rows
    h.s().vtrcru.ncru(2) = 9;
    EXPECT_NEAR(starting_percentage(h.s()), 20.0f, 1e-3f);
    ASSERT_EQ(h.report_lines().size(), 1u);
    EXPECT_NE(h.report_lines()[0].find("fewer than 10"), std::string::npos);
}

TEST_F(StartingPercentage, BothWeightsLeftOutStartsAtFifty) {
    h.s().vtrcru.ncru(1) = 9;
    h.s().vtrcru.ncru(2) = 3;
    EXPECT_EQ(starting_percentage(h.s()), 50.0f);
    EXPECT_EQ(h.report_lines().size(), 3u);
}

// A zero optimum cost cannot give a percentage; one that overflows gives an
// infinity. Neither may reach the iteration: the other weight decides.
TEST_F(StartingPercentage, WeightWithoutAFinitePercentageIsLeftOut) {
    struct Case {
        float optimum1, lam1;
    } cases[] = {{0.0f, 12.0f}, {0.0f, 0.0f}, {1e-37f, -1e10f}};
    for (const auto& c : cases) {
        h.report.str("");
        h.s().io.cstnm(1) = c.optimum1;
        h.s().vtrcru.lamcru(10, 1) = c.lam1;
        h.s().vtrcru.lamcru(10, 2) = 9.9f;  // 10 % over its optimum 9
        EXPECT_NEAR(starting_percentage(h.s()), 10.0f, 1e-3f) << c.optimum1 << " " << c.lam1;
        EXPECT_EQ(h.report_lines().size(), 1u) << c.optimum1 << " " << c.lam1;
    }
}

TEST_F(StartingPercentage, LightestBracketingWeightBeyondTheTableIsLeftOut) {
    h.s().crurng.iwt = 3;  // weight 4 is not tabulated
    h.s().vtrcru.lamcru(10, 3) = 8.8f;  // 10 % over its optimum 8
    EXPECT_NEAR(starting_percentage(h.s()), 10.0f, 1e-3f);
    EXPECT_EQ(h.report_lines().size(), 1u);
}

// The climb tolerances are set once, from the lambda the cruise table
// procedure leaves: 0.162 lambda and twice that, and they stay so for the
// whole cost iteration, however lambda moves afterwards.
TEST(CostIteration, ClimbTolerancesFromTheLambdaOfTheCruiseTable) {
    Harness h;
    h.set_general(read_file(source_path("examples/mission_readback.inp")));
    h.set_table(read_file(source_path("examples/mission_compute.table")));
    h.set_engine(read_file(source_path("examples/engine.dat")));
    h.set_wind(read_file(source_path("examples/wind.dat")));
    State& st = h.s();
    RunState rs;
    read_options(st, rs);
    engine_and_cruise(st, rs);
    const float lambda = st.energy.lambda;
    ASSERT_GT(lambda, 0.0f);
    EXPECT_EQ(st.epsiln.tol_fine, 0.0f) << "set before the cost iteration";
    try {
        cost_iteration(st, rs);
    } catch (const OrderlyStop& stop) {
        EXPECT_EQ(stop.status, exit_orderly);
    }
    EXPECT_NE(st.energy.lambda, lambda) << "the fixture must move lambda during the iteration";
    EXPECT_FLOAT_EQ(st.epsiln.tol_fine, 0.162f * lambda);
    EXPECT_FLOAT_EQ(st.epsiln.tol_coarse, 2.0f * 0.162f * lambda);
}

}  // namespace
}  // namespace quorvel::testing
