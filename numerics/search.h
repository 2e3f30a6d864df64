// Table search and interpolation (module extra).
//
// serch1 / serchd: bracketing step walk from the middle of an ascending /
// descending table tx(1..nx). On success ierr = 0, tx(l) <= x <= tx(l+1) (or
// the mirror for serchd) with frac the fraction of the way. Outside the table
// (a NaN argument included) ierr = 1, the two-line out-of-table message goes
// to the report, l = nx / 2 and frac is left as it was. With nx < 2 the same
// message is printed and l = 1, frac = 0, ierr = 1. A count nx larger than
// the view is a program fault (index fault) raised before anything is read.
// value2: two-dimensional lookup tz(i, j) at (x on tx, y on ty). With
// iextrp != 0 the first argument is extrapolated linearly and the second is
// held at its edge grid line. With iextrp = 0 an argument outside its table
// gets the search's message and is then held at the table edge; a NaN
// argument gives the message and a NaN value.
#pragma once

#include <cstdint>

#include "io/channel.h"
#include "io/array.h"
#include "io/table_hint.h"

namespace quorvel::extra {

void serch1(OutChannel& report, View1<const float> tx, float x, int32_t nx, float& frac, int32_t& l, int32_t& ierr);
// The same search, hunted from where the last search with this hint ended:
// the same bracket, fraction, status and messages as serch1, whatever the
// hint holds.
void serch1(OutChannel& report, View1<const float> tx, float x, int32_t nx, float& frac, int32_t& l, int32_t& ierr,
            TableHint& hint);
void serchd(OutChannel& report, View1<const float> tx, float x, int32_t nx, float& frac, int32_t& l, int32_t& ierr);

float value2(OutChannel& report, View1<const float> tx, int32_t nx, float x, View1<const float> ty, int32_t ny, float y,
             View2<const float> tz, int32_t iextrp);

// value2(tx1, nx, x, ty, ny, y, tz1, 0) into z1, then value2(tx2, nx, x, ty,
// ny, y, tz2, 0) into z2: the same values and the same messages in the same
// order, with the search of y made once when it succeeds, and the search of
// x too when tx1 and tx2 hold the same bits (two tables on one grid).
// value2 without extrapolation (iextrp 0), and with it (iextrp 1), whose
// searches hunt from the hints of the two tables: the same value and
// messages as value2.
float value2(OutChannel& report, View1<const float> tx, int32_t nx, float x, View1<const float> ty, int32_t ny, float y,
             View2<const float> tz, TableHint& hx, TableHint& hy);
float value2_extrapolated(OutChannel& report, View1<const float> tx, int32_t nx, float x, View1<const float> ty,
                          int32_t ny, float y, View2<const float> tz, TableHint& hx, TableHint& hy);

void value2_pair(OutChannel& report, View1<const float> tx1, View1<const float> tx2, int32_t nx, float x,
                 View1<const float> ty, int32_t ny, float y, View2<const float> tz1, View2<const float> tz2, float& z1,
                 float& z2);

// Straight line through (x1, y1) and (x2, y2) at x, measured from the second point.
// value2_pair with hunted searches: the same values and messages.
void value2_pair(OutChannel& report, View1<const float> tx1, View1<const float> tx2, int32_t nx, float x,
                 View1<const float> ty, int32_t ny, float y, View2<const float> tz1, View2<const float> tz2, float& z1,
                 float& z2, TableHint& hx1, TableHint& hx2, TableHint& hy);

float xtrpl1(float x1, float x2, float x, float y1, float y2);
// The same line, measured from the first point.
float xtrpl2(float x1, float x2, float x, float y1, float y2);

// c(1) + c(2) x + ... + c(n) x^(n-1) by Horner's rule.
// The polynomial c(1) + c(2) x + ... + c(n) x^(n-1), by Horner's rule from
// the highest power. Inline, so that a call with a constant n is unrolled.
inline float polye1(float x, int32_t n, View1<const float> c) {
    if (n > c.size()) index_fault(n, c.size());
    if (n < 1) return 0.0f;
    // 1 <= k <= n <= c.size(): the coefficients are read directly.
    const float* const a = c.p;
    float p = a[n - 1];
    for (int32_t k = n - 1; k >= 1; --k) p = p * x + a[k - 1];
    return p;
}

}  // namespace quorvel::extra
