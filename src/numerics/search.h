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

#include <cstddef>
#include <cstdint>

#include "io/channel.h"
#include "io/array.h"
#include "io/table_hint.h"

namespace quorvel::extra {

void serch1(OutChannel& report, View1<const float> tx, float x, int32_t nx, float& frac, int32_t& l, int32_t& ierr);
void serchd(OutChannel& report, View1<const float> tx, float x, int32_t nx, float& frac, int32_t& l, int32_t& ierr);

float value2(OutChannel& report, View1<const float> tx, int32_t nx, float x, View1<const float> ty, int32_t ny, float y,
             View2<const float> tz, int32_t iextrp);

// value2(tx1, nx, x, ty, ny, y, tz1, 0) into z1, then value2(tx2, nx, x, ty,
// ny, y, tz2, 0) into z2: the same values and the same messages in the same
// order, with the search of y made once when it succeeds, and the search of
// x too when tx1 and tx2 hold the same bits (two tables on one grid).
void value2_pair(OutChannel& report, View1<const float> tx1, View1<const float> tx2, int32_t nx, float x,
                 View1<const float> ty, int32_t ny, float y, View2<const float> tz1, View2<const float> tz2, float& z1,
                 float& z2);

// Straight line through (x1, y1) and (x2, y2) at x, measured from the second point.
float xtrpl1(float x1, float x2, float x, float y1, float y2);
// The same line, measured from the first point.
float xtrpl2(float x1, float x2, float x, float y1, float y2);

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

// Searches and look-ups with hints (io/table_hint.h), for the tables a run
// looks up thousands of times: serch1 hunted from where the last search with
// the hint ended; value2 without extrapolation (iextrp 0) and with it
// (iextrp 1); value2_pair. Each gives the same bracket, fraction, value,
// status and messages as the search or look-up without a hint, whatever the
// hint holds.
//
// Most calls find their argument in the bracket of the last call on the same
// table: that is tested inline, with the table sizes the caller passes (the
// engine model's are constants, so the tests fold), and the grid is read
// directly; any other call goes to the hunt (detail::*_hunt), which binds
// the hint, hunts from it or goes the walk's way, and prints what it has to.
// Those calls are few (the first on each table, and those outside it), so
// they are marked cold: the inline test is laid out for the call that
// finds its bracket.
namespace detail {

[[gnu::cold]] void serch1_hunt(OutChannel& report, View1<const float> tx, float x, int32_t nx, float& frac,
                               int32_t& l, int32_t& ierr, TableHint& hint);
[[gnu::cold]] float value2_hunt(OutChannel& report, View1<const float> tx, int32_t nx, float x, View1<const float> ty,
                                int32_t ny, float y, View2<const float> tz, TableHint& hx, TableHint& hy);
[[gnu::cold]] float value2_extrapolated_hunt(OutChannel& report, View1<const float> tx, int32_t nx, float x,
                                             View1<const float> ty, int32_t ny, float y, View2<const float> tz,
                                             TableHint& hx, TableHint& hy);
[[gnu::cold]] void value2_pair_hunt(OutChannel& report, View1<const float> tx1, View1<const float> tx2, int32_t nx,
                                    float x, View1<const float> ty, int32_t ny, float y, View2<const float> tz1,
                                    View2<const float> tz2, float& z1, float& z2, TableHint& hx1, TableHint& hx2,
                                    TableHint& hy);

// The walk's bracket of x in the ascending table t[0..nx-1] (nx >= 2,
// t[0] <= x <= t[nx-1]), hunted from the bracket l (any value). The walk
// starts at the middle m and moves one entry a step, never reversing: it
// keeps m when t(m) <= x <= t(m+1); below, it stops at the first l (going
// down) with t(l) <= x, which in an ascending table is the one with
// t(l) <= x < t(l+1); above, at the first l (going up) with x <= t(l+1), the
// one with t(l) < x <= t(l+1). So an x on a grid point below the middle takes
// the bracket that starts there, and above the middle the one that ends
// there; the hunt keeps that rule, moving from l to the only bracket the
// rule allows on the walk's side of the middle. m is nx / 2.
[[gnu::always_inline]] inline int32_t hunt(const float* t, int32_t nx, float x, int32_t l, int32_t m) {
    // t(i) is t[i - 1].
    if (t[m - 1] > x) {
        if (l > m - 1) l = m - 1;
        if (l < 1) l = 1;
        while (t[l - 1] > x) --l;
        while (t[l] <= x) ++l;
        return l;
    }
    if (x <= t[m]) return m;
    if (l < m + 1) l = m + 1;
    if (l > nx - 1) l = nx - 1;
    while (!(t[l - 1] < x)) --l;
    while (x > t[l]) ++l;
    return l;
}

// The walk's bracket of x in t(1..n) when the hint is bound to t (its
// address and count; a hint is bound only to a table that ascends): the
// bracket the hint holds when it is still the one (by the rule above:
// t(l) <= x < t(l+1) below the middle, both ends inclusive at it,
// t(l) < x <= t(l+1) above it), else the one hunted from there when x is
// inside the table, which the hint then holds. 0, the hint untouched, when
// the search has to go the walk's way: a hint not bound to t (an unordered
// table among them), x outside the table or NaN.
[[gnu::always_inline]] inline int32_t hunted_bracket(TableHint& h, const float* t, int32_t n, float x) {
    if (n < 2 || h.table != t || h.n != n) return 0;
    const int32_t m = n / 2;
    const int32_t l = h.l;
    if (static_cast<uint32_t>(l - 1) < static_cast<uint32_t>(n - 1)) {
        const float b = t[l - 1];
        const float c = t[l];
        if ((b < x || (b == x && l <= m)) && (x < c || (x == c && l >= m))) return l;
    }
    if (!(t[0] <= x && x <= t[n - 1])) return 0;
    h.l = hunt(t, n, x, l, m);
    return h.l;
}

// The walk's fraction of x in the bracket l of t.
[[gnu::always_inline]] inline float fraction(const float* t, int32_t l, float x) {
    const float b = t[l - 1];
    const float c = t[l];
    return (x - b) / (c - b);
}

// The bilinear value of tz at the brackets lx, ly with the fractions fx, fy:
// along the first argument on grid lines ly and ly + 1, then between them.
// The caller has checked that lx + 1 and ly + 1 are inside tz.
[[gnu::always_inline]] inline float grid_value(View2<const float> tz, int32_t lx, float fx, int32_t ly, float fy) {
    const float* const c1 = tz.p + (lx - 1) + static_cast<std::ptrdiff_t>(tz.n1) * (ly - 1);
    const float* const c2 = c1 + tz.n1;
    const float z1 = c1[0] + (c1[1] - c1[0]) * fx;
    const float z2 = c2[0] + (c2[1] - c2[0]) * fx;
    return (z2 - z1) * fy + z1;
}

// The bilinear value of tz at (x, y) into z when both brackets hold in their
// hints (and so both arguments are inside their tables) and the grid holds
// every point read; false, with z as it was, otherwise.
// (Named apart from the cold path's own search in search.cpp, which binds
// the hints and which the cold functions of this namespace must find.)
[[gnu::always_inline]] inline bool bilinear_from_hints(View1<const float> tx, int32_t nx, float x,
                                                       View1<const float> ty, int32_t ny, float y,
                                                       View2<const float> tz, TableHint& hx, TableHint& hy, float& z) {
    if (!(nx <= tx.n && ny <= ty.n && nx <= tz.n1 && ny <= tz.n2)) return false;
    const int32_t ly = hunted_bracket(hy, ty.p, ny, y);
    const int32_t lx = ly != 0 ? hunted_bracket(hx, tx.p, nx, x) : 0;
    if (lx == 0) return false;
    const float fy = fraction(ty.p, ly, y);
    const float fx = fraction(tx.p, lx, x);
    z = grid_value(tz, lx, fx, ly, fy);
    return true;
}

}  // namespace detail

// value2 with hints, which also leaves in ly and fy the bracket and fraction
// of y when the look-up found both brackets inline (ly = 0 otherwise), so
// that a look-up at the same y on the same tables can be made by
// value2_at_y.
inline float value2_keeping_y(OutChannel& report, View1<const float> tx, int32_t nx, float x, View1<const float> ty,
                              int32_t ny, float y, View2<const float> tz, TableHint& hx, TableHint& hy, int32_t& ly,
                              float& fy) {
    ly = 0;
    if (nx <= tx.n && ny <= ty.n && nx <= tz.n1 && ny <= tz.n2) {
        const int32_t by = detail::hunted_bracket(hy, ty.p, ny, y);
        const int32_t lx = by != 0 ? detail::hunted_bracket(hx, tx.p, nx, x) : 0;
        if (lx != 0) {
            ly = by;
            fy = detail::fraction(ty.p, by, y);
            return detail::grid_value(tz, lx, detail::fraction(tx.p, lx, x), by, fy);
        }
    }
    return detail::value2_hunt(report, tx, nx, x, ty, ny, y, tz, hx, hy);
}

// The value value2 gives at (x, y) into z, from the bracket ly and fraction
// fy of y that value2_keeping_y left on these tables: the same value, as
// value2 finds the same bracket and fraction of y again. False, with z as it
// was, when x is not found inline (the caller then makes the whole look-up).
[[gnu::always_inline]] inline bool value2_at_y(View1<const float> tx, int32_t nx, float x, View2<const float> tz,
                                               int32_t ly, float fy, TableHint& hx, float& z) {
    const int32_t lx = detail::hunted_bracket(hx, tx.p, nx, x);
    if (lx == 0) return false;
    z = detail::grid_value(tz, lx, detail::fraction(tx.p, lx, x), ly, fy);
    return true;
}

inline void serch1(OutChannel& report, View1<const float> tx, float x, int32_t nx, float& frac, int32_t& l,
                   int32_t& ierr, TableHint& hint) {
    const int32_t k = nx <= tx.n ? detail::hunted_bracket(hint, tx.p, nx, x) : 0;
    if (k != 0) {
        l = k;
        ierr = 0;
        frac = detail::fraction(tx.p, k, x);
        return;
    }
    detail::serch1_hunt(report, tx, x, nx, frac, l, ierr, hint);
}

inline float value2(OutChannel& report, View1<const float> tx, int32_t nx, float x, View1<const float> ty, int32_t ny,
                    float y, View2<const float> tz, TableHint& hx, TableHint& hy) {
    float z = 0.0f;
    if (detail::bilinear_from_hints(tx, nx, x, ty, ny, y, tz, hx, hy, z)) return z;
    return detail::value2_hunt(report, tx, nx, x, ty, ny, y, tz, hx, hy);
}

// Inside both tables (inclusive for x, strict for y) value2 with iextrp 1
// extrapolates nothing and gives the bilinear value.
inline float value2_extrapolated(OutChannel& report, View1<const float> tx, int32_t nx, float x, View1<const float> ty,
                                 int32_t ny, float y, View2<const float> tz, TableHint& hx, TableHint& hy) {
    float z = 0.0f;
    if (ny >= 1 && ny <= ty.n && ty.p[0] < y && y < ty.p[ny - 1] &&
        detail::bilinear_from_hints(tx, nx, x, ty, ny, y, tz, hx, hy, z))
        return z;
    return detail::value2_extrapolated_hunt(report, tx, nx, x, ty, ny, y, tz, hx, hy);
}

// The search of y is made once for both tables; the search of x in the
// second starts from the bracket found in the first, which it keeps at once
// when the two tables are on one grid.
inline void value2_pair(OutChannel& report, View1<const float> tx1, View1<const float> tx2, int32_t nx, float x,
                        View1<const float> ty, int32_t ny, float y, View2<const float> tz1, View2<const float> tz2,
                        float& z1, float& z2, TableHint& hx1, TableHint& hx2, TableHint& hy) {
    if (nx <= tx1.n && nx <= tx2.n && ny <= ty.n && nx <= tz1.n1 && ny <= tz1.n2 && nx <= tz2.n1 && ny <= tz2.n2) {
        const int32_t ly = detail::hunted_bracket(hy, ty.p, ny, y);
        const int32_t lx1 = ly != 0 ? detail::hunted_bracket(hx1, tx1.p, nx, x) : 0;
        if (lx1 != 0) hx2.l = lx1;
        const int32_t lx2 = lx1 != 0 ? detail::hunted_bracket(hx2, tx2.p, nx, x) : 0;
        if (lx2 != 0) {
            const float fy = detail::fraction(ty.p, ly, y);
            z1 = detail::grid_value(tz1, lx1, detail::fraction(tx1.p, lx1, x), ly, fy);
            z2 = detail::grid_value(tz2, lx2, detail::fraction(tx2.p, lx2, x), ly, fy);
            return;
        }
    }
    detail::value2_pair_hunt(report, tx1, tx2, nx, x, ty, ny, y, tz1, tz2, z1, z2, hx1, hx2, hy);
}

}  // namespace quorvel::extra
