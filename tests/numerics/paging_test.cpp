/*
 * Checks three small helpers: a page call that must leave the report and log empty, a split of
 * seconds into hours, minutes and seconds, and a search for where a falling sequence ends. The
 * last two run through tables of ordinary and edge inputs.
 */
#include "numerics/paging.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

#include "tests/support/test_state.h"

namespace quorvel::extra {
namespace {

TEST(Page, WritesNothing) {
    testing::Harness h;
    page();
    EXPECT_TRUE(h.report.str().empty());
    EXPECT_TRUE(h.log.str().empty());
}

// Each part carries the sign of the input: -3725.9 truncates to -3725, which is -1 h, -2 min, -5
// s.
TEST(Iclock, SplitsTruncatedSeconds) {
    struct Case {
        float t;
        int32_t ih, im, is;
    };
    const std::vector<Case> cases = {
        {3725.9f, 1, 2, 5},  // the fraction is dropped, not rounded
        {59.99f, 0, 0, 59},
        {60.0f, 0, 1, 0},
        {0.0f, 0, 0, 0},
        {-61.0f, 0, -1, -1},
        {-3725.9f, -1, -2, -5},
        {90061.0f, 25, 1, 1},  // hours are unbounded
    };
    for (const auto& c : cases) {
        // Starting from 99 shows that zero results are really written.
        int32_t ih = 99, im = 99, is = 99;
        iclock(c.t, ih, im, is);
        EXPECT_EQ(ih, c.ih) << c.t;
        EXPECT_EQ(im, c.im) << c.t;
        EXPECT_EQ(is, c.is) << c.t;
    }
    int32_t ih = 0, im = 0, is = 0;
    iclock(std::numeric_limits<float>::quiet_NaN(), ih, im, is);
    EXPECT_EQ(ih + im + is, 0);
}

// The result is a 1-based position: 5, 4, 3, 3 stops at the third entry, and n of zero or less
// gives 0.
TEST(Jtrunc, EndOfTheLeadingFallingRun) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> a;
        int32_t n, expected;
    };
    const std::vector<Case> cases = {
        {{5, 4, 3, 3, 2}, 5, 3},  // equal neighbours end the run
        {{5, 4, 3, 2, 1}, 5, 5},  // falls all the way
        {{1, 2, 3, 4}, 4, 1},
        {{1, 2, 3}, 0, 0},
        {{1, 2, 3}, 1, 1},
        {{}, 0, 0},
        {{9, 8, 7, 0, 0}, 3, 3},  // entries after n are not looked at
        {{9, 8, 7, 10, 0}, 3, 3},
        {{5, kNaN, 3, 4}, 4, 3},  // a comparison with NaN counts as falling
        {{1, 2}, -4, 0},
    };
    for (const auto& c : cases) {
        const View1<const float> v{c.a.data(), static_cast<int32_t>(c.a.size())};
        EXPECT_EQ(jtrunc(v, c.n), c.expected) << c.n;
    }
    const std::vector<float> a = {3, 2, 1};
    // Here n = 4 exceeds the view's three elements, and the run falls throughout, so the scan
    // reaches the end and must throw.
    EXPECT_THROW(jtrunc(View1<const float>{a.data(), 3}, 4), std::out_of_range);
}

}  // namespace
}  // namespace quorvel::extra
