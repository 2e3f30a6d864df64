// The hunted searches and look-ups against the walk from the middle: the same
// bracket, fraction (bits), status and report text for every table and
// argument, whatever the hint holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "numerics/search.h"
#include "tests/support/test_state.h"

namespace quorvel::extra {
namespace {

using testing::Harness;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

View1<const float> view(const std::vector<float>& v) { return {v.data(), static_cast<int32_t>(v.size())}; }

// The step walk from the middle, as the search is defined (messages left out:
// ierr 1 where it prints one).
void walk(const std::vector<float>& tx, float x, int32_t nx, float& frac, int32_t& l, int32_t& ierr) {
    ierr = 0;
    if (nx < 2) {
        l = 1;
        frac = 0.0f;
        ierr = 1;
        return;
    }
    l = nx / 2;
    if (!(tx[0] <= x && x <= tx[nx - 1])) {
        ierr = 1;
        return;
    }
    for (;;) {
        if (tx[l - 1] > x) {
            l = l - 1;
            if (l <= 0) {
                ierr = 1;
                l = 1;
                return;
            }
        } else if (x > tx[l]) {
            l = l + 1;
            if (l > nx) {
                ierr = 1;
                l = nx - 1;
                return;
            }
            if (l == nx) {
                frac = 1.0f;
                l = nx - 1;
                return;
            }
        } else {
            frac = (x - tx[l - 1]) / (tx[l] - tx[l - 1]);
            return;
        }
    }
}

// Random tables of the kinds a search meets: strictly ascending, ascending
// with repeated entries, unordered, and with a NaN or an infinite entry.
std::vector<float> random_table(std::mt19937& rng, int32_t n, int kind) {
    std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
    std::vector<float> t(n);
    for (float& v : t) v = kind == 1 ? static_cast<float>(rng() % 6) : u(rng);
    if (kind <= 1 || kind == 3) std::sort(t.begin(), t.end());
    if (kind == 3) t[rng() % n] = (rng() % 2) ? kNaN : kInf;
    return t;
}

// Arguments inside, on each grid point and just beside it, at both ends,
// outside and not a number.
float random_argument(std::mt19937& rng, const std::vector<float>& t) {
    const float lo = *std::min_element(t.begin(), t.end());
    const float hi = *std::max_element(t.begin(), t.end());
    const float grid = t[rng() % t.size()];
    switch (rng() % 9) {
        case 0:
        case 1:
            return grid;
        case 2:
            return std::nextafter(grid, kInf);
        case 3:
            return std::nextafter(grid, -kInf);
        case 4:
            return (rng() % 2) ? t.front() : t.back();
        case 5:
            return (rng() % 2) ? lo - 1.0f : hi + 1.0f;
        case 6:
            return (rng() % 2) ? kNaN : ((rng() % 2) ? kInf : -kInf);
        default:
            return std::uniform_real_distribution<float>(lo, hi)(rng);
    }
}

TEST(HuntedSearch, FindsWhatTheWalkFinds) {
    std::mt19937 rng(20240527);
    int64_t compared = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const int32_t n = 1 + static_cast<int32_t>(rng() % 16);
        const std::vector<float> t = random_table(rng, n, static_cast<int>(rng() % 4));
        TableHint hint;
        // A run of searches on one table, each hunting from the last; now and
        // then the hint is spoiled, as a hint carried from anywhere may be.
        for (int k = 0; k < 12; ++k) {
            if (k % 5 == 4) hint.l = static_cast<int32_t>(rng() % 40) - 10;
            const float x = random_argument(rng, t);
            Harness hunted, walked;
            float f1 = -7.0f, f2 = -7.0f;
            int32_t l1 = -7, l2 = -7, e1 = -7, e2 = -7;
            serch1(hunted.s().units.report, view(t), x, n, f1, l1, e1, hint);
            walk(t, x, n, f2, l2, e2);
            const std::string where = "n=" + std::to_string(n) + " x=" + std::to_string(x) + " trial " +
                                      std::to_string(trial) + "." + std::to_string(k);
            ASSERT_EQ(e1, e2) << where;
            if (e1 == 0) {
                ASSERT_EQ(l1, l2) << where;
                ASSERT_EQ(std::bit_cast<uint32_t>(f1), std::bit_cast<uint32_t>(f2)) << where;
            }
            // The messages of the search without a hint, to the letter.
            float f3 = 0.0f;
            int32_t l3 = 0, e3 = 0;
            serch1(walked.s().units.report, view(t), x, n, f3, l3, e3);
            ASSERT_EQ(hunted.report.str(), walked.report.str()) << where;
            ASSERT_EQ(l1, l3) << where;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 4000 * 12);
}

TEST(HuntedSearch, FollowsTheTableItIsGiven) {
    // One hint handed a second table, of another length and then at another
    // address, still finds what the walk finds on it.
    const std::vector<float> a = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<float> b = {5, 4, 3, 2, 1};  // descending: the walk's own way
    const std::vector<float> c = {-3, -2, -1};
    // Ascending in its first two entries only: a hint made on those two must
    // not take the whole table for ascending (the walk from the middle ends
    // at 1 <= 1.5 < 2, not in the first bracket).
    const std::vector<float> d = {0, 5, 1, 2, 3, 4, 6, 7};
    TableHint hint;
    struct Step {
        const std::vector<float>* t;
        int32_t n;
        float x;
    };
    const Step steps[] = {{&a, 10, 8.5f}, {&a, 6, 5.0f}, {&b, 5, 3.0f}, {&b, 5, 4.5f},
                          {&c, 3, -2.0f}, {&a, 10, 1.0f}, {&d, 2, 0.5f}, {&d, 8, 1.5f}};
    for (const Step& s : steps) {
        Harness h1, h2;
        float f1 = 0, f2 = 0;
        int32_t l1 = 0, l2 = 0, e1 = 0, e2 = 0;
        serch1(h1.s().units.report, View1<const float>{s.t->data(), s.n}, s.x, s.n, f1, l1, e1, hint);
        serch1(h2.s().units.report, View1<const float>{s.t->data(), s.n}, s.x, s.n, f2, l2, e2);
        EXPECT_EQ(l1, l2) << s.x;
        EXPECT_EQ(e1, e2) << s.x;
        EXPECT_EQ(std::bit_cast<uint32_t>(f1), std::bit_cast<uint32_t>(f2)) << s.x;
        EXPECT_EQ(h1.report.str(), h2.report.str()) << s.x;
    }
}

// One look-up both ways: the value's bits, the report text, and whether it
// faulted.
struct Lookup {
    uint32_t bits = 0;
    std::string report;
    bool fault = false;
};

template <class F>
Lookup look_up(F&& f) {
    Harness h;
    Lookup r;
    try {
        r.bits = std::bit_cast<uint32_t>(f(h.s().units.report));
    } catch (const std::out_of_range&) {
        r.fault = true;
    }
    r.report = h.report.str();
    return r;
}

TEST(HuntedLookup, GivesWhatValue2Gives) {
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> u(-50.0f, 50.0f);
    int64_t fast = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const int32_t nx = 1 + static_cast<int32_t>(rng() % 9);
        const int32_t ny = 1 + static_cast<int32_t>(rng() % 7);
        const std::vector<float> tx = random_table(rng, nx, static_cast<int>(rng() % 4));
        const std::vector<float> ty = random_table(rng, ny, static_cast<int>(rng() % 4));
        // Now and then a grid of fewer rows than the table has entries: the
        // look-up must fault where value2 does.
        const int32_t rows = trial % 17 == 0 ? std::max(nx - 1, 1) : nx + static_cast<int32_t>(rng() % 2);
        std::vector<float> tz(static_cast<size_t>(rows) * ny);
        for (float& v : tz) v = u(rng);
        const View2<const float> z{tz.data(), rows, ny};
        TableHint hx, hy, ex, ey;
        for (int k = 0; k < 10; ++k) {
            const float x = random_argument(rng, tx);
            const float y = random_argument(rng, ty);
            const std::string where = "nx=" + std::to_string(nx) + " ny=" + std::to_string(ny) + " x=" + std::to_string(x) +
                                      " y=" + std::to_string(y) + " trial " + std::to_string(trial);
            for (int32_t iextrp : {0, 1}) {
                TableHint& h1 = iextrp ? ex : hx;
                TableHint& h2 = iextrp ? ey : hy;
                const Lookup hunted = look_up([&](OutChannel& r) {
                    return iextrp ? value2_extrapolated(r, view(tx), nx, x, view(ty), ny, y, z, h1, h2)
                                  : value2(r, view(tx), nx, x, view(ty), ny, y, z, h1, h2);
                });
                const Lookup plain =
                    look_up([&](OutChannel& r) { return value2(r, view(tx), nx, x, view(ty), ny, y, z, iextrp); });
                ASSERT_EQ(hunted.fault, plain.fault) << where << " iextrp " << iextrp;
                ASSERT_EQ(hunted.bits, plain.bits) << where << " iextrp " << iextrp;
                ASSERT_EQ(hunted.report, plain.report) << where << " iextrp " << iextrp;
                if (plain.report.empty() && !plain.fault) ++fast;
            }
        }
    }
    // Most look-ups were inside their tables, where the hunt does the work.
    EXPECT_GT(fast, 20000);
}

TEST(HuntedLookup, TheFirstLookUpBindsTheHintsTheNextOnesUse) {
    // The values are the same whether or not a hint is ever bound; only the
    // binding shows that the look-ups after the first take the quick way.
    const std::vector<float> tx = {0.0f, 1.0f, 2.0f, 3.0f}, ty = {10.0f, 20.0f, 30.0f};
    std::vector<float> tz(tx.size() * ty.size(), 1.0f);
    const View2<const float> z{tz.data(), 4, 3};
    testing::Harness h;
    for (int32_t iextrp : {0, 1}) {
        TableHint hx, hy;
        for (float x : {0.5f, 2.5f}) {
            if (iextrp)
                value2_extrapolated(h.s().units.report, view(tx), 4, x, view(ty), 3, 15.0f, z, hx, hy);
            else
                value2(h.s().units.report, view(tx), 4, x, view(ty), 3, 15.0f, z, hx, hy);
        }
        EXPECT_EQ(hx.table, tx.data()) << "iextrp " << iextrp;
        EXPECT_EQ(hy.table, ty.data()) << "iextrp " << iextrp;
        EXPECT_EQ(hx.l, 3) << "iextrp " << iextrp;  // the last bracket found, 2 <= 2.5 < 3
    }
}

TEST(HuntedLookup, PairGivesWhatValue2PairGives) {
    // Two tables on one second grid, their first grids the same or not, the
    // second view now and then shorter than the count: values, messages and
    // faults as the pair look-up without hints.
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> u(-50.0f, 50.0f);
    for (int trial = 0; trial < 2000; ++trial) {
        const int32_t nx = 1 + static_cast<int32_t>(rng() % 8);
        const int32_t ny = 1 + static_cast<int32_t>(rng() % 6);
        const std::vector<float> tx1 = random_table(rng, nx, static_cast<int>(rng() % 4));
        const std::vector<float> tx2 = trial % 2 ? tx1 : random_table(rng, nx, static_cast<int>(rng() % 4));
        const std::vector<float> ty = random_table(rng, ny, static_cast<int>(rng() % 4));
        const int32_t n2 = trial % 13 == 0 ? nx - 1 : nx;
        std::vector<float> z1(static_cast<size_t>(nx) * ny), z2(z1.size());
        for (float& v : z1) v = u(rng);
        for (float& v : z2) v = u(rng);
        const View2<const float> v1{z1.data(), nx, ny}, v2{z2.data(), nx, ny};
        TableHint h1, h2, hy;
        for (int k = 0; k < 8; ++k) {
            const float x = random_argument(rng, tx1);
            const float y = random_argument(rng, ty);
            float a1 = 0, b1 = 0, a2 = 0, b2 = 0;
            const Lookup hunted = look_up([&](OutChannel& r) {
                value2_pair(r, view(tx1), View1<const float>{tx2.data(), n2}, nx, x, view(ty), ny, y, v1, v2, a1, b1, h1, h2,
                            hy);
                return a1 - b1;
            });
            const Lookup plain = look_up([&](OutChannel& r) {
                value2_pair(r, view(tx1), View1<const float>{tx2.data(), n2}, nx, x, view(ty), ny, y, v1, v2, a2, b2);
                return a2 - b2;
            });
            const std::string where = "x=" + std::to_string(x) + " y=" + std::to_string(y) + " trial " + std::to_string(trial);
            ASSERT_EQ(hunted.fault, plain.fault) << where;
            ASSERT_EQ(hunted.report, plain.report) << where;
            if (!plain.fault) {
                ASSERT_EQ(std::bit_cast<uint32_t>(a1), std::bit_cast<uint32_t>(a2)) << where;
                ASSERT_EQ(std::bit_cast<uint32_t>(b1), std::bit_cast<uint32_t>(b2)) << where;
            }
        }
    }
}

// Ascending tables of n entries as engine data hold them: strictly
// ascending, with runs of repeated entries, and with infinite ends.
std::vector<float> ascending_table(std::mt19937& rng, int32_t n, int kind) {
    std::vector<float> t(n);
    float v = std::uniform_real_distribution<float>(-3000.0f, 3000.0f)(rng);
    for (float& e : t) {
        e = v;
        const bool repeat = kind == 1 && rng() % 3 == 0;
        if (!repeat) v += std::uniform_real_distribution<float>(0.01f, 500.0f)(rng);
    }
    if (kind == 2) {
        if (rng() % 2) t.front() = -kInf;
        if (rng() % 2 || t.front() != -kInf) t.back() = kInf;
    }
    return t;
}

// Every grid point and the floats on each side of it, the middle of every
// bracket, both sides of the table, zeros of both signs, infinities and NaN.
std::vector<float> edge_arguments(const std::vector<float>& t) {
    std::vector<float> a = {0.0f, -0.0f, kInf, -kInf, kNaN};
    for (size_t i = 0; i < t.size(); ++i) {
        a.insert(a.end(), {t[i], std::nextafter(t[i], kInf), std::nextafter(t[i], -kInf)});
        if (i + 1 < t.size()) a.push_back(t[i] + (t[i + 1] - t[i]) / 2.0f);
    }
    a.insert(a.end(), {t.front() - 1.0f, t.back() + 1.0f});
    return a;
}

// Hints to start from: outside the brackets on both sides, the ends, and
// both sides of the middle.
std::vector<int32_t> hint_states(int32_t n) {
    const int32_t m = n / 2;
    return {-1, 0, 1, 2, m - 1, m, m + 1, n - 2, n - 1, n, n + 1};
}

TEST(HuntedSearch, EveryHintOnEveryEdgeArgument) {
    // Each search starts from a hint bound to its table but holding any
    // bracket: the bracket it holds when that is still the one (grid points
    // on either side of the middle included), one it hunts to, or none.
    std::mt19937 rng(8128);
    Harness hunted, walked;
    int64_t kept = 0, moved = 0;
    for (int32_t n : {2, 3, 4, 5, 6, 7, 9, 10, 13, 14, 28, 29, 30}) {
        for (int kind = 0; kind < 3; ++kind) {
            const std::vector<float> t = ascending_table(rng, n, kind);
            TableHint hint;
            float f = 0.0f;
            int32_t l = 0, e = 0;
            serch1(hunted.s().units.report, view(t), t[0], n, f, l, e, hint);  // binds the hint
            for (int32_t start : hint_states(n)) {
                for (float x : edge_arguments(t)) {
                    hint.l = start;
                    hunted.report.str("");
                    walked.report.str("");
                    float f1 = -7.0f, f2 = -7.0f, f3 = -7.0f;
                    int32_t l1 = -7, l2 = -7, l3 = -7, e1 = -7, e2 = -7, e3 = -7;
                    serch1(hunted.s().units.report, view(t), x, n, f1, l1, e1, hint);
                    walk(t, x, n, f2, l2, e2);
                    serch1(walked.s().units.report, view(t), x, n, f3, l3, e3);
                    const std::string where = "n=" + std::to_string(n) + " kind " + std::to_string(kind) +
                                              " hint " + std::to_string(start) + " x=" + std::to_string(x);
                    ASSERT_EQ(e1, e2) << where;
                    ASSERT_EQ(l1, l3) << where;
                    ASSERT_EQ(std::bit_cast<uint32_t>(f1), std::bit_cast<uint32_t>(f3)) << where;
                    ASSERT_EQ(hunted.report.str(), walked.report.str()) << where;
                    if (e1 == 0) {
                        ASSERT_EQ(l1, l2) << where;
                        ASSERT_EQ(std::bit_cast<uint32_t>(f1), std::bit_cast<uint32_t>(f2)) << where;
                        ++(l1 == start ? kept : moved);
                    }
                }
            }
        }
    }
    // Both ways of finding the bracket were taken, many times.
    EXPECT_GT(kept, 500);
    EXPECT_GT(moved, 5000);
}

// The bilinear value at the walk's brackets, as the look-up defines it: along
// the first argument on the two grid lines, then between them.
float walked_bilinear(const std::vector<float>& tx, float x, const std::vector<float>& ty, float y,
                      const std::vector<float>& tz, int32_t rows) {
    float fx = 0.0f, fy = 0.0f;
    int32_t lx = 0, ly = 0, ex = 0, ey = 0;
    walk(tx, x, static_cast<int32_t>(tx.size()), fx, lx, ex);
    walk(ty, y, static_cast<int32_t>(ty.size()), fy, ly, ey);
    EXPECT_EQ(ex + ey, 0);
    auto z = [&](int32_t i, int32_t j) { return tz[(i - 1) + static_cast<size_t>(rows) * (j - 1)]; };
    const float z1 = z(lx, ly) + (z(lx + 1, ly) - z(lx, ly)) * fx;
    const float z2 = z(lx, ly + 1) + (z(lx + 1, ly + 1) - z(lx, ly + 1)) * fx;
    return (z2 - z1) * fy + z1;
}

TEST(HuntedLookup, EveryHintOnTheEngineGrids) {
    // The engine model's grids (entries in use, and rows and columns of the
    // array they sit in): maximum EPR, thrust, the TSFC pages, idle. Every
    // pair of hint states, at edge arguments on both axes, both look-ups.
    struct Shape {
        int32_t nx, ny, rows, cols;
    };
    // The last two have a grid of one row or column fewer than the table has
    // entries: a look-up in the last bracket faults, with a hint or without.
    const Shape shapes[] = {{13, 5, 13, 7},  {14, 10, 14, 10}, {30, 6, 30, 8}, {30, 7, 30, 8}, {28, 6, 30, 8},
                            {29, 6, 30, 8},  {10, 10, 10, 10}, {14, 10, 13, 10}, {13, 5, 13, 4}};
    std::mt19937 rng(31337);
    std::uniform_real_distribution<float> u(-50.0f, 50.0f);
    Harness h1, h2;
    int64_t inside = 0;
    for (const Shape& sh : shapes) {
        for (int kind = 0; kind < 3; ++kind) {
            const std::vector<float> tx = ascending_table(rng, sh.nx, kind);
            const std::vector<float> ty = ascending_table(rng, sh.ny, kind);
            std::vector<float> tz(static_cast<size_t>(sh.rows) * sh.cols);
            for (float& v : tz) v = u(rng);
            const View1<const float> vx = view(tx), vy = view(ty);
            const View2<const float> z{tz.data(), sh.rows, sh.cols};
            std::vector<float> xs = edge_arguments(tx), ys = edge_arguments(ty);
            std::shuffle(xs.begin(), xs.end(), rng);
            std::shuffle(ys.begin(), ys.end(), rng);
            xs.resize(std::min<size_t>(xs.size(), 16));
            ys.resize(std::min<size_t>(ys.size(), 8));
            // The last bracket of each table is always among them.
            for (auto* a : {&xs, &ys}) {
                const std::vector<float>& t = a == &xs ? tx : ty;
                a->insert(a->end(), {t.back(), std::nextafter(t.back(), -kInf), t[t.size() - 2]});
            }
            TableHint hx, hy;
            for (int32_t iextrp : {0, 1}) {
                for (int32_t sx : hint_states(sh.nx)) {
                    for (int32_t sy : hint_states(sh.ny)) {
                        for (float x : xs) {
                            for (float y : ys) {
                                hx.l = sx;
                                hy.l = sy;
                                h1.report.str("");
                                h2.report.str("");
                                OutChannel& r1 = h1.s().units.report;
                                bool fault_a = false, fault_b = false;
                                float a = 0.0f, b = 0.0f;
                                try {
                                    a = iextrp ? value2_extrapolated(r1, vx, sh.nx, x, vy, sh.ny, y, z, hx, hy)
                                               : value2(r1, vx, sh.nx, x, vy, sh.ny, y, z, hx, hy);
                                } catch (const std::out_of_range&) {
                                    fault_a = true;
                                }
                                try {
                                    b = value2(h2.s().units.report, vx, sh.nx, x, vy, sh.ny, y, z, iextrp);
                                } catch (const std::out_of_range&) {
                                    fault_b = true;
                                }
                                const std::string where =
                                    "nx=" + std::to_string(sh.nx) + " ny=" + std::to_string(sh.ny) + " kind " +
                                    std::to_string(kind) + " iextrp " + std::to_string(iextrp) + " hints " +
                                    std::to_string(sx) + "," + std::to_string(sy) + " x=" + std::to_string(x) +
                                    " y=" + std::to_string(y);
                                ASSERT_EQ(fault_a, fault_b) << where;
                                ASSERT_EQ(std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b)) << where;
                                ASSERT_EQ(h1.report.str(), h2.report.str()) << where;
                                if (fault_b) continue;
                                const bool y_inside = iextrp ? ty.front() < y && y < ty.back()
                                                             : ty.front() <= y && y <= ty.back();
                                if (tx.front() <= x && x <= tx.back() && y_inside) {
                                    ASSERT_EQ(std::bit_cast<uint32_t>(a),
                                              std::bit_cast<uint32_t>(walked_bilinear(tx, x, ty, y, tz, sh.rows)))
                                        << where;
                                    ++inside;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(inside, 100000);
}

TEST(HuntedLookup, PairOnTheIdleGridsFromEveryHint) {
    // The idle tables: two 10 x 10 grids on one Mach grid, their altitude
    // grids equal (at two addresses) or not; the hints of the three searches
    // in any state.
    std::mt19937 rng(2718);
    std::uniform_real_distribution<float> u(-50.0f, 50.0f);
    Harness h1, h2;
    for (int kind = 0; kind < 3; ++kind) {
        for (bool same : {true, false}) {
            const std::vector<float> tx1 = ascending_table(rng, 10, kind);
            // The other altitude grid: some entries moved a third of the way
            // towards the next one (the last towards the one before), so that
            // the two grids share most brackets but not all; the arguments
            // then take in the moved grid points and the points between the
            // two places of each.
            std::vector<float> tx2 = tx1;
            std::vector<float> between;
            if (!same) {
                for (size_t i = 0; i < tx2.size(); ++i) {
                    const float other = i + 1 < tx1.size() ? tx1[i + 1] : tx1[i - 1];
                    const float moved = tx1[i] + (other - tx1[i]) / 3.0f;
                    if (rng() % 3 != 0 || !std::isfinite(moved)) continue;
                    tx2[i] = moved;
                    between.insert(between.end(), {moved, tx1[i] + (moved - tx1[i]) / 2.0f});
                }
            }
            const std::vector<float> ty = ascending_table(rng, 10, kind);
            std::vector<float> z1(100), z2(100);
            for (float& v : z1) v = u(rng);
            for (float& v : z2) v = u(rng);
            const View2<const float> v1{z1.data(), 10, 10}, v2{z2.data(), 10, 10};
            std::vector<float> xs = edge_arguments(tx1), ys = edge_arguments(ty);
            xs.insert(xs.end(), between.begin(), between.end());
            std::shuffle(ys.begin(), ys.end(), rng);
            ys.resize(12);
            TableHint hx1, hx2, hy;
            const std::vector<int32_t> states = hint_states(10);
            for (size_t k = 0; k < states.size() * states.size(); ++k) {
                for (float x : xs) {
                    for (float y : ys) {
                        hx1.l = states[k % states.size()];
                        hx2.l = states[(k / states.size() + k) % states.size()];
                        hy.l = states[k / states.size()];
                        h1.report.str("");
                        h2.report.str("");
                        float a1 = 0, b1 = 0, a2 = 0, b2 = 0;
                        value2_pair(h1.s().units.report, view(tx1), view(tx2), 10, x, view(ty), 10, y, v1, v2, a1, b1,
                                    hx1, hx2, hy);
                        value2_pair(h2.s().units.report, view(tx1), view(tx2), 10, x, view(ty), 10, y, v1, v2, a2, b2);
                        const std::string where = "kind " + std::to_string(kind) + " same " + std::to_string(same) +
                                                  " hints " + std::to_string(k) + " x=" + std::to_string(x) +
                                                  " y=" + std::to_string(y);
                        ASSERT_EQ(std::bit_cast<uint32_t>(a1), std::bit_cast<uint32_t>(a2)) << where;
                        ASSERT_EQ(std::bit_cast<uint32_t>(b1), std::bit_cast<uint32_t>(b2)) << where;
                        ASSERT_EQ(h1.report.str(), h2.report.str()) << where;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace quorvel::extra
