/*
 * Checks a weighted polynomial fit and a matrix inversion that also solves linear systems, on
 * small inputs with answers worked out by hand. The fit cases pass abscissas, ordinates and
 * weights and expect coefficients with the constant term first. The inversion cases overwrite both
 * arguments: the matrix becomes its inverse and the right-hand sides become solutions. Both
 * routines report failure through a false return.
 */
#include "numerics/least_squares.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel::extra {
namespace {

TEST(Lsqpol, QuadraticThroughThreePoints) {
    // The points lie on 1 + x + x^2, for example 1 + 2 + 4 = 7 at x = 2, so three coefficients fit
    // them exactly.
    const float x[] = {0, 1, 2}, y[] = {1, 3, 7}, w[] = {1, 1, 1};
    float coef[3] = {};
    ASSERT_TRUE(lsqpol(x, y, w, 3, coef, 3));
    EXPECT_NEAR(coef[0], 1.0f, 1e-5f);
    EXPECT_NEAR(coef[1], 1.0f, 1e-5f);
    EXPECT_NEAR(coef[2], 1.0f, 1e-5f);
}

TEST(Lsqpol, LineThroughFourPoints) {
    const float x[] = {0, 1, 2, 3}, y[] = {2, 5, 8, 11}, w[] = {1, 1, 1, 1};
    float coef[2] = {};
    ASSERT_TRUE(lsqpol(x, y, w, 4, coef, 2));
    EXPECT_NEAR(coef[0], 2.0f, 1e-5f);
    EXPECT_NEAR(coef[1], 3.0f, 1e-5f);
}

TEST(Lsqpol, ZeroWeightRemovesItsPoint) {
    const float x[] = {0, 1, 1.5f, 2, 3}, y[] = {2, 5, 100, 8, 11}, w[] = {1, 1, 0, 1, 1};
    float coef[2] = {};
    ASSERT_TRUE(lsqpol(x, y, w, 5, coef, 2));
    EXPECT_NEAR(coef[0], 2.0f, 1e-5f);
    EXPECT_NEAR(coef[1], 3.0f, 1e-5f);
}

TEST(Lsqpol, LeastSquaresLineThroughScatter) {
    // Points (0,0), (1,1), (2,1), (3,2): slope 0.6, intercept 0.1 by hand.
    const float x[] = {0, 1, 2, 3}, y[] = {0, 1, 1, 2}, w[] = {1, 1, 1, 1};
    float coef[2] = {};
    ASSERT_TRUE(lsqpol(x, y, w, 4, coef, 2));
    EXPECT_NEAR(coef[0], 0.1f, 1e-5f);
    EXPECT_NEAR(coef[1], 0.6f, 1e-5f);
}

TEST(Lsqpol, SingularFitIsReportedAndLeavesCoefficients) {
    struct Case {
        std::vector<float> x, y, w;
    };
    const std::vector<Case> cases = {
        {{1, 1, 2}, {1, 2, 3}, {1, 1, 1}},     // two distinct abscissas for three coefficients
        {{0, 1, 2}, {1, 3, 7}, {1, 1, 0}},     // a zero weight leaves two points
        {{0, 1, 2}, {1, 3, 7}, {0, 0, 0}},     // nothing to fit
    };
    for (const auto& c : cases) {
        // Distinct sentinels, compared exactly below, show that a failed fit writes none of the
        // coefficients.
        float coef[3] = {-7, -8, -9};
        EXPECT_FALSE(lsqpol(c.x.data(), c.y.data(), c.w.data(), 3, coef, 3));
        EXPECT_EQ(coef[0], -7.0f);
        EXPECT_EQ(coef[1], -8.0f);
        EXPECT_EQ(coef[2], -9.0f);
    }
    float coef[2] = {4, 5};
    // With zero points the null arrays hold nothing to read, and the fit must still report
    // failure.
    EXPECT_FALSE(lsqpol(nullptr, nullptr, nullptr, 0, coef, 2));
    EXPECT_EQ(coef[0], 4.0f);
}

TEST(Matinv, DiagonalGivesReciprocals) {
    std::vector<float> a = {2, 0, 0, 0, -8, 0, 0, 0, 4};
    // Each solution is b divided by its diagonal entry: 2/2 = 1, 8/-8 = -1, 8/4 = 2.
    std::vector<float> b = {2, 8, 8};
    ASSERT_TRUE(matinv(a, 3, b, 1));
    const std::vector<float> inv = {0.5f, 0, 0, 0, -0.125f, 0, 0, 0, 0.25f};
    for (size_t k = 0; k < 9; ++k) EXPECT_EQ(a[k], inv[k]) << k;
    EXPECT_EQ(b[0], 1.0f);
    EXPECT_EQ(b[1], -1.0f);
    EXPECT_EQ(b[2], 2.0f);
}

TEST(Matinv, FullPivotingWithZeroDiagonal) {
    // Rows (0 2 1), (1 0 0), (3 1 2), stored first index fastest.
    const std::vector<float> m = {0, 1, 3, 2, 0, 1, 1, 0, 2};
    // The inversion works in place, so m keeps the original for the product check below.
    std::vector<float> a = m;
    // Two right-hand sides: A x = (3, 1, 6) has x = (1, 1, 1); A x = (1, 0, 2) has x = (0, 0, 1).
    std::vector<float> b = {3, 1, 6, 1, 0, 2};
    ASSERT_TRUE(matinv(a, 3, b, 2));
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float s = 0;
            // Element (i, j) of the original times its inverse, which must match the identity
            // matrix.
            for (int k = 0; k < 3; ++k) s += m[i + 3 * k] * a[k + 3 * j];
            EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-6f) << i << " " << j;
        }
    }
    const float x[] = {1, 1, 1, 0, 0, 1};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(b[k], x[k], 1e-6f) << k;
}

TEST(Matinv, SingularMatrixIsReported) {
    // The determinant is 1*4 - 2*2 = 0.
    std::vector<float> a = {1, 2, 2, 4};
    std::vector<float> b = {1, 1};
    EXPECT_FALSE(matinv(a, 2, b, 1));
    // Order 2 needs four elements; three must give false.
    std::vector<float> short_a = {1, 2, 3};
    EXPECT_FALSE(matinv(short_a, 2, b, 1));
}

}  // namespace
}  // namespace quorvel::extra
