#include "numerics/minimise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/test_state.h"

namespace quorvel::extra {
namespace {

using testing::Harness;

// Records every trial abscissa of a parabola with its minimum at 3.
struct Parabola {
    std::vector<float> calls;
    float operator()(float& x) {
        calls.push_back(x);
        return (x - 3.0f) * (x - 3.0f);
    }
};

TEST(Minf, ParabolaInTwelveEvaluations) {
    Harness h;
    Parabola f;
    float xopt = 0;
    const float fopt = minf(h.s().units.report, 0.0f, 10.0f, f, xopt, 0);
    EXPECT_NEAR(xopt, 2.986f, 0.0005f);
    ASSERT_EQ(f.calls.size(), 12u);
    // The last call is at the point returned, and its value is returned.
    EXPECT_EQ(f.calls.back(), xopt);
    EXPECT_EQ(fopt, (xopt - 3.0f) * (xopt - 3.0f));
    // The first two trial points are 55/144 of the interval from each end.
    EXPECT_NEAR(f.calls[0], 3.8194f, 1e-4f);
    EXPECT_NEAR(f.calls[1], 6.1806f, 1e-4f);
    // Every trial lies strictly inside the interval; the last two interior
    // points lie in the final interval 2.917 .. 3.056.
    for (float x : f.calls) {
        EXPECT_GT(x, 0.0f);
        EXPECT_LT(x, 10.0f);
    }
    for (size_t k = 9; k <= 10; ++k) {
        EXPECT_GT(f.calls[k], 2.916f);
        EXPECT_LT(f.calls[k], 3.057f);
    }
    EXPECT_TRUE(h.report_lines().empty());
}

TEST(Minf2, ParabolaInTenEvaluations) {
    Harness h;
    Parabola f;
    float xopt = 0;
    minf2(h.s().units.report, 0.0f, 10.0f, f, xopt, 0);
    EXPECT_NEAR(xopt, 2.909f, 0.0005f);
    ASSERT_EQ(f.calls.size(), 10u);
    EXPECT_EQ(f.calls.back(), xopt);
    EXPECT_NEAR(f.calls[0], 3.818182f, 1e-4f);
    for (size_t k = 7; k <= 8; ++k) {
        EXPECT_GT(f.calls[k], 2.726f);
        EXPECT_LT(f.calls[k], 3.092f);
    }
    EXPECT_TRUE(h.report_lines().empty());
}

// minf scales its steps by the interval length as it is (0.1f to 10 is
// 9.9 minus 1.5e-9, not the single-precision 9.9), minf2 by the length
// rounded to single precision; the first trial points show it (values from
// exact rational arithmetic, rounded once to single precision).
TEST(Minf, StepsUseTheUnroundedIntervalLength) {
    Harness h;
    Parabola f1, f2;
    float xopt = 0;
    minf(h.s().units.report, 0.1f, 10.0f, f1, xopt, 0);
    EXPECT_EQ(f1.calls[0], 3.88120604f);  // with a rounded length: 3.8812058
    EXPECT_EQ(f1.calls[1], 6.21879387f);
    minf2(h.s().units.report, 0.1f, 10.0f, f2, xopt, 0);
    EXPECT_EQ(f2.calls[0], 3.87999988f);
    EXPECT_EQ(f2.calls[1], 6.22000027f);
}

TEST(Minf, ConstantObjectiveShrinksFromTheRight) {
    Harness h;
    int calls = 0;
    auto f = [&](float&) {
        ++calls;
        return 1.0f;
    };
    float xopt = 0;
    minf(h.s().units.report, 2.0f, 12.0f, f, xopt, 0);
    EXPECT_EQ(calls, 12);
    // Midway between the last two interior points, a + 0.006944 d and a + 0.0069444 d.
    EXPECT_NEAR(xopt, 2.0f + 0.0069442f * 10.0f, 2e-5f);
}

TEST(Minf, DecreasingObjectiveStopsShortOfTheEnd) {
    Harness h;
    auto f = [](float& x) { return -x; };
    float xopt = 0;
    minf(h.s().units.report, 0.0f, 10.0f, f, xopt, 0);
    EXPECT_NEAR(xopt, 9.931f, 0.0005f);
}

TEST(Minf, MirroredIntervalFindsTheSameMinimum) {
    Harness h;
    Parabola f;
    float xopt = 0;
    minf(h.s().units.report, 10.0f, 0.0f, f, xopt, 0);
    EXPECT_NEAR(xopt, 3.0f, 0.07f);
    EXPECT_EQ(f.calls.size(), 12u);
}

TEST(Minf, ObjectiveMayChangeItsArgument) {
    // An objective that moves every trial onto a 0.5 grid in place: the point
    // returned is the one the last evaluation left.
    Harness h;
    auto f = [](float& x) {
        x = std::round(x * 2.0f) / 2.0f;
        return (x - 3.0f) * (x - 3.0f);
    };
    float xopt = 0;
    minf(h.s().units.report, 0.0f, 10.0f, f, xopt, 0);
    EXPECT_EQ(xopt, std::round(xopt * 2.0f) / 2.0f);
    EXPECT_NEAR(xopt, 3.0f, 0.5f);
}

TEST(Minf, TraceLayout) {
    Harness h;
    Parabola f;
    float xopt = 0;
    minf(h.s().units.report, 0.0f, 10.0f, f, xopt, 1);
    const auto lines = h.report_lines();
    // Heading, one line per step 2..10, the closing line.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], " XA, X1, X2, XB        DEX(I),    FX1, FX2");
    // XA X1 X2 XB in F10.2, five blanks, DEX(1) in F10.4, FX1 FX2 in F15.4:
    // 0.8194^2 = 0.6714 and 3.1806^2 = 10.1162.
    EXPECT_EQ(lines[1], std::string("      0.00      3.82      6.18     10.00") + "     " + "    3.8194" +
                            "         0.6714" + "        10.1162");
    for (size_t k = 1; k < lines.size(); ++k) EXPECT_EQ(lines[k].size(), 85u) << k;
    // The closing line shows the final interval 2.917 .. 3.056 and DEX(10) = 0.06944.
    EXPECT_EQ(lines[10].substr(0, 10), "      2.92");
    EXPECT_EQ(lines[10].substr(30, 10), "      3.06");
    EXPECT_EQ(lines[10].substr(45, 10), "    0.0694");
}

TEST(Minf2, TraceLayout) {
    Harness h;
    Parabola f;
    float xopt = 0;
    minf2(h.s().units.report, 0.0f, 10.0f, f, xopt, 1);
    const auto lines = h.report_lines();
    // Blank and heading, then a blank before each of the 7 step lines and the closing line.
    ASSERT_EQ(lines.size(), 2u + 2u * 8u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "XA, X1, X2, XB        DEX(I),       FX1, FX2");
    for (size_t k = 2; k < lines.size(); k += 2) {
        EXPECT_EQ(lines[k], "") << k;
        EXPECT_EQ(lines[k + 1].size(), 85u) << k;
    }
    // First step line: 21/55 of 10 = 3.818182; 0.818182^2 = 0.6694, 3.181818^2 = 10.1240.
    EXPECT_EQ(lines[3], std::string("      0.00      3.82      6.18     10.00") + "     " + "    3.8182" +
                            "         0.6694" + "        10.1240");
    // Closing line: final interval 2.727 .. 3.091, showing DEX(7) = 0.1818.
    const std::string& last = lines.back();
    EXPECT_EQ(last.substr(0, 10), "      2.73");
    EXPECT_EQ(last.substr(30, 10), "      3.09");
    EXPECT_EQ(last.substr(45, 10), "    0.1818");
}

TEST(Minf2, TraceHeadingComesAfterTheFirstTwoEvaluations) {
    Harness h;
    std::vector<size_t> report_size_at_call;
    auto f = [&](float& x) {
        report_size_at_call.push_back(h.report_lines().size());
        return x * x;
    };
    float xopt = 0;
    minf2(h.s().units.report, -1.0f, 1.0f, f, xopt, 1);
    ASSERT_EQ(report_size_at_call.size(), 10u);
    EXPECT_EQ(report_size_at_call[0], 0u);
    EXPECT_EQ(report_size_at_call[1], 0u);
    EXPECT_EQ(report_size_at_call[2], 4u);  // blank, heading, blank, first step line
    // The closing line is written before the final evaluation.
    EXPECT_EQ(report_size_at_call[9], h.report_lines().size());

    Harness h1;
    std::vector<size_t> minf_sizes;
    auto f1 = [&](float& x) {
        minf_sizes.push_back(h1.report_lines().size());
        return x * x;
    };
    minf(h1.s().units.report, -1.0f, 1.0f, f1, xopt, 1);
    EXPECT_EQ(minf_sizes[0], 1u);  // heading before the first evaluation
    EXPECT_EQ(minf_sizes[11], h1.report_lines().size());
}

}  // namespace
}  // namespace quorvel::extra
