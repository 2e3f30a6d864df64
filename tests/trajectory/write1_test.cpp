#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_state.h"
#include "trajectory/write1.h"

namespace quorvel {
namespace {

// Fuel at 0.10 $/lb and time at 1800 $/hr: a segment costs 0.1 F + 0.5 t.
struct Write1 : ::testing::Test {
    testing::Harness h;
    State& st = h.s();
    void SetUp() override {
        st.cost.fuel_cost = 0.1f;
        st.cost.time_cost = 1800.0f;
    }
};

TEST_F(Write1, ZeroDistanceAndHourLongTime) {
    // 3725.9 s is 1 h 2 min 5 s, the fraction dropped; cost 10 + 1862.95.
    write1(st, 100.0f, 3725.9f, 0.0f, "CRUISE  ");
    const auto lines = h.report_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], " CRUISE    100.00      0.00     1: 2: 5   1872.95      0.00");
}

TEST_F(Write1, LabelIsCutAtItsLastLetter) {
    // Cost 35 + 105 = 140 over 35 NM; "DESCEND" pushes the fields two
    // columns further right than "CLIMB".
    write1(st, 350.0f, 210.0f, 35.0f, "CLIMB   ");
    write1(st, 350.0f, 210.0f, 35.0f, "DESCEND ");
    const auto lines = h.report_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], " CLIMB    350.00     35.00     0: 3:30    140.00      4.00");
    EXPECT_EQ(lines[3], " DESCEND    350.00     35.00     0: 3:30    140.00      4.00");
}

TEST_F(Write1, TooWideValuesFillTheirFields) {
    write1(st, 123456789.0f, 60.0f, 1.0f, "TOTAL   ");
    const auto lines = h.report_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 16), " TOTAL**********");
}

}  // namespace
}  // namespace quorvel
