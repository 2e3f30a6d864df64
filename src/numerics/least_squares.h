// Weighted least-squares polynomial fit and Gauss-Jordan inversion (module extra).
#pragma once

#include <cstdint>
#include <vector>

namespace quorvel::extra {

// Fits coef(1..m) of c1 + c2 x + ... to the n points (x, y) with weights w.
// Returns false, leaving coef unchanged, when the normal matrix is singular:
// fewer distinct abscissas of nonzero weight than coefficients, or a step of
// the elimination without a nonzero pivot.
bool lsqpol(const float* x, const float* y, const float* w, int32_t n, float* coef, int32_t m);

// In place: a (n x n, first index fastest) becomes its inverse and b (n x k)
// the solution of a x = b. Returns false when a step finds no nonzero pivot.
bool matinv(std::vector<float>& a, int32_t n, std::vector<float>& b, int32_t k);

}  // namespace quorvel::extra
