// Engine data reader: section sizes and contents of the example file, trace
// and report lines, echo layouts, field conventions and read errors.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/engine_data.h"
#include "io/reader.h"
#include "tests/support/test_state.h"

namespace quorvel {
namespace {

using testing::Harness;

std::string example_text() { return testing::read_file(testing::source_path("examples/engine.dat")); }

std::vector<std::string> example_lines() { return Harness::split(example_text()); }

std::string join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// Line numbers (0-based) of the example file: section 1 titles 0-1, values 2;
// section 2 rows 3-12; section 3 title 13, values 14; section 4 rows 15-24; ...
constexpr size_t kFirstIdleRow = 3;
constexpr size_t kRecords = 2 + 1 + 10 + 1 + 1 + 10 + 2 + 1 + 13 + 1 + 1 + 14 + 2 + 1 + 21 + 9 * 31;

TEST(Cpmep1, ReadsEverySectionOfTheExampleFile) {
    const auto lines = example_lines();
    ASSERT_EQ(lines.size(), kRecords);
    Harness h;
    h.set_engine(example_text());
    engine::cpmep1(h.s(), 0);
    State& st = h.s();
    EXPECT_EQ(st.units.engine.records_read(), static_cast<int32_t>(kRecords));
    EXPECT_TRUE(st.units.engine.at_end());

    const auto& b = st.boeing;
    // Grids of the file (its header lines and row values).
    EXPECT_FLOAT_EQ(b.mach(1), 0.0f);
    EXPECT_FLOAT_EQ(b.mach(10), 0.9f);
    EXPECT_FLOAT_EQ(b.alt_idle_thr(1), -2000.0f);
    EXPECT_FLOAT_EQ(b.alt_idle_thr(10), 50000.0f);
    EXPECT_FLOAT_EQ(b.alt_idle_ff(10), 50000.0f);
    EXPECT_FLOAT_EQ(b.eprlim_alt(5), 50000.0f);
    EXPECT_FLOAT_EQ(b.eprlim_alt(6), 0.0f);  // columns 6 and 7 are not in the file
    EXPECT_FLOAT_EQ(b.eprlim_tt(1), -80.0f);
    EXPECT_FLOAT_EQ(b.eprlim_tt(13), 100.0f);
    EXPECT_FLOAT_EQ(b.epr(1), 1.0f);
    EXPECT_FLOAT_EQ(b.epr(14), 2.3f);
    EXPECT_FLOAT_EQ(b.mach_fn(10), 0.9f);
    EXPECT_FLOAT_EQ(b.dcl_x(21), 1.0f);  // 100000 with 5 implied decimals
    EXPECT_FLOAT_EQ(b.tsfc_alt(1), -2000.0f);
    EXPECT_FLOAT_EQ(b.tsfc_alt(9), 50000.0f);
    EXPECT_FLOAT_EQ(b.tsfc_mach(1, 7), 0.4f);
    EXPECT_FLOAT_EQ(b.tsfc_thr(1, 9), 1500.0f);
    // The last value of the file is the last TSFC of page 9.
    const std::string& last = lines.back();
    EXPECT_FLOAT_EQ(b.tsfc(30, 8, 9), std::stof(last.substr(last.size() - 7)));
    // First idle row: altitude and the value of its last field.
    const std::string& idle1 = lines[kFirstIdleRow];
    EXPECT_FLOAT_EQ(b.idle_thr(1, 10), std::stof(idle1.substr(70, 7)));
}

TEST(Cpmep1, SilentReadWritesOnlyTheTraceLines) {
    Harness h;
    h.set_engine(example_text());
    engine::cpmep1(h.s(), 0);
    const auto report = h.report_lines();
    ASSERT_EQ(report.size(), 10u);
    for (const auto& l : report) EXPECT_EQ(l, " entering eprio");

    const auto log = h.log_lines();
    ASSERT_EQ(log.size(), 21u);
    EXPECT_EQ(log[0], " Entering cpmep1, iprint= 0");
    // Per section: "icol irow" and "iprint ihead ititle".
    const std::vector<std::pair<std::string, std::string>> sections = {
        {"10 1", "0 1 1"}, {"10 10", "0 0 0"}, {"10 1", "0 1 0"},  {"10 10", "0 0 0"}, {"5 1", "0 1 1"},
        {"5 13", "0 0 0"}, {"10 1", "0 1 0"},  {"10 14", "0 0 0"}, {"10 1", "0 1 1"},  {"10 21", "0 0 0"}};
    for (size_t s = 0; s < sections.size(); ++s) {
        EXPECT_EQ(log[1 + 2 * s], " entering eprio, icol, irow = " + sections[s].first) << "section " << s + 1;
        EXPECT_EQ(log[2 + 2 * s], " in eprio, print codes= " + sections[s].second) << "section " << s + 1;
    }
}

TEST(Cpmep1, EchoesEverySectionInItsLayout) {
    const auto lines = example_lines();
    Harness h;
    h.set_engine(example_text());
    engine::cpmep1(h.s(), 1);
    const auto r = h.report_lines();
    // Sections 1-10: 10 "entering eprio" lines, 8 titles, 5 header echoes and
    // 68 body rows; then 9 pages of 6 heading lines and 30 rows.
    ASSERT_EQ(r.size(), 10u + 8u + 5u + 68u + 9u * 36u);

    EXPECT_EQ(r[0], " entering eprio");
    EXPECT_EQ(r[1], " " + lines[0]);
    EXPECT_EQ(r[1].size(), 81u);
    EXPECT_EQ(r[2], " " + lines[1] + std::string(80 - lines[1].size(), ' '));
    EXPECT_EQ(r[3],
              " ALT/MACHNO         0.000     0.100     0.200     0.300     0.400     0.500     0.600     0.700"
              "     0.800     0.900");
    // Section 2, first row: altitude F11.0, 5 blanks, values F10.0.
    EXPECT_EQ(r[5].substr(0, 26), "     -2000." + std::string(5, ' ') + "      946.");
    // Section 5 header: 11 blanks and 5 altitudes F10.0.
    const size_t s5 = 4 + 11 + 3 + 11;
    EXPECT_EQ(r[s5], " entering eprio");
    EXPECT_EQ(r[s5 + 3], std::string(11, ' ') + "    -2000.    10000.    20000.    35000.    50000.");
    // Section 6, first row: six values F10.3.
    EXPECT_EQ(r[s5 + 5], "   -80.000     2.160     2.180     2.200     2.220     2.220");
    // Section 7 header: text, F7.3 and 9 F10.3.
    const size_t s7 = s5 + 4 + 14;
    EXPECT_EQ(r[s7 + 2].substr(0, 35), " EPR/ FN/DELTA(AM)  0.000     0.100");
    // Section 8, last row: EPR F11.2, 5 blanks, thrusts F10.0.
    EXPECT_EQ(r[s7 + 3 + 14].substr(0, 16), "       2.30     ");
    // Section 9 header: text, F6.3 and 9 F10.3.
    const size_t s9 = s7 + 3 + 15;
    EXPECT_EQ(r[s9 + 3].substr(0, 32), " DELTA CL/MACHNO 0.000     0.100");
    // Section 10, first row: eleven values F10.5.
    EXPECT_EQ(r[s9 + 5].substr(0, 20), "   0.00000   0.00000");

    // First TSFC page.
    const size_t t = s9 + 4 + 22;
    EXPECT_EQ(r[t], "1CHART NO. 27273A");
    EXPECT_EQ(r[t + 1], "");
    EXPECT_EQ(r[t + 2], " WEIGHTED AVERAGE TSFC TABLE");
    EXPECT_EQ(r[t + 3], " PAGE 1     ALT =  -2000.");
    EXPECT_EQ(r[t + 4], "");
    EXPECT_EQ(r[t + 5],
              " THRUST/MACHNO  0.00000    0.2000    0.4000    0.6000    0.7500    0.9000    0.9000    0.9000");
    EXPECT_EQ(r[t + 6].substr(0, 11), "  1500.    ");
    EXPECT_EQ(r[t + 6].size(), 11u + 80u);
    EXPECT_EQ(r.back().size(), 11u + 80u);
    EXPECT_EQ(r[t + 36 + 3], " PAGE 2     ALT =   5000.");
}

TEST(Cpmep1, FieldConventionsAndTitleLength) {
    struct Case {
        std::string field;
        float expected;
    };
    const std::vector<Case> cases = {{"   105", 1.05f}, {"  105.", 105.0f}, {" 1 0 5", 1.05f}, {"       ", 0.0f}};
    for (const Case& c : cases) {
        auto lines = example_lines();
        std::string& row = lines[kFirstIdleRow];
        row.replace(7, 7, std::string(7 - c.field.size(), ' ') + c.field);
        Harness h;
        h.set_engine(join(lines));
        engine::cpmep1(h.s(), 0);
        EXPECT_FLOAT_EQ(h.s().boeing.idle_thr(1, 1), c.expected) << "field '" << c.field << "'";
    }

    auto lines = example_lines();
    const std::string long_title = std::string(80, 'T') + "CUT-OFF";
    lines[0] = long_title;
    lines[13] = "SHORT";
    Harness h;
    h.set_engine(join(lines));
    engine::cpmep1(h.s(), 1);
    const auto r = h.report_lines();
    EXPECT_EQ(r[1], " " + std::string(80, 'T'));
    // Section 3's single title follows section 2's "entering eprio" and rows.
    EXPECT_EQ(r[4 + 11 + 1], " SHORT" + std::string(75, ' '));
}

TEST(Cpmep1, TruncatedOrUnreadableFileIsAReadError) {
    auto lines = example_lines();
    lines.resize(200);
    {
        Harness h;
        h.set_engine(join(lines));
        try {
            engine::cpmep1(h.s(), 0);
            FAIL() << "no read error";
        } catch (const ReadError& e) {
            EXPECT_EQ(e.record(), 201);
            EXPECT_EQ(e.file(), "engine.dat");
        }
    }
    lines = example_lines();
    lines[kFirstIdleRow + 1].replace(14, 7, "  1x.5 ");
    {
        Harness h;
        h.set_engine(join(lines));
        try {
            engine::cpmep1(h.s(), 0);
            FAIL() << "no read error";
        } catch (const ReadError& e) {
            EXPECT_EQ(e.record(), static_cast<int32_t>(kFirstIdleRow + 2));
            EXPECT_EQ(e.col_first(), 15);
            EXPECT_EQ(e.col_last(), 21);
        }
    }
}

}  // namespace
}  // namespace quorvel
