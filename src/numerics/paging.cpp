#include "numerics/paging.h"

#include <cmath>
#include <cstdint>

namespace quorvel::extra {

void page() {}

void iclock(float t, int32_t& ih, int32_t& im, int32_t& is) {
    // Truncation toward zero; a time beyond the integer range (or NaN) is
    // held at the range end (or zero) rather than converted undefinedly.
    int32_t s = 0;
    if (t >= 2147483648.0f) {
        s = INT32_MAX;
    } else if (t <= -2147483648.0f) {
        s = INT32_MIN;
    } else if (!std::isnan(t)) {
        s = static_cast<int32_t>(t);
    }
    im = s / 60;
    is = s - 60 * im;
    ih = im / 60;
    im = im - 60 * ih;
}

int32_t jtrunc(View1<const float> a, int32_t n) {
    if (n > a.size()) index_fault(n, a.size());
    if (n < 1) return 0;
    // A comparison with NaN is false, so a NaN entry counts as still falling.
    for (int32_t i = 1; i <= n - 1; ++i) {
        if (a(i + 1) >= a(i)) return i;
    }
    return n;
}

}  // namespace quorvel::extra
