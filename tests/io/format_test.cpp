#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "io/format.h"

namespace quorvel {
namespace {

struct FCase {
    int w, d;
    float x;
    const char* want;
};

TEST(FixedPoint, FieldRules) {
    const FCase cases[] = {
        {10, 2, 1234.5f, "   1234.50"},
        {7, 0, 123.4f, "   123."},
        {5, 2, 1234.5f, "*****"},       // too wide for its field
        {6, 2, -0.001f, " -0.00"},      // rounds to zero, keeps its sign
        {5, 2, -0.0f, "-0.00"},
        {5, 2, 0.5f, " 0.50"},
        {4, 2, 0.5f, "0.50"},
        {3, 2, 0.5f, ".50"},            // no room for the leading zero
        {4, 2, -0.5f, "-.50"},
        {3, 2, -0.5f, "***"},
        {7, 0, 0.4f, "     0."},
        {7, 0, -0.4f, "    -0."},
        {10, 3, 2.0f, "     2.000"},
        {15, 7, 36152.0f, "  36152.0000000"},
        {6, 1, 99.96f, " 100.0"},       // rounding carries into a new digit
        {5, 1, 999.96f, "*****"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt_f(c.w, c.d, c.x), c.want) << c.w << "," << c.d << " of " << c.x;
}

TEST(ExponentForm, FieldRules) {
    const FCase cases[] = {
        {15, 7, 35000.0f, "  0.3500000E+05"},
        {15, 7, 0.0f, "  0.0000000E+00"},
        {15, 7, -35000.0f, " -0.3500000E+05"},
        {13, 7, -35000.0f, "-.3500000E+05"},   // leading zero dropped for room
        {15, 7, 0.00125f, "  0.1250000E-02"},
        {15, 7, 1.0f, "  0.1000000E+01"},
        {15, 7, 9.9999999f, "  0.1000000E+02"},  // mantissa rounds up to the next decade
        {10, 7, 35000.0f, "**********"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt_e(c.w, c.d, c.x), c.want) << c.w << "," << c.d << " of " << c.x;
}

TEST(IntegerAndText, FieldRules) {
    EXPECT_EQ(fmt_i(4, 12345), "****");
    EXPECT_EQ(fmt_i(4, 42), "  42");
    EXPECT_EQ(fmt_i(4, -999), "-999");
    EXPECT_EQ(fmt_i(3, -999), "***");
    EXPECT_EQ(Line().A(5, "ab").A("|").str(), "ab   |");
    EXPECT_EQ(Line().A(2, "abcdef").str(), "ab");
    EXPECT_EQ(Line().A(" ALT").X(3).I(2, 7).F(6, 1, 2.25f).str(), " ALT    7   2.2");
}

// A line longer than its own buffer moves to the heap; copies and moves keep
// the text, and the line moved from is empty.
TEST(LineBuilder, LongLinesCopiesAndMoves) {
    Line l;
    std::string want;
    for (int i = 0; i < 60; ++i) {
        const float x = static_cast<float>(i) * 1.25f - 20.0f;
        l.F(10, 2, x).A("|").I(4, i);
        want += fmt_f(10, 2, x) + "|" + fmt_i(4, i);
    }
    ASSERT_EQ(want.size(), 60u * 15u);
    EXPECT_EQ(l.str(), want);
    const Line copy = l;
    EXPECT_EQ(copy.str(), want);
    Line moved = std::move(l);
    EXPECT_EQ(moved.str(), want);
    EXPECT_EQ(l.str(), "");  // NOLINT(bugprone-use-after-move): a moved-from line is empty
    Line small;
    small.A("short");
    Line small_moved = std::move(small);
    EXPECT_EQ(small_moved.str(), "short");
    small_moved = copy;
    EXPECT_EQ(small_moved.str(), want);
    moved = Line().A("again");
    EXPECT_EQ(moved.str(), "again");
}

TEST(NonFiniteValues, PrintAsTheRuntimeDoes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(fmt_f(10, 2, nan), "       NaN");
    EXPECT_EQ(fmt_e(15, 7, -inf), "      -Infinity");
    EXPECT_EQ(fmt_f(4, 1, inf), " Inf");
    EXPECT_EQ(fmt_f(2, 1, nan), "**");
}

TEST(FreeForm, LeadingBlankAndSeparators) {
    EXPECT_EQ(Free().a("back from cpmep1").str(), " back from cpmep1");
    EXPECT_EQ(Free().a("return from PcComp, returnCode=").i(1).str(), " return from PcComp, returnCode= 1");
    EXPECT_EQ(Free().i(0).i(-3).r(250.0f).r(0.5f).str(), " 0 -3 250. 0.5");
    EXPECT_EQ(Free().r(1.5e9f).str(), " 1.5E+09");
    EXPECT_EQ(Free().str(), " ");
}

}  // namespace
}  // namespace quorvel
