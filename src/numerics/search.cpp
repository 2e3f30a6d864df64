#include "numerics/search.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "io/format.h"

namespace quorvel::extra {

namespace {

// A count of entries in use larger than the table handed over is a program
// fault: it is reported before anything is read.
void check_count(int32_t n, int32_t size) {
    if (n > size) index_fault(n, size);
}

// Blank line, then the out-of-table line with l, nx, x, tx(1) and tx(nx).
// A table without entries prints zero for the entries it does not have.
void outside_message(OutChannel& report, View1<const float> tx, float x, int32_t nx, int32_t l) {
    const float first = nx >= 1 ? tx(1) : 0.0f;
    const float last = nx >= 1 ? tx(nx) : 0.0f;
    report.blank();
    report.line(Line()
                             .A("INPUT TO SERCH1 OUTSIDE TABLE (L,NX,X,TX(L),TX(NX)=")
                             .I(4, l)
                             .I(4, nx)
                             .X(4)
                             .F(15, 7, x)
                             .F(15, 7, first)
                             .F(15, 7, last));
}

// Failure of a walk that left the table. After the range test it cannot
// happen (tx(1) and tx(nx) stop the walk), even for an unordered table; it
// is kept as a guard. The message shows the index the walk reached; the index
// handed back is kept inside 1..nx-1.
void walk_failed(OutChannel& report, View1<const float> tx, float x, int32_t nx, int32_t& l, int32_t& ierr) {
    ierr = 1;
    outside_message(report, tx, x, nx, l);
    if (l < 1) l = 1;
    if (l > nx - 1) l = nx - 1;
}

// Fewer than two entries: no bracket exists.
void too_short(OutChannel& report, View1<const float> tx, float x, int32_t nx, float& frac, int32_t& l, int32_t& ierr) {
    l = 1;
    frac = 0.0f;
    ierr = 1;
    outside_message(report, tx, x, nx, l);
}

// Bracket of v in the ascending table t(1..n) for the lookup. On failure the
// search has printed its message and the bracket is clamped to the table
// edge: `edge` is -1 below the table, +1 above it, 0 otherwise (inside, or a
// NaN argument, or an unordered table, where l is kept in 1..n-1 and the
// fraction is 0).
struct Bracket {
    int32_t l = 1;
    float f = 0.0f;
    int32_t edge = 0;
    bool found = true;  // the search succeeded and printed nothing
};

Bracket bracket(OutChannel& report, View1<const float> t, int32_t n, float v) {
    Bracket b;
    int32_t ierr = 0;
    serch1(report, t, v, n, b.f, b.l, ierr);
    if (ierr == 0) return b;
    b.found = false;
    b.f = 0.0f;
    if (n >= 2 && v > t(n)) {
        b.edge = 1;
    } else if (n < 2 || v < t(1)) {
        b.edge = -1;
    }
    return b;
}

// tz along the first argument on grid line j, at the bracket bx.
float along_x(View2<const float> tz, const Bracket& bx, int32_t nx, int32_t j) {
    if (bx.edge < 0) return tz(1, j);
    if (bx.edge > 0) return tz(nx, j);
    return tz(bx.l, j) + (tz(bx.l + 1, j) - tz(bx.l, j)) * bx.f;
}

// Combines the values z(j) of grid lines j along the second argument at the
// bracket by.
template <class Z>
float along_y(const Bracket& by, int32_t ny, Z z) {
    if (by.edge < 0) return z(1);
    if (by.edge > 0) return z(ny);
    const float z1 = z(by.l);
    const float z2 = z(by.l + 1);
    return (z2 - z1) * by.f + z1;
}

// The bilinear value at the brackets found.
float interpolate(const Bracket& bx, int32_t nx, float x, const Bracket& by, int32_t ny, float y, View2<const float> tz) {
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<float>::quiet_NaN();
    return along_y(by, ny, [&](int32_t j) { return along_x(tz, bx, nx, j); });
}

// Bilinear interpolation, second argument searched first.
float bilinear(OutChannel& report, View1<const float> tx, int32_t nx, float x, View1<const float> ty, int32_t ny, float y,
               View2<const float> tz) {
    const Bracket by = bracket(report, ty, ny, y);
    const Bracket bx = bracket(report, tx, nx, x);
    return interpolate(bx, nx, x, by, ny, y, tz);
}

// The hint bound to table t of n entries in use, made anew when it was made
// on another table. A table that does not ascend leaves the hint unbound, so
// it is looked at anew on every search (which goes the walk's way).
const TableHint& bind(TableHint& hint, const float* t, int32_t n) {
    if (hint.table != t || hint.n != n) {
        bool ascending = n >= 2;
        for (int32_t i = 1; ascending && i < n; ++i) ascending = t[i - 1] <= t[i];
        hint = TableHint{ascending ? t : nullptr, n, ascending, n / 2, n / 2};
    }
    return hint;
}

}  // namespace

void serch1(OutChannel& report, View1<const float> tx, float x, int32_t nx, float& frac, int32_t& l, int32_t& ierr) {
    check_count(nx, tx.size());
    ierr = 0;
    if (nx < 2) {
        too_short(report, tx, x, nx, frac, l, ierr);
        return;
    }
    l = nx / 2;
    // Written so that a NaN argument (or a NaN end entry) fails the range test.
    if (!(tx(1) <= x && x <= tx(nx))) {
        ierr = 1;
        outside_message(report, tx, x, nx, l);
        return;
    }
    // Step walk from the middle; it never reverses, so it ends. Every entry
    // it reads has an index in 1..nx, checked against the view above, so the
    // walk reads the entries directly.
    const float* const t = tx.p;
    for (;;) {
        const float b = t[l - 1];
        const float c = t[l];
        if (b > x) {
            --l;
            if (l <= 0) {
                walk_failed(report, tx, x, nx, l, ierr);
                return;
            }
        } else if (x > c) {
            ++l;
            if (l > nx) {
                walk_failed(report, tx, x, nx, l, ierr);
                return;
            }
            if (l == nx) {
                frac = 1.0f;
                l = nx - 1;
                return;
            }
        } else {
            frac = (x - b) / (c - b);
            return;
        }
    }
}

void detail::serch1_hunt(OutChannel& report, View1<const float> tx, float x, int32_t nx, float& frac, int32_t& l,
                         int32_t& ierr, TableHint& hint) {
    check_count(nx, tx.size());
    bind(hint, tx.p, nx);
    // Anything but an ascending table with x inside it goes the walk's way,
    // which prints what it has to print.
    if (!hint.ascending || !(tx.p[0] <= x && x <= tx.p[nx - 1])) {
        serch1(report, tx, x, nx, frac, l, ierr);
        return;
    }
    ierr = 0;
    const float* const t = tx.p;
    l = detail::hunt(t, nx, x, hint.l, hint.m);
    hint.l = l;
    frac = detail::fraction(t, l, x);
}

void serchd(OutChannel& report, View1<const float> tx, float x, int32_t nx, float& frac, int32_t& l, int32_t& ierr) {
    check_count(nx, tx.size());
    ierr = 0;
    if (nx < 2) {
        too_short(report, tx, x, nx, frac, l, ierr);
        return;
    }
    l = nx / 2;
    if (!(x <= tx(1) && tx(nx) <= x)) {
        ierr = 1;
        outside_message(report, tx, x, nx, l);
        return;
    }
    const float* const t = tx.p;
    for (;;) {
        const float b = t[l - 1];
        const float c = t[l];
        if (c > x) {
            ++l;
            if (l > nx) {
                walk_failed(report, tx, x, nx, l, ierr);
                return;
            }
            if (l == nx) {
                frac = 1.0f;
                l = nx - 1;
                return;
            }
        } else if (x > b) {
            --l;
            if (l <= 0) {
                walk_failed(report, tx, x, nx, l, ierr);
                return;
            }
        } else {
            frac = (b - x) / (b - c);
            return;
        }
    }
}

float value2(OutChannel& report, View1<const float> tx, int32_t nx, float x, View1<const float> ty, int32_t ny, float y,
             View2<const float> tz, int32_t iextrp) {
    check_count(nx, tx.size());
    check_count(ny, ty.size());
    if (nx < 1 || ny < 1) {
        // No grid point at all: the searches print their messages, and there
        // is no value to give.
        float f = 0.0f;
        int32_t l = 0, ierr = 0;
        serch1(report, ty, y, ny, f, l, ierr);
        serch1(report, tx, x, nx, f, l, ierr);
        return 0.0f;
    }
    if (iextrp == 0) return bilinear(report, tx, nx, x, ty, ny, y, tz);

    // The first argument is extrapolated along the two end grid points on its
    // side (strict tests); a one-point first table cannot be extrapolated and
    // goes to its search, which reports it.
    const bool x_below = nx >= 2 && tx(1) > x;
    const bool x_above = nx >= 2 && x > tx(nx);
    auto line = [&](int32_t j) {
        return x_below ? xtrpl1(tx(1), tx(2), x, tz(1, j), tz(2, j))
                       : xtrpl2(tx(nx - 1), tx(nx), x, tz(nx - 1, j), tz(nx, j));
    };

    // The second argument is never extrapolated (inclusive tests): at or
    // beyond an end its edge grid line is used alone.
    int32_t j = 0;
    if (ty(1) >= y) {
        j = 1;
    } else if (y >= ty(ny)) {
        j = ny;
    }
    if (j == 0) {
        if (!x_below && !x_above) return bilinear(report, tx, nx, x, ty, ny, y, tz);
        const Bracket by = bracket(report, ty, ny, y);
        if (std::isnan(y)) return std::numeric_limits<float>::quiet_NaN();
        return along_y(by, ny, line);
    }
    if (x_below || x_above) return line(j);
    const Bracket bx = bracket(report, tx, nx, x);
    if (std::isnan(x)) return std::numeric_limits<float>::quiet_NaN();
    return along_x(tz, bx, nx, j);
}

float xtrpl1(float x1, float x2, float x, float y1, float y2) {
    const float slope_run = (x2 - x) * (y2 - y1);
    return y2 - slope_run / (x2 - x1);
}

float xtrpl2(float x1, float x2, float x, float y1, float y2) {
    const float slope_run = (x - x1) * (y2 - y1);
    return y1 + slope_run / (x2 - x1);
}

namespace {

// Both tables ascend and hold their arguments (so neither is NaN), and every
// grid point the bilinear value reads is inside tz: the value is the one
// bilinear() gives, with the brackets hunted and the grid read directly.
// False, with nothing computed, otherwise.
[[gnu::always_inline]] inline bool hunted_bilinear(View1<const float> tx, int32_t nx, float x, View1<const float> ty, int32_t ny, float y,
                     View2<const float> tz, TableHint& hx, TableHint& hy, float& z) {
    const float* const px = tx.p;
    const float* const py = ty.p;
    if (!bind(hx, px, nx).ascending || !bind(hy, py, ny).ascending) return false;
    if (!(px[0] <= x && x <= px[nx - 1] && py[0] <= y && y <= py[ny - 1])) return false;
    if (nx > tz.n1 || ny > tz.n2) return false;
    const int32_t ly = detail::hunt(py, ny, y, hy.l, hy.m);
    const int32_t lx = detail::hunt(px, nx, x, hx.l, hx.m);
    hy.l = ly;
    hx.l = lx;
    const float fy = detail::fraction(py, ly, y);
    const float fx = detail::fraction(px, lx, x);
    z = detail::grid_value(tz, lx, fx, ly, fy);
    return true;
}

}  // namespace

float detail::value2_hunt(OutChannel& report, View1<const float> tx, int32_t nx, float x, View1<const float> ty,
                          int32_t ny, float y, View2<const float> tz, TableHint& hx, TableHint& hy) {
    check_count(nx, tx.size());
    check_count(ny, ty.size());
    float z = 0.0f;
    if (hunted_bilinear(tx, nx, x, ty, ny, y, tz, hx, hy, z)) return z;
    return value2(report, tx, nx, x, ty, ny, y, tz, 0);
}

float detail::value2_extrapolated_hunt(OutChannel& report, View1<const float> tx, int32_t nx, float x,
                                       View1<const float> ty, int32_t ny, float y, View2<const float> tz, TableHint& hx,
                                       TableHint& hy) {
    check_count(nx, tx.size());
    check_count(ny, ty.size());
    // Inside both tables (inclusive for x, strict for y) value2 extrapolates
    // nothing and gives the bilinear value.
    float z = 0.0f;
    if (ny >= 1 && ty.p[0] < y && y < ty.p[ny - 1] && hunted_bilinear(tx, nx, x, ty, ny, y, tz, hx, hy, z)) return z;
    return value2(report, tx, nx, x, ty, ny, y, tz, 1);
}

void value2_pair(OutChannel& report, View1<const float> tx1, View1<const float> tx2, int32_t nx, float x,
                 View1<const float> ty, int32_t ny, float y, View2<const float> tz1, View2<const float> tz2, float& z1,
                 float& z2) {
    check_count(nx, tx1.size());
    check_count(ny, ty.size());
    if (nx < 1 || ny < 1) {
        z1 = value2(report, tx1, nx, x, ty, ny, y, tz1, 0);
        z2 = value2(report, tx2, nx, x, ty, ny, y, tz2, 0);
        return;
    }
    const Bracket by = bracket(report, ty, ny, y);
    const Bracket bx1 = bracket(report, tx1, nx, x);
    z1 = interpolate(bx1, nx, x, by, ny, y, tz1);
    check_count(nx, tx2.size());
    // A search that printed its message is made again, so that the second
    // lookup prints it too; one that found its bracket on the same grid
    // would find the same one.
    const Bracket by2 = by.found ? by : bracket(report, ty, ny, y);
    const bool same_grid = std::memcmp(tx1.p, tx2.p, static_cast<size_t>(nx) * sizeof(float)) == 0;
    const Bracket bx2 = bx1.found && same_grid ? bx1 : bracket(report, tx2, nx, x);
    z2 = interpolate(bx2, nx, x, by2, ny, y, tz2);
}

void detail::value2_pair_hunt(OutChannel& report, View1<const float> tx1, View1<const float> tx2, int32_t nx, float x,
                              View1<const float> ty, int32_t ny, float y, View2<const float> tz1,
                              View2<const float> tz2, float& z1, float& z2, TableHint& hx1, TableHint& hx2,
                              TableHint& hy) {
    check_count(nx, tx1.size());
    check_count(ny, ty.size());
    // The second table's count is checked where value2_pair checks it, after
    // the first look-up; the hunt reads it only when it is in the view.
    float a = 0.0f, b = 0.0f;
    if (hunted_bilinear(tx1, nx, x, ty, ny, y, tz1, hx1, hy, a) && nx <= tx2.size() &&
        hunted_bilinear(tx2, nx, x, ty, ny, y, tz2, hx2, hy, b)) {
        z1 = a;
        z2 = b;
        return;
    }
    value2_pair(report, tx1, tx2, nx, x, ty, ny, y, tz1, tz2, z1, z2);
}

}  // namespace quorvel::extra
