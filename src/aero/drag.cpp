#include "aero/drag.h"

#include <cmath>

#include "io/array.h"
#include "numerics/search.h"

namespace quorvel {

namespace {

// Low-speed polar: CD = c1 + c2 CL + c3 CL^2 + c4 CL^3.
constexpr Arr1<float, 4> kLowSpeedPolar{{0.01694372f, 0.01251969f, 8.321553e-05f, 0.06333011f}};

constexpr int32_t kRows = 9;

// Mach number of each compressibility row.
constexpr Arr1<float, kRows> kMval{{0.70f, 0.76f, 0.80f, 0.82f, 0.84f, 0.85f, 0.86f, 0.88f, 0.90f}};

// Coefficients in use in each row.
constexpr Arr1<int32_t, kRows> kIpoly{{4, 4, 4, 4, 4, 5, 4, 4, 4}};

// Drag-coefficient increment over the low-speed polar as a polynomial in CL,
// one row per Mach number (row 1 repeats the low-speed polar and is never
// used as an increment).
constexpr float kCd224[kRows][5] = {
    {0.01694372f, 0.01251969f, 8.321553e-05f, 0.06333011f, 0.0f},
    {-2.137362e-05f, 0.002122186f, -0.01415352f, 0.03065697f, 0.0f},
    {0.001434742f, -0.01360926f, 0.03045387f, 0.01264659f, 0.0f},
    {-0.002396688f, 0.04467819f, -0.2118082f, 0.3233827f, 0.0f},
    {-0.003356013f, 0.06753743f, -0.337228f, 0.5439879f, 0.0f},
    {-0.001555442f, 0.0331126f, -0.04547477f, -0.5356485f, 1.475826f},
    {-0.002261359f, 0.07315081f, -0.4401166f, 0.8555356f, 0.0f},
    {-0.003643833f, 0.1446852f, -0.9749968f, 2.11356f, 0.0f},
    {0.009698153f, -0.04923731f, -0.0928576f, 0.7444338f, 0.0f},
};

constexpr float kMachIncompressible = 0.7f;  // no increment at or below
constexpr float kMachHeld = 0.9f;            // increment held at or above
constexpr float kMachRow2 = 0.76f;           // lower value of a bracket taken only above

// Increment of row k at lift coefficient cl.
float increment(int32_t k, float cl) {
    if (k < 1 || k > kRows) index_fault(k, kRows);
    return extra::polye1(cl, kIpoly(k), View1<const float>{kCd224[k - 1], 5});
}

// The compressibility row below Mach number mach, 0.70 < mach < 0.90, as the
// table search's walk from the middle row (0.82) finds it: below the middle
// the last row at or below mach, from the middle to the row after it the
// middle, above that the first row whose successor is at or above mach.
int32_t mach_row(float mach) {
    static_assert(kRows == 9 && kRows / 2 == 4);
    if (mach < kMval(4)) return mach < kMval(2) ? 1 : mach < kMval(3) ? 2 : 3;
    if (mach <= kMval(5)) return 4;
    return mach <= kMval(6) ? 5 : mach <= kMval(7) ? 6 : mach <= kMval(8) ? 7 : 8;
}

}  // namespace

void cdrag(State& st, float mach, float cl, int32_t /*gear*/, float /*flap*/, float& cd) {
    float dcd = 0.0f;
    if (mach <= kMachIncompressible) {
        dcd = 0.0f;
    } else if (mach >= kMachHeld) {
        dcd = increment(kRows, cl);
    } else if (!std::isnan(mach)) {
        // Between the rows: the bracket and fraction of the table search.
        // In the first bracket, 0.70 to 0.76, the increment rises from zero
        // at 0.70 to the 0.76 row; above 0.76 it runs between tabulated rows.
        // At exactly 0.76 the lower value is zero and the fraction is zero,
        // so the increment there is zero (the polar's stated edge).
        const int32_t k = mach_row(mach);
        const float f = (mach - kMval(k)) / (kMval(k + 1) - kMval(k));
        const float lower = mach > kMachRow2 ? increment(k, cl) : 0.0f;
        const float upper = increment(k + 1, cl);
        dcd = lower + (upper - lower) * f;
    } else {
        // Not a number: the search reports it out of its table and leaves
        // the middle bracket with a zero fraction.
        float f = 0.0f;
        int32_t k = 1;
        int32_t ierr = 0;
        extra::serch1(st.units.report, kMval, mach, kRows, f, k, ierr, st.table_hints.drag_mach);
        const float lower = mach > kMachRow2 ? increment(k, cl) : 0.0f;
        const float upper = increment(k + 1, cl);
        dcd = lower + (upper - lower) * f;
    }
    cd = extra::polye1(cl, 4, kLowSpeedPolar) + dcd;
}

}  // namespace quorvel
