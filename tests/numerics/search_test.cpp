/*
 * Exercises searches that bracket an argument in an ascending or descending table, the two-way
 * lookups over a grid, and small helpers for straight lines and polynomials. A test typically
 * keeps its tables in vectors, lends them out as views, and passes the report unit of a Harness,
 * so that both the returned numbers and the printed lines can be compared. Indices are 1-based,
 * and a search hands back the bracket, the fraction and the error flag through reference
 * arguments. A failed search adds two lines to the report, a blank one and the message, and the
 * line counts below rest on that. Some comparisons are exact because the bits of the result, not
 * just its size, are being held.
 */
#include "numerics/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_state.h"

namespace quorvel::extra {
namespace {

using testing::Harness;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Fixed head of the message, compared character by character with the printed line. It names
// SERCH1 even when serchd did the search, so both functions share this one constant.
const std::string kOutside = "INPUT TO SERCH1 OUTSIDE TABLE (L,NX,X,TX(L),TX(NX)=";

// The view borrows the vector's storage and must not outlive it. Its length is the vector's full
// size, while the count in use is passed separately, which lets tests make the two differ.
View1<const float> view(const std::vector<float>& v) { return {v.data(), static_cast<int32_t>(v.size())}; }

// The expected l is 1-based and frac is the share of the way from entry l to entry l+1: 12.5 in
// {10, 20} gives l = 1 and frac = (12.5 - 10) / (20 - 10) = 0.25.
struct SearchCase {
    std::vector<float> table;
    float x;
    int32_t l;
    float frac;
};

// An entry in the interior belongs to two brackets, so the choice between them is part of the
// contract. In five entries nx/2 is 2: x = 3 sits on entry 3 and comes back as the end of bracket
// 2, while x = 2 comes back as the start of bracket 2. Either choice describes the same point, but
// callers see different l and frac.
TEST(Serch1, BracketsAndTieBreaks) {
    const std::vector<SearchCase> cases = {
        {{1, 2, 3, 4}, 2.5f, 2, 0.5f},
        {{1, 2, 3, 4}, 1.0f, 1, 0.0f},   // first entry is inside
        {{1, 2, 3, 4}, 4.0f, 3, 1.0f},   // last entry is inside
        {{1, 2, 3, 4}, 1.5f, 1, 0.5f},   // walk down from the middle
        {{1, 2, 3, 4}, 3.5f, 3, 0.5f},   // walk up from the middle
        {{1, 2, 3, 4, 5}, 3.0f, 2, 1.0f},  // interior tie above nx/2: l = k-1, frac 1
        {{1, 2, 3, 4, 5}, 2.0f, 2, 0.0f},  // interior tie at nx/2: l = k, frac 0
        {{1, 2, 3, 4, 5}, 4.0f, 3, 1.0f},
        {{10, 20}, 12.5f, 1, 0.25f},
    };
    for (const auto& c : cases) {
        Harness h;
        // Start values that no successful search returns, so an output left unwritten shows up as
        // a failure.
        float frac = -1.0f;
        int32_t l = -1, ierr = -1;
        serch1(h.s().units.report, view(c.table), c.x, static_cast<int32_t>(c.table.size()), frac, l, ierr);
        EXPECT_EQ(ierr, 0) << c.x;
        EXPECT_EQ(l, c.l) << c.x;
        EXPECT_FLOAT_EQ(frac, c.frac) << c.x;
        EXPECT_TRUE(h.report_lines().empty());
    }
}

TEST(Serch1, ReadsOnlyTheEntriesInUse) {
    Harness h;
    // The two entries past the count would spoil both the order and the upper bound: taking -200
    // as the last entry would put 3.5 outside the table.
    const std::vector<float> t = {1, 2, 3, 4, -100, -200};
    float frac = 0;
    int32_t l = 0, ierr = 0;
    serch1(h.s().units.report, view(t), 3.5f, 4, frac, l, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(l, 3);
    EXPECT_FLOAT_EQ(frac, 0.5f);
}

TEST(Serch1, OutsideTablePrintsMessageAndKeepsFraction) {
    Harness h;
    const std::vector<float> t = {1, 2, 3, 4};
    // An arbitrary value that must survive the call, since a failed search in a table of two or
    // more entries leaves frac untouched. It is compared exactly for that reason.
    float frac = 7.5f;
    int32_t l = 0, ierr = 0;
    serch1(h.s().units.report, view(t), 0.999f, 4, frac, l, ierr);
    EXPECT_EQ(ierr, 1);
    // On failure l is nx/2, here 4/2 = 2, and not the bracket nearest to x.
    EXPECT_EQ(l, 2);
    EXPECT_EQ(frac, 7.5f);
    const auto lines = h.report_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "");
    // l and nx in I4, four blanks, then x, tx(1), tx(nx) in F15.7.
    EXPECT_EQ(lines[1], kOutside + "   2   4    " + "      0.9990000" + "      1.0000000" + "      4.0000000");

    // The report keeps growing within one Harness, so this second failure brings it to four lines
    // and its message is at index 3.
    serch1(h.s().units.report, view(t), 5.0f, 4, frac, l, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(l, 2);
    EXPECT_EQ(frac, 7.5f);
    ASSERT_EQ(h.report_lines().size(), 4u);
    EXPECT_EQ(h.report_lines()[3], kOutside + "   2   4    " + "      5.0000000" + "      1.0000000" + "      4.0000000");
}

TEST(Serch1, SuccessResetsErrorFlag) {
    Harness h;
    const std::vector<float> t = {1, 2, 3};
    float frac = 0;
    // The flag goes in already set, as if left over from an earlier failed call; a search that
    // wrote it only on failure would leave the 1 standing.
    int32_t l = 0, ierr = 1;
    serch1(h.s().units.report, view(t), 2.0f, 3, frac, l, ierr);
    EXPECT_EQ(ierr, 0);
}

// Comparisons with NaN are false, so a test written as "below the first or above the last" would
// let NaN through. The search has to accept only what is proved to be inside.
TEST(Serch1, NaNArgumentFailsTheRangeTest) {
    Harness h;
    const std::vector<float> t = {1, 2, 3, 4, 5, 6};
    float frac = 0.25f;
    int32_t l = 0, ierr = 0;
    serch1(h.s().units.report, view(t), kNaN, 6, frac, l, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(l, 3);
    EXPECT_EQ(frac, 0.25f);
    const auto lines = h.report_lines();
    ASSERT_EQ(lines.size(), 2u);
    // Finding the text at position 0 is a starts-with test. The rest of the line holds a printed
    // NaN, whose form is not held here.
    EXPECT_EQ(lines[1].rfind(kOutside + "   3   6    ", 0), 0u);
}

TEST(Serch1, NaNEndEntryFailsTheRangeTest) {
    Harness h;
    // The argument 2.5 lies between two good entries, yet the search must fail, because the lower
    // bound it is compared with is NaN.
    const std::vector<float> t = {kNaN, 2, 3, 4};
    float frac = 0;
    int32_t l = 0, ierr = 0;
    serch1(h.s().units.report, view(t), 2.5f, 4, frac, l, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(h.report_lines().size(), 2u);
}

// No bracket exists with fewer than two entries, so the search fails even when x equals the sole
// entry. Here l is raised to 1, where nx/2 would give 0 or less, and frac is set to 0 instead of
// being kept.
TEST(Serch1, FewerThanTwoEntries) {
    {
        Harness h;
        const std::vector<float> t = {3};
        float frac = 9;
        int32_t l = 0, ierr = 0;
        serch1(h.s().units.report, view(t), 3.0f, 1, frac, l, ierr);
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(l, 1);
        EXPECT_EQ(frac, 0.0f);
        const auto lines = h.report_lines();
        ASSERT_EQ(lines.size(), 2u);
        // With one entry the first and the last are the same, so 3 is printed as x and as both
        // bounds.
        EXPECT_EQ(lines[1], kOutside + "   1   1    " + "      3.0000000" + "      3.0000000" + "      3.0000000");
    }
    {
        Harness h;
        float frac = 9;
        int32_t l = 0, ierr = 0;
        serch1(h.s().units.report, View1<const float>{}, 3.0f, 0, frac, l, ierr);
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(l, 1);
        EXPECT_EQ(frac, 0.0f);
        EXPECT_EQ(h.report_lines().size(), 2u);
    }
    {
        Harness h;
        float frac = 9;
        int32_t l = 0, ierr = 0;
        // A negative count is treated like an empty table: an error flag and a message, not an
        // exception.
        serchd(h.s().units.report, View1<const float>{}, 3.0f, -2, frac, l, ierr);
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(l, 1);
        EXPECT_EQ(h.report_lines().size(), 2u);
    }
}

// The argument 2 is well inside the table, so the throw can only come from the count of 4 against
// a view of 3. Unlike an argument out of range, this is not reported through ierr.
TEST(Serch1, CountBeyondTheTableIsAProgramFault) {
    Harness h;
    const std::vector<float> t = {1, 2, 3};
    float frac = 0;
    int32_t l = 0, ierr = 0;
    EXPECT_THROW(serch1(h.s().units.report, view(t), 2.0f, 4, frac, l, ierr), std::out_of_range);
    EXPECT_THROW(serchd(h.s().units.report, view(t), 2.0f, 4, frac, l, ierr), std::out_of_range);
}

// The fraction still runs from entry l to entry l+1, now downwards: 1.25 lies between entry 4 (2)
// and entry 5 (1), so frac = (2 - 1.25) / (2 - 1) = 0.75. The tie rule is the same as in serch1: x
// = 3 on entry 3 gives l = 2 and frac 1.
TEST(Serchd, BracketsInADescendingTable) {
    const std::vector<float> t = {5, 4, 3, 2, 1};
    const std::vector<SearchCase> cases = {
        {t, 4.5f, 1, 0.5f}, {t, 5.0f, 1, 0.0f}, {t, 1.0f, 4, 1.0f},
        {t, 2.5f, 3, 0.5f}, {t, 3.0f, 2, 1.0f}, {t, 1.25f, 4, 0.75f},
    };
    for (const auto& c : cases) {
        Harness h;
        float frac = -1.0f;
        int32_t l = -1, ierr = -1;
        serchd(h.s().units.report, view(c.table), c.x, 5, frac, l, ierr);
        EXPECT_EQ(ierr, 0) << c.x;
        EXPECT_EQ(l, c.l) << c.x;
        EXPECT_FLOAT_EQ(frac, c.frac) << c.x;
        EXPECT_TRUE(h.report_lines().empty());
    }
}

TEST(Serchd, OutsideTablePrintsTheSameMessage) {
    for (float x : {0.5f, 5.5f, kNaN}) {
        Harness h;
        const std::vector<float> t = {5, 4, 3, 2, 1};
        float frac = 3.25f;
        int32_t l = 0, ierr = 0;
        serchd(h.s().units.report, view(t), x, 5, frac, l, ierr);
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(l, 2);
        EXPECT_EQ(frac, 3.25f);
        const auto lines = h.report_lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1].rfind(kOutside + "   2   5    ", 0), 0u);
    }
    Harness h;
    const std::vector<float> t = {5, 4, 3, 2, 1};
    float frac = 0;
    int32_t l = 0, ierr = 0;
    serchd(h.s().units.report, view(t), 0.5f, 5, frac, l, ierr);
    // The bounds are printed in table order, first entry then last, so in a descending table the
    // larger one comes first.
    EXPECT_EQ(h.report_lines()[1], kOutside + "   2   5    " + "      0.5000000" + "      5.0000000" + "      1.0000000");
}

// Grid of z(x, y) = x + y/10 + x y/1000, which bilinear interpolation and
// linear extrapolation in x reproduce exactly.
struct Grid {
    std::vector<float> tx = {0, 10, 20};
    std::vector<float> ty = {100, 200, 400};
    std::vector<float> tz;
    Grid() {
        // x runs fastest, which is the layout the 3 by 3 view expects: z(10, 400) = 10 + 40 + 4 =
        // 54 is tz(2, 3), at offset 1 + 3 * 2 = 7. Swapping the loops would transpose the grid.
        for (float y : ty)
            for (float x : tx) tz.push_back(z(x, y));
    }
    static float z(float x, float y) { return x + y / 10 + x * y / 1000; }
    // Looks up the grid through value2, with iextrp 1 to extend the first argument past its table
    // and 0 to hold it at the edge.
    float at(State& st, float x, float y, int32_t iextrp) const {
        return value2(st.units.report, view(tx), 3, x, view(ty), 3, y, View2<const float>{tz.data(), 3, 3}, iextrp);
    }
};

// At x = 25, y = 150 the grid gives 26.5 at x = 10 and 38 at x = 20, a slope of 1.15, so the
// continuation is 38 + 5 * 1.15 = 43.75, equal to z(25, 150). The second argument is never
// continued: y = 500 gives the value at y = 400.
TEST(Value2, ExtrapolatesTheFirstArgumentAndClampsTheSecond) {
    struct Case {
        float x, y, expected;
    };
    const std::vector<Case> cases = {
        {5, 150, Grid::z(5, 150)},      // inside: bilinear
        {20, 400, Grid::z(20, 400)},    // the far corner
        {25, 150, Grid::z(25, 150)},    // x above: continuation of the last two grid points
        {-5, 300, Grid::z(-5, 300)},    // x below: continuation of the first two
        {5, 50, Grid::z(5, 100)},       // y below: same as y = ty(1)
        {-5, 50, Grid::z(-5, 100)},
        {15, 400, Grid::z(15, 400)},    // y at its end: single-line path
        {25, 500, Grid::z(25, 400)},    // both out
        {-10, 500, Grid::z(-10, 400)},  // both out: grid line ny from its first two points
        {-10, 100, Grid::z(-10, 100)},
    };
    const Grid g;
    for (const auto& c : cases) {
        Harness h;
        EXPECT_FLOAT_EQ(g.at(h.s(), c.x, c.y, 1), c.expected) << c.x << " " << c.y;
        // With extrapolation on, being outside either table is an expected case and must print
        // nothing.
        EXPECT_TRUE(h.report_lines().empty()) << c.x << " " << c.y;
    }
    Harness h;
    EXPECT_EQ(g.at(h.s(), 5, 50, 1), g.at(h.s(), 5, 100, 1));
}

TEST(Value2, WithoutExtrapolationClampsToTheTableEdgeAfterTheMessage) {
    const Grid g;
    {
        Harness h;
        EXPECT_FLOAT_EQ(g.at(h.s(), 5, 150, 0), Grid::z(5, 150));
        EXPECT_TRUE(h.report_lines().empty());
    }
    {
        Harness h;
        // x = 25 is held at 20, so the result is z(20, 150) = 20 + 15 + 3 = 38, while y is still
        // interpolated as usual.
        EXPECT_FLOAT_EQ(g.at(h.s(), 25, 150, 0), Grid::z(20, 150));
        const auto lines = h.report_lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], kOutside + "   1   3    " + "     25.0000000" + "      0.0000000" + "     20.0000000");
    }
    {
        // Both out: the second argument is searched first; the corner value is used.
        Harness h;
        EXPECT_EQ(g.at(h.s(), -5, 500, 0), Grid::z(0, 400));
        const auto lines = h.report_lines();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[1], kOutside + "   1   3    " + "    500.0000000" + "    100.0000000" + "    400.0000000");
        EXPECT_EQ(lines[3], kOutside + "   1   3    " + "     -5.0000000" + "      0.0000000" + "     20.0000000");
    }
    {
        Harness h;
        EXPECT_EQ(g.at(h.s(), 20, 50, 0), Grid::z(20, 100));
        EXPECT_EQ(h.report_lines().size(), 2u);
    }
}

// NaN has no nearest edge, so it must not be clamped to a plausible number, and it is reported
// even with extrapolation on. The pair with x = 25 makes sure that continuing x past its table
// does not hide a NaN in y.
TEST(Value2, NaNArgumentGivesMessageAndNaN) {
    const Grid g;
    for (int32_t iextrp : {0, 1}) {
        for (auto xy : {std::pair{kNaN, 150.0f}, std::pair{5.0f, kNaN}, std::pair{25.0f, kNaN}}) {
            Harness h;
            EXPECT_TRUE(std::isnan(g.at(h.s(), xy.first, xy.second, iextrp)));
            // Two lines are what one failed search prints; with iextrp 0 both arguments of the
            // last pair are outside, so more may follow.
            EXPECT_GE(h.report_lines().size(), 2u);
        }
    }
}

// Beyond the first table the line through its two end grid points is
// evaluated from the inner one: y2 - (x2 - x)(y2 - y1)/(x2 - x1) below the
// table, y1 + (x - x1)(y2 - y1)/(x2 - x1) above it. The arithmetic is fixed,
// so the value is compared bit for bit, on a grid where evaluating from the
// other point rounds differently.
TEST(Value2, ExtrapolatesFromTheInnerGridPointBitForBit) {
    const std::vector<float> tx = {0.1f, 0.7f, 1.3f};
    const std::vector<float> ty = {100.0f, 200.0f};
    const std::vector<float> tz = {3.3f, 5.9f, 7.1f, 4.7f, 6.3f, 9.9f};  // tz(i, j) at i + 3 (j - 1)
    const View2<const float> z{tz.data(), 3, 2};
    // The product is formed before the division. Dividing first is the same in algebra but can
    // round differently, which the exact comparison below would notice.
    const auto from_second = [](float x1, float x2, float x, float y1, float y2) {
        const float run = (x2 - x) * (y2 - y1);
        return y2 - run / (x2 - x1);
    };
    const auto from_first = [](float x1, float x2, float x, float y1, float y2) {
        const float run = (x - x1) * (y2 - y1);
        return y1 + run / (x2 - x1);
    };
    const float below = -1.0f, above = 1.7f;
    // Guards the test itself: if both forms gave the same bits on these numbers, the comparisons
    // below could not tell which one value2 uses.
    ASSERT_NE(from_second(0.1f, 0.7f, below, 3.3f, 5.9f), from_first(0.1f, 0.7f, below, 3.3f, 5.9f));
    ASSERT_NE(from_second(0.7f, 1.3f, above, 5.9f, 7.1f), from_first(0.7f, 1.3f, above, 5.9f, 7.1f));
    struct Case {
        float x, y, expected;
    };
    const float fy = (150.0f - 100.0f) / (200.0f - 100.0f);
    // Extrapolation in x is done along each grid line first, then the two results are interpolated
    // in y. For x = -1 the lines give about -1.467 and 1.767, and with fy = 0.5 the value between
    // them is about 0.15.
    const float low1 = from_second(0.1f, 0.7f, below, 3.3f, 5.9f), low2 = from_second(0.1f, 0.7f, below, 4.7f, 6.3f);
    const float high1 = from_first(0.7f, 1.3f, above, 5.9f, 7.1f), high2 = from_first(0.7f, 1.3f, above, 6.3f, 9.9f);
    const Case cases[] = {
        {below, 100.0f, low1},                         // on the first grid line
        {below, 250.0f, low2},                         // beyond the second table: its last grid line
        {below, 150.0f, (low2 - low1) * fy + low1},    // between the grid lines
        {above, 50.0f, high1},
        {above, 200.0f, high2},
        {above, 150.0f, (high2 - high1) * fy + high1},
    };
    for (const Case& c : cases) {
        Harness h;
        EXPECT_EQ(value2(h.s().units.report, view(tx), 3, c.x, view(ty), 2, c.y, z, 1), c.expected) << c.x << " " << c.y;
    }
}

// One entry leaves no second point to draw a line through, so x has no effect: the column {1, 3}
// is interpolated at y = 5, halfway, giving 2. The message is printed with extrapolation on as
// well.
TEST(Value2, OneEntryFirstTableUsesItsOnlyColumn) {
    const std::vector<float> tx = {7};
    const std::vector<float> ty = {0, 10};
    const std::vector<float> tz = {1, 3};
    for (int32_t iextrp : {0, 1}) {
        Harness h;
        EXPECT_FLOAT_EQ(value2(h.s().units.report, view(tx), 1, 9, view(ty), 2, 5, View2<const float>{tz.data(), 1, 2}, iextrp),
                        2.0f);
        EXPECT_EQ(h.report_lines().size(), 2u);
    }
}

TEST(Searches, StayInsideTheTableForAnyInput) {
    // Unordered tables, NaN entries and NaN or infinite arguments: the walk
    // ends, a found bracket lies in 1..nx-1, and the lookup never leaves tz.
    std::mt19937 rng(12345);
    // The generator's sequence is fixed by the standard, but the mapping done by this distribution
    // is not, so the drawn tables may differ between standard libraries.
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    const float specials[] = {kNaN, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (int trial = 0; trial < 3000; ++trial) {
        // The two sizes step through all 35 pairs of nx in 1..7 and ny in 1..5, then repeat, so
        // one-entry tables occur in either direction.
        const int32_t nx = 1 + trial % 7;
        const int32_t ny = 1 + (trial / 7) % 5;
        std::vector<float> tx(nx), ty(ny), tz(static_cast<size_t>(nx) * ny);
        for (auto& v : tx) v = u(rng);
        for (auto& v : ty) v = u(rng);
        for (auto& v : tz) v = u(rng);
        // Sorting has to come before the special values are put in: NaN breaks the ordering
        // std::sort requires, and sorting with it is undefined behaviour.
        if (trial % 3 == 0) std::sort(tx.begin(), tx.end());
        if (trial % 5 == 0) tx[rng() % nx] = specials[rng() % 3];
        float x = u(rng), y = u(rng);
        if (trial % 11 == 0) x = specials[rng() % 3];
        if (trial % 13 == 0) y = specials[rng() % 3];
        Harness h;
        for (bool ascending : {true, false}) {
            float frac = 42.0f;
            int32_t l = -5, ierr = -5;
            if (ascending) {
                serch1(h.s().units.report, view(tx), x, nx, frac, l, ierr);
            } else {
                serchd(h.s().units.report, view(tx), x, nx, frac, l, ierr);
            }
            ASSERT_TRUE(ierr == 0 || ierr == 1);
            // For nx = 1 these two bounds, 1 and 0, cannot both hold, so they also demand that a
            // one-entry table is never reported as a success.
            if (ierr == 0) {
                ASSERT_GE(l, 1);
                ASSERT_LE(l, nx - 1);
            } else {
                ASSERT_GE(l, 1);
                ASSERT_LE(l, std::max(nx - 1, 1));
            }
        }
        for (int32_t iextrp : {0, 1}) {
            EXPECT_NO_THROW(value2(h.s().units.report, view(tx), nx, x, view(ty), ny, y, View2<const float>{tz.data(), nx, ny}, iextrp));
        }
    }
}

// Through (1, 2) and (3, 6) the slope is 2, so x = 5 gives 6 + 2 * 2 from the second point or 2 +
// 4 * 2 from the first, both 10. At its own base point each form adds a zero term, hence the exact
// comparisons at the end.
TEST(StraightLines, BothFormsGiveTheLineThroughTwoPoints) {
    EXPECT_FLOAT_EQ(xtrpl1(1, 3, 5, 2, 6), 10.0f);
    EXPECT_FLOAT_EQ(xtrpl2(1, 3, 5, 2, 6), 10.0f);
    EXPECT_FLOAT_EQ(xtrpl1(1, 3, -1, 2, 6), -2.0f);
    EXPECT_FLOAT_EQ(xtrpl2(1, 3, -1, 2, 6), -2.0f);
    EXPECT_EQ(xtrpl1(1, 3, 3, 2, 6), 6.0f);  // measured from the second point
    EXPECT_EQ(xtrpl2(1, 3, 1, 2, 6), 2.0f);  // measured from the first point
}

// The second argument counts coefficients, not the degree: at x = 2 three of them give (3 * 2 + 2)
// * 2 + 1 = 17, and the 99 stays unread. A count of zero or less gives 0 without touching the
// view, and a count beyond it throws.
TEST(Polye1, HornerInAscendingPowers) {
    const std::vector<float> c = {1, 2, 3, 99};
    EXPECT_EQ(polye1(2.0f, 3, view(c)), 17.0f);
    EXPECT_EQ(polye1(-1.0f, 3, view(c)), 2.0f);
    EXPECT_EQ(polye1(5.0f, 1, view(c)), 1.0f);
    EXPECT_EQ(polye1(5.0f, 0, view(c)), 0.0f);
    EXPECT_EQ(polye1(5.0f, -3, View1<const float>{}), 0.0f);
    EXPECT_THROW(polye1(5.0f, 5, view(c)), std::out_of_range);
}

}  // namespace
}  // namespace quorvel::extra

namespace quorvel::extra {
namespace {

// value2_pair against its definition, two value2 calls in a row: the same
// values (bits) and the same report text, for arguments inside, on the grid,
// outside on either side of either table and NaN, on tables that share the
// first grid and tables that do not.
TEST(Value2Pair, IsTwoLookupsInARow) {
    const std::vector<float> tx = {0, 10, 20};
    // Shares its ends with neither a copy nor a shift of tx: x = 25 is beyond tx but inside this
    // table, so one half of the pair reports an error and the other does not.
    const std::vector<float> tx_other = {0, 5, 30};
    const std::vector<float> ty = {100, 200, 400};
    std::vector<float> tz1, tz2;
    for (float y : ty)
        for (float x : tx) {
            tz1.push_back(x + y / 10);
            tz2.push_back(x * y / 1000 - 1);
        }
    const View2<const float> z1v{tz1.data(), 3, 3}, z2v{tz2.data(), 3, 3};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<float, float>> args = {
        {5, 150}, {10, 200}, {0, 100}, {20, 400}, {-1, 150}, {25, 150}, {5, 50},  {5, 500},
        {-1, 50}, {25, 500}, {nan, 150}, {5, nan}, {nan, nan}, {7.5f, 399.99f}, {5, 30},
    };
    for (const auto* second : {&tx, &tx_other}) {
        for (const auto& [x, y] : args) {
            // Separate reports for the two ways of calling, both new for each argument pair, so
            // the texts can be compared whole.
            testing::Harness pair, twice;
            float a = 0, b = 0;
            value2_pair(pair.s().units.report, view(tx), view(*second), 3, x, view(ty), 3, y, z1v, z2v, a, b);
            // The pair call takes no iextrp and must match single lookups made with 0, which clamp
            // and print. The first grid has to be looked up first here, since the order of the
            // messages is compared too.
            const float ra = value2(twice.s().units.report, view(tx), 3, x, view(ty), 3, y, z1v, 0);
            const float rb = value2(twice.s().units.report, view(*second), 3, x, view(ty), 3, y, z2v, 0);
            const std::string where = "x=" + std::to_string(x) + " y=" + std::to_string(y) +
                                      (second == &tx ? " same grid" : " other grid");
            // Comparing bit patterns lets a NaN match the same NaN, which a float comparison would
            // reject, and tells -0 from 0.
            EXPECT_EQ(std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(ra)) << where;
            EXPECT_EQ(std::bit_cast<uint32_t>(b), std::bit_cast<uint32_t>(rb)) << where;
            EXPECT_EQ(pair.report.str(), twice.report.str()) << where;
        }
    }
}

}  // namespace
}  // namespace quorvel::extra
