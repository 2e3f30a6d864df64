#include "numerics/least_squares.h"

#include <cmath>
#include <utility>

namespace quorvel::extra {

namespace {

// Number of different abscissas among the points of nonzero weight. With
// fewer of them than coefficients the normal matrix is singular; in single
// precision its elimination may still meet a rounding residue instead of an
// exact zero pivot, so the fit checks this before solving.
int32_t distinct_weighted_abscissas(const float* x, const float* w, int32_t n) {
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (w[i] == 0.0f) continue;
        bool seen = false;
        for (int32_t j = 0; j < i && !seen; ++j) seen = w[j] != 0.0f && x[j] == x[i];
        if (!seen) ++count;
    }
    return count;
}

}  // namespace

bool lsqpol(const float* x, const float* y, const float* w, int32_t n, float* coef, int32_t m) {
    if (m < 1) return false;
    if (n < 0) n = 0;
    if (distinct_weighted_abscissas(x, w, n) < m) return false;
    // Powers c(i, k) = x(i)^(k-1), n x m, first index fastest.
    std::vector<float> c(static_cast<size_t>(n) * m);
    auto C = [&](int32_t i, int32_t k) -> float& { return c[(i - 1) + static_cast<size_t>(n) * (k - 1)]; };
    for (int32_t i = 1; i <= n; ++i) {
        C(i, 1) = 1.0f;
        for (int32_t k = 2; k <= m; ++k) C(i, k) = C(i, k - 1) * x[i - 1];
    }
    // Normal equations a coef = b, accumulated in the order of the points.
    std::vector<float> a(static_cast<size_t>(m) * m, 0.0f);
    std::vector<float> b(static_cast<size_t>(m), 0.0f);
    for (int32_t j = 1; j <= m; ++j) {
        for (int32_t k = 1; k <= m; ++k) {
            float sum = 0.0f;
            for (int32_t i = 1; i <= n; ++i) sum += C(i, j) * C(i, k) * w[i - 1];
            a[(j - 1) + static_cast<size_t>(m) * (k - 1)] = sum;
        }
        float sum = 0.0f;
        for (int32_t i = 1; i <= n; ++i) sum += C(i, j) * y[i - 1] * w[i - 1];
        b[j - 1] = sum;
    }
    if (!matinv(a, m, b, 1)) return false;
    for (int32_t j = 1; j <= m; ++j) coef[j - 1] = b[j - 1];
    return true;
}

bool matinv(std::vector<float>& a, int32_t n, std::vector<float>& b, int32_t k) {
    if (n < 0 || k < 0) return false;
    const size_t nn = static_cast<size_t>(n);
    if (a.size() < nn * nn || b.size() < nn * static_cast<size_t>(k)) return false;
    auto A = [&](int32_t i, int32_t j) -> float& { return a[(i - 1) + nn * (j - 1)]; };
    auto B = [&](int32_t i, int32_t j) -> float& { return b[(i - 1) + nn * (j - 1)]; };

    std::vector<int32_t> index_row(nn), index_col(nn), ipivot(nn, 0);
    std::vector<float> pivot(nn);
    for (int32_t i = 1; i <= n; ++i) {
        // Full pivot search over the rows and columns not yet used; among
        // equal magnitudes the first in scan order wins.
        float amax = 0.0f;
        int32_t r = 0, p = 0;
        for (int32_t j = 1; j <= n; ++j) {
            if (ipivot[j - 1] == 1) continue;
            for (int32_t kk = 1; kk <= n; ++kk) {
                if (ipivot[kk - 1] > 1) return false;
                if (ipivot[kk - 1] == 0 && std::fabs(A(j, kk)) > amax) {
                    amax = std::fabs(A(j, kk));
                    r = j;
                    p = kk;
                }
            }
        }
        // No nonzero candidate: the matrix is singular.
        if (r == 0) return false;
        ++ipivot[p - 1];
        if (r != p) {
            for (int32_t l = 1; l <= n; ++l) std::swap(A(r, l), A(p, l));
            for (int32_t l = 1; l <= k; ++l) std::swap(B(r, l), B(p, l));
        }
        index_row[i - 1] = r;
        index_col[i - 1] = p;
        pivot[i - 1] = A(p, p);
        A(p, p) = 1.0f;
        for (int32_t l = 1; l <= n; ++l) A(p, l) /= pivot[i - 1];
        for (int32_t l = 1; l <= k; ++l) B(p, l) /= pivot[i - 1];
        for (int32_t l1 = 1; l1 <= n; ++l1) {
            if (l1 == p) continue;
            const float t = A(l1, p);
            A(l1, p) = 0.0f;
            for (int32_t l = 1; l <= n; ++l) A(l1, l) -= A(p, l) * t;
            for (int32_t l = 1; l <= k; ++l) B(l1, l) -= B(p, l) * t;
        }
    }
    for (int32_t l = n; l >= 1; --l) {
        const int32_t r = index_row[l - 1];
        const int32_t p = index_col[l - 1];
        if (r != p) {
            for (int32_t kk = 1; kk <= n; ++kk) std::swap(A(kk, r), A(kk, p));
        }
    }
    return true;
}

}  // namespace quorvel::extra
