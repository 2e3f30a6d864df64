#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "cruise/cruise_table.h"
#include "io/reader.h"
#include "io/stop.h"
#include "tests/support/test_state.h"

namespace quorvel {
namespace {

using testing::Harness;

// Text of a table file built record by record with the writer.
struct TableText {
    std::ostringstream os;
    OutChannel ch;
    TableText() { ch.attach(os); }
    TableText& rec(std::initializer_list<float> v) {
        write_table_record(ch, v);
        return *this;
    }
    TableText& count(int32_t n) {
        write_table_count(ch, n);
        return *this;
    }
    std::string str() {
        ch.flush();
        return os.str();
    }
};

// One weight of a table file: rows (h, KTAS of criterion 1, cost, fuel flow)
// and a distance optimum at hopt.
struct RowSpec {
    float h, ktas, cost, ff;
};

void add_weight(TableText& t, float w, const std::vector<RowSpec>& rows, float hopt, float lam, float eopt, float ffopt,
                float epr_time) {
    t.rec({w});
    for (const auto& r : rows) {
        t.rec({r.h, 200.0f, 300.0f, 250.0f, r.ktas, 0.7f, 1.6f, r.cost, 240.0f, r.ktas - 20.0f, 0.65f, 1.55f, 9000.0f,
               r.ff});
    }
    const RowSpec& last = rows.back();
    t.rec({kEndData, 200.0f, 300.0f, 250.0f, last.ktas, 0.7f, 1.6f, last.cost, 240.0f, last.ktas - 20.0f, 0.65f, 1.55f,
           9000.0f});
    t.rec({hopt, 0.8f, 270.0f, 460.0f, lam, 1.7f, eopt, ffopt});
    t.rec({hopt - 500.0f, 0.75f, 260.0f, 440.0f, 8800.0f, epr_time});
}

float energy(float h, float ktas) {
    const float v = ktas * 1.68781f;
    return h + v * v / 64.4f;
}

TEST(CruiseTableRecord, ExponentFieldsEightToALineWithContinuation) {
    std::ostringstream os;
    OutChannel ch;
    ch.attach(os);
    std::vector<float> v(14);
    for (int i = 0; i < 14; ++i) v[i] = 1000.0f * static_cast<float>(i + 1);
    v[0] = 35000.0f;
    v[1] = -1.0e6f;
    write_table_record(ch, v);
    write_table_count(ch, 7);
    ch.flush();
    const auto lines = Harness::split(os.str());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 8u * 15u);
    EXPECT_EQ(lines[1].size(), 6u * 15u);
    EXPECT_EQ(lines[0].substr(0, 15), "  0.3500000E+05");
    EXPECT_EQ(lines[0].substr(15, 15), " -0.1000000E+07");
    EXPECT_EQ(lines[1].substr(75, 15), "  0.1400000E+05");
    EXPECT_EQ(lines[2], "   7");
}

TEST(CruiseTableRecord, ShortRecordReadsItsMissingValuesAsZero) {
    Harness h;
    TableText t;
    std::vector<float> thirteen(13, 2.5f);
    thirteen[0] = kEndData;
    write_table_record(t.ch, thirteen);
    t.count(3);
    h.set_table(t.str());
    std::vector<float> v(14, 99.0f);
    read_table_record(h.s().units.table_in, v);
    EXPECT_EQ(v[0], kEndData);
    EXPECT_EQ(v[12], 2.5f);
    EXPECT_EQ(v[13], 0.0f);
    EXPECT_EQ(read_table_count(h.s().units.table_in), 3);
    EXPECT_THROW(read_table_count(h.s().units.table_in), ReadError);
}

TEST(CruiseTableRecord, ValuesSurviveToSevenSignificantDigits) {
    Harness h;
    TableText t;
    const std::vector<float> v = {3.1415927f, -12345.678f, 0.00123456789f, 98765432.0f, 1.0f, 0.0f};
    write_table_record(t.ch, v);
    h.set_table(t.str());
    std::vector<float> back(v.size());
    read_table_record(h.s().units.table_in, back);
    for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(back[i], v[i], 5.0e-7 * std::fabs(v[i])) << i;
}

class ReadCruiseTable : public ::testing::Test {
protected:
    // Two weights; the first weight's optimum lies between rows 3 and 4, the
    // second's below its discrete cost minimum (row 3, 30000 ft), so in
    // altitude order it goes before that row, not after it.
    std::string two_weights() {
        TableText t;
        t.rec({0.1f, 1000.0f, -2.0f, 90.0f});
        add_weight(t, 300000.0f,
                   {{10000, 300, 9.0f, 15000}, {20000, 380, 8.0f, 14000}, {30000, 450, 7.5f, 13000},
                    {35000, 460, 7.7f, 12500}},
                   31000.0f, 7.4f, 34000.0f, 12900.0f, 1.61f);
        add_weight(t, 280000.0f, {{10000, 300, 8.5f, 14000}, {20000, 380, 7.6f, 13000}, {30000, 450, 7.0f, 12000}},
                   25000.0f, 6.9f, 28000.0f, 12200.0f, 1.63f);
        t.rec({-1.0e6f}).count(2).rec({2.0e-8f, -7.0e-4f, 3.0e-8f, -9.5e-4f});
        t.rec({300000.0f, 34000.0f, 0.80f, 31000.0f, 1.70f, 7.4f, 460.0f, 12900.0f});
        t.rec({280000.0f, 28000.0f, 0.79f, 25000.0f, 1.72f, 6.9f, 455.0f, 12200.0f});
        return t.str();
    }
    Harness h;
};

TEST_F(ReadCruiseTable, RebuildsTablesSummaryAndSlopes) {
    h.set_table(two_weights());
    read_cruise_table(h.s(), 0);
    const State& s = h.s();
    EXPECT_FLOAT_EQ(s.cost.fuel_cost, 0.1f);
    EXPECT_FLOAT_EQ(s.cost.time_cost, 1000.0f);
    EXPECT_FLOAT_EQ(s.cost.temp_dev, -2.0f);
    EXPECT_FLOAT_EQ(s.windy.heading, 90.0f);
    EXPECT_EQ(s.windy.wind_speed, 0.0f);
    ASSERT_EQ(s.io.nwt, 2);
    EXPECT_FLOAT_EQ(s.vtrcru.wcru(1), 300000.0f);
    EXPECT_FLOAT_EQ(s.vtrcru.wcru(2), 280000.0f);

    // Weight 1: four rows plus the optimum at row 4, in altitude order.
    ASSERT_EQ(s.vtrcru.ncru(1), 5);
    EXPECT_FLOAT_EQ(s.vtrcru.hcru(1, 1), 10000.0f);
    EXPECT_FLOAT_EQ(s.vtrcru.hcru(2, 1), 20000.0f);
    EXPECT_FLOAT_EQ(s.vtrcru.hcru(3, 1), 30000.0f);
    EXPECT_FLOAT_EQ(s.vtrcru.hcru(4, 1), 31000.0f);
    EXPECT_FLOAT_EQ(s.vtrcru.hcru(5, 1), 35000.0f);
    EXPECT_FLOAT_EQ(s.vtrcru.lamcru(4, 1), 7.4f);
    EXPECT_FLOAT_EQ(s.vtrcru.ecru(4, 1), 34000.0f);
    EXPECT_FLOAT_EQ(s.vtrcru.ffcru(4, 1), 12900.0f);
    EXPECT_FLOAT_EQ(s.vtrcru.lamcru(5, 1), 7.7f);
    EXPECT_FLOAT_EQ(s.vtrcru.ffcru(5, 1), 12500.0f);
    EXPECT_NEAR(s.vtrcru.ecru(2, 1), energy(20000, 380), 0.01f);

    // Weight 2: the optimum at 25000 ft goes between 20000 and 30000.
    ASSERT_EQ(s.vtrcru.ncru(2), 4);
    EXPECT_FLOAT_EQ(s.vtrcru.hcru(3, 2), 25000.0f);
    EXPECT_FLOAT_EQ(s.vtrcru.hcru(4, 2), 30000.0f);
    EXPECT_FLOAT_EQ(s.vtrcru.lamcru(3, 2), 6.9f);

    EXPECT_NEAR(s.vtrcru.abcru(1, 1), 2.0e-8f, 1e-14f);
    EXPECT_NEAR(s.vtrcru.abcru(2, 1), -7.0e-4f, 1e-10f);
    EXPECT_NEAR(s.vtrcru.abcru(1, 2), 3.0e-8f, 1e-14f);
    EXPECT_NEAR(s.vtrcru.abcru(2, 2), -9.5e-4f, 1e-10f);
    EXPECT_FLOAT_EQ(s.io.cwt(2), 280000.0f);
    EXPECT_FLOAT_EQ(s.io.opte(2), 28000.0f);
    EXPECT_FLOAT_EQ(s.io.optm(2), 0.79f);
    EXPECT_FLOAT_EQ(s.io.opth(2), 25000.0f);
    EXPECT_FLOAT_EQ(s.io.epr(2), 1.72f);
    EXPECT_FLOAT_EQ(s.io.cstnm(2), 6.9f);
    EXPECT_FLOAT_EQ(s.io.ktas(2), 455.0f);
    EXPECT_FLOAT_EQ(s.io.fuelfl(2), 12200.0f);

    // Working values as the last records left them.
    EXPECT_FLOAT_EQ(s.cost.epr, 1.63f);
    EXPECT_FLOAT_EQ(s.io.fvalc(1), 7.0f);
    EXPECT_FLOAT_EQ(s.io.fvalc(2), 9000.0f);
    EXPECT_EQ(s.cost.cruise_fuel_flow, 0.0f);
    EXPECT_FLOAT_EQ(s.io.hopt(1), 25000.0f);
    EXPECT_FLOAT_EQ(s.io.hopt(2), 24500.0f);
    EXPECT_FLOAT_EQ(s.io.fbest(2), 8800.0f);

    const auto rep = h.report_lines();
    const std::vector<std::string> expect = {
        " No wind run",
        "",
        "FUEL COST($/#)   0.1000  TIME COST($/HR)= 1000.00  TEMP VAR (DEG K) =  -2.00",
        "",
        " D(LAMBDA)/DE = A E + B IN $/NM**2",
        " CRUISE WT        A              B",
        "",
        "   300000.  0.2000000E-07 -0.7000000E-03",
        "",
        "   280000.  0.3000000E-07 -0.9500000E-03",
    };
    EXPECT_EQ(rep, expect);

    const auto log = h.log_lines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), " reading from 8 in crutbl 1");
    int n390 = 0;
    for (const auto& l : log) n390 += l == " reading from 8 in crutbl 390";
    EXPECT_EQ(n390, 4 + 1 + 3 + 1);  // every altitude record and both end records
    EXPECT_EQ(log.back(), " reading from 8 in crutbl 197");
}

TEST_F(ReadCruiseTable, TraceListsTheTableAsItIsRead) {
    h.set_table(two_weights());
    read_cruise_table(h.s(), 1);
    const auto rep = h.report_lines();
    auto find = [&](const std::string& line) {
        for (size_t i = 0; i < rep.size(); ++i)
            if (rep[i] == line) return static_cast<int>(i);
        return -1;
    };
    const int wt = find("Aircraft cruise wt =    300000.  #S");
    ASSERT_GE(wt, 0);
    EXPECT_EQ(rep[wt + 2],
              "   ALT   MN DRAG  MAX         ****  MINIMUM COST/DISTANCE  ****       **** MINIMUM FUEL/TIME   ****");
    EXPECT_EQ(rep[wt + 4],
              "            KIAS  KIAS      KIAS  KTAS   MACH      EPR    $/NM      KIAS   KTAS   MACH     EPR     #/HR");
    // First altitude line: 10000 ft, KTAS 300, energy from the KTAS.
    EXPECT_EQ(rep[wt + 5].substr(0, 22), "  10000.   200.   300.");
    EXPECT_EQ(rep[wt + 5].size(), 1u + 3 * 7 + 2 + 7 + 7 + 7 + 2 + 8 + 7 + 2 + 7 + 7 + 7 + 2 + 8 + 7 + 10);
    EXPECT_GE(find(" OPT ALT=  31000. FT, OPT SPEED =  0.8000MACH,   270. KIAS,    460.KTAS, MIN (FDOT/V) ="
                   "  7.400 $/NM, CRUISE POWER SETG =  1.7000 EPR"),
              0);
    EXPECT_GE(find(" OPTIMUM CRUISE ENERGY =   34000.  FT"), 0);
    EXPECT_GE(find("OPT ALT=  30500. FT, OPT SPEED =  0.7500 MACH,   260. KIAS,    440.KTAS, MIN (FDOT) =   8800."
                   "#/HR, CRUISE POWER SETG = 1.6100 EPR"),
              0);
    EXPECT_GE(find("MINIMIZING FUEL/DISTANCE:"), 0);
    EXPECT_GE(find("MINIMIZING FUEL/TIME:"), 0);
}

TEST_F(ReadCruiseTable, OptimumOutsideItsTableGoesToTheNearEnd) {
    TableText t;
    t.rec({0.1f, 1000.0f, 0.0f, 0.0f});
    add_weight(t, 300000.0f, {{10000, 300, 9.0f, 15000}, {20000, 380, 8.0f, 14000}}, 5000.0f, 8.5f, 7000.0f,
               15500.0f, 1.6f);
    add_weight(t, 280000.0f, {{10000, 300, 9.0f, 15000}, {20000, 380, 8.0f, 14000}}, 21000.0f, 7.9f, 24000.0f,
               13900.0f, 1.6f);
    t.rec({-1.0e6f}).count(2).rec({0, 0, 0, 0});
    t.rec({300000.0f, 7000.0f, 0.5f, 5000.0f, 1.6f, 8.5f, 300.0f, 15500.0f});
    t.rec({280000.0f, 24000.0f, 0.8f, 21000.0f, 1.6f, 7.9f, 460.0f, 13900.0f});
    h.set_table(t.str());
    read_cruise_table(h.s(), 0);
    const State& s = h.s();
    ASSERT_EQ(s.vtrcru.ncru(1), 3);
    EXPECT_FLOAT_EQ(s.vtrcru.hcru(1, 1), 5000.0f);
    EXPECT_FLOAT_EQ(s.vtrcru.hcru(2, 1), 10000.0f);
    ASSERT_EQ(s.vtrcru.ncru(2), 3);
    EXPECT_FLOAT_EQ(s.vtrcru.hcru(3, 2), 21000.0f);
    EXPECT_FLOAT_EQ(s.vtrcru.lamcru(3, 2), 7.9f);
}

// An optimum at an altitude of its table: the bracketing walk from the middle
// takes the lower row of the bracket for an altitude in the lower half
// (the optimum row goes after it) and the upper row otherwise, the top
// altitude included (the optimum row goes before it). The optimum at the
// ceiling of the scan is the common case.
TEST_F(ReadCruiseTable, OptimumAtATableAltitudeFollowsTheBracketOfTheSearch) {
    struct {
        float hopt;
        int32_t row;  // row of the optimum among the five
    } cases[] = {{20000.0f, 3}, {30000.0f, 3}, {40000.0f, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hopt);
        TableText t;
        t.rec({0.1f, 1000.0f, 0.0f, 0.0f});
        add_weight(t, 300000.0f,
                   {{10000, 300, 9.0f, 15000}, {20000, 380, 8.0f, 14000}, {30000, 450, 7.5f, 13000},
                    {40000, 460, 7.7f, 12500}},
                   c.hopt, 7.2f, 45000.0f, 12000.0f, 1.6f);
        t.rec({-1.0e6f}).count(1).rec({0, 0});
        t.rec({300000.0f, 45000.0f, 0.8f, c.hopt, 1.6f, 7.2f, 460.0f, 12000.0f});
        Harness hc;
        hc.set_table(t.str());
        read_cruise_table(hc.s(), 0);
        const State& s = hc.s();
        ASSERT_EQ(s.vtrcru.ncru(1), 5);
        EXPECT_FLOAT_EQ(s.vtrcru.lamcru(c.row, 1), 7.2f);
        EXPECT_FLOAT_EQ(s.vtrcru.ecru(c.row, 1), 45000.0f);
        EXPECT_FLOAT_EQ(s.vtrcru.hcru(5, 1), 40000.0f);
        EXPECT_EQ(hc.report.str().find("OUTSIDE TABLE"), std::string::npos);
    }
}

// A file that disagrees with itself or claims more than the tables hold is
// a read error naming the record. Line numbers by hand: the header is line
// 1; a weight of r altitude rows takes 2r + 5 lines (weight 1, rows 2 each,
// end of altitudes 2, distance optimum 1, time optimum 1).
TEST_F(ReadCruiseTable, FileBeyondTheTablesOrDisagreeingIsAReadErrorNamingTheRecord) {
    struct Case {
        const char* name;
        std::string text;
        int32_t record;
        const char* message;
    };
    const std::vector<RowSpec> two_rows = {{10000, 300, 9.0f, 15000}, {20000, 380, 8.0f, 14000}};
    auto weights = [&](int n, int count) {
        TableText t;
        t.rec({0.1f, 1000.0f, 0.0f, 0.0f});
        for (int i = 0; i < n; ++i)
            add_weight(t, 300000.0f - 1000.0f * i, two_rows, 15000.0f, 8.5f, 17000.0f, 14500.0f, 1.6f);
        t.rec({-1.0e6f}).count(count);
        return t.str();
    };
    auto altitudes = [&](int rows) {
        TableText t;
        t.rec({0.1f, 1000.0f, 0.0f, 0.0f});
        std::vector<RowSpec> r;
        for (int j = 0; j < rows; ++j) r.push_back({500.0f * j, 300, 9.0f - 0.1f * j, 15000});
        add_weight(t, 300000.0f, r, 1250.0f, 8.0f, 3000.0f, 14000.0f, 1.6f);
        t.rec({-1.0e6f}).count(1).rec({0, 0});
        return t.str();
    };
    const Case cases[] = {
        // The 11th weight record: 1 + 10 * 9 + 1.
        {"eleven weights", weights(11, 11), 92, "more than 10 weights"},
        // Row 51: line 3 + 2 * 50.
        {"fifty-one altitudes", altitudes(51), 103, "weight 1 has more altitude rows than the 50"},
        // Fifty rows leave no room for the optimum row: the distance-optimum
        // record, line 2 + 2 * 50 + 2 + 1.
        {"fifty altitudes and the optimum", altitudes(50), 105, "the optimum row of weight 1 does not fit"},
        // The count follows the end of weights: 1 + 9 + 1 + 1.
        {"weight count beyond ten", weights(1, 12), 12, "the weight count 12 does not match the 1 weights"},
        {"weight count above the weights held", weights(1, 2), 12, "the weight count 2 does not match the 1"},
        {"weight count below the weights held", weights(2, 1), 21, "the weight count 1 does not match the 2"},
        {"no weights", weights(0, 0), 3, "the file holds no weights"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness hc;
        hc.set_table(c.text);
        try {
            read_cruise_table(hc.s(), 0);
            ADD_FAILURE() << "read without error";
        } catch (const ReadError& e) {
            EXPECT_EQ(e.file(), "table.dat");
            EXPECT_EQ(e.record(), c.record) << e.message();
            EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
        }
        EXPECT_EQ(hc.report.str().find("RUN STOPPED"), std::string::npos);
    }
}

TEST_F(ReadCruiseTable, FileEndingEarlyIsAReadError) {
    std::string full = two_weights();
    // Drop the last summary record: the file then ends inside the summary.
    const auto cut = full.rfind('\n', full.size() - 2);
    Harness hc;
    hc.set_table(full.substr(0, cut + 1));
    EXPECT_THROW(read_cruise_table(hc.s(), 0), ReadError);
}

// The writer ends every line, so a file that ends inside its last line is
// cut: whatever the cut leaves of the fields (a blank field would read as
// 0) is a read error naming the record, the columns of the cut field and
// what is left of it. The same file whole but without its last line end,
// and a short line that has its line end (the end-of-altitudes record), read
// as before.
TEST_F(ReadCruiseTable, FileCutInsideItsLastLineIsAReadError) {
    const std::string full = two_weights();
    const size_t last_start = full.rfind('\n', full.size() - 2) + 1;  // the last summary record
    const int32_t last_record = static_cast<int32_t>(std::count(full.begin(), full.end(), '\n'));
    struct Case {
        size_t keep;  // characters of the last line kept
        int32_t col_first, col_last;
        const char* found;
    } cases[] = {
        {1, 1, 15, " "},                      // cut to one blank: the weight would read as 0
        {20, 16, 30, "  0.2"},                // inside the second value
        {105 + 8, 106, 120, "  0.1220"},      // inside the last value, the fuel flow
        {105, 106, 120, ""},                  // at a field boundary, the last value missing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        Harness hc;
        hc.set_table(full.substr(0, last_start + c.keep));
        try {
            read_cruise_table(hc.s(), 0);
            ADD_FAILURE() << "a cut file was read";
        } catch (const ReadError& e) {
            EXPECT_EQ(e.record(), last_record);
            EXPECT_EQ(e.col_first(), c.col_first);
            EXPECT_EQ(e.col_last(), c.col_last);
            EXPECT_EQ(e.found(), c.found);
            EXPECT_NE(e.message().find("cut short"), std::string::npos) << e.message();
        }
    }
    Harness whole;
    whole.set_table(full.substr(0, full.size() - 1));
    read_cruise_table(whole.s(), 0);
    EXPECT_FLOAT_EQ(whole.s().io.fuelfl(2), 12200.0f);
}

}  // namespace
}  // namespace quorvel
