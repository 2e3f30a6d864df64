#include "aero/lift.h"

#include "io/array.h"
#include "numerics/search.h"

namespace quorvel {

namespace {

constexpr int32_t kRows = 3;

// Altitude of each increment row, ft.
constexpr Arr1<float, kRows> kAlt{{0.0f, 20000.0f, 40000.0f}};

// Zero-angle increment as a polynomial in Mach number, and the coefficients
// in use in each row.
constexpr Arr1<int32_t, kRows> kL218{{7, 5, 4}};
constexpr float kCl218[kRows][7] = {
    {0.017578f, -0.12377f, 1.72797f, -7.56877f, 6.78399f, 18.7373f, -28.9716f},
    {0.017364f, 0.017688f, -0.172465f, 0.369741f, -0.292488f, 0.0f, 0.0f},
    {0.017732f, 0.003925f, 0.02681f, -0.065259f, 0.0f, 0.0f, 0.0f},
};

// Slope increment (per degree) as a quadratic in Mach number.
constexpr float kCl219[kRows][3] = {
    {0.088103f, -0.022472f, -0.002787f},
    {0.088353f, -0.018279f, 0.019896f},
    {0.08963f, -0.033409f, 0.063451f},
};

// Parts of the polynomials that belong to the basic lift curve.
constexpr float kDcl0Base = 0.0175f;
constexpr float kDclaBase = 0.088f;

float zero_angle(int32_t j, float mach) {
    if (j < 1 || j > kRows) index_fault(j, kRows);
    return extra::polye1(mach, kL218(j), View1<const float>{kCl218[j - 1], 7});
}

float slope(int32_t j, float mach) {
    if (j < 1 || j > kRows) index_fault(j, kRows);
    return extra::polye1(mach, 3, View1<const float>{kCl219[j - 1], 3});
}

}  // namespace

float clift(State& st, float mach, float h) {
    // Rows j and j1 bracket h with fraction b; outside the tables the end row
    // is used alone.
    int32_t j = 1;
    int32_t j1 = 1;
    float b = 0.0f;
    if (h >= kAlt(kRows)) {
        j = kRows;
        j1 = kRows;
    } else if (h >= kAlt(1)) {
        j = h >= kAlt(2) ? 2 : 1;
        j1 = j + 1;
        b = (h - kAlt(j)) / (kAlt(j1) - kAlt(j));
    }

    const float p1 = zero_angle(j, mach);
    const float p2 = zero_angle(j1, mach);
    st.trim2.dcl0 = p1 + (p2 - p1) * b - kDcl0Base;

    const float q1 = slope(j, mach);
    const float q2 = slope(j1, mach);
    st.trim2.dcla = q1 + (q2 - q1) * b - kDclaBase;

    return st.trim2.dcl0;
}

}  // namespace quorvel
