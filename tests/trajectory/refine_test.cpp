// The search for the cheapest flight on stand-in cost curves: what it flies,
// what it keeps, and why it stops.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "trajectory/refine.h"

namespace quorvel {
namespace {

using Curve = std::function<RefinePoint(float)>;

RefinePoint priced(float cost) { return {0.0f, true, cost, true}; }
RefinePoint stopped() { return {0.0f, false, 0.0f, true}; }

struct CurveCase {
    std::string name;
    float upper;                    // per cent
    Curve curve;
    float best_lo, best_hi;         // where the best percentage must lie
    bool on_bound;
    RefineStop stop;
};

// Every flight lies within the bounds, the seeds come first in their
// order, no flight is flown twice, the best is the cheapest candidate
// flown, and no more than ten flights are made.
void expect_well_formed(const CurveCase& c, const RefineSearch& s) {
    ASSERT_LE(s.flights(), 10) << c.name;
    std::vector<float> seeds = {0.0f, 0.1f, 1.0f};
    if (c.upper > 1.0f) seeds.push_back(c.upper);
    for (size_t i = 0; i < seeds.size() && i < s.points.size(); ++i) EXPECT_EQ(s.points[i].pc, seeds[i]) << c.name;
    for (size_t i = 0; i < s.points.size(); ++i) {
        EXPECT_GE(s.points[i].pc, 0.0f) << c.name;
        EXPECT_LE(s.points[i].pc, c.upper) << c.name;
        for (size_t k = 0; k < i; ++k) EXPECT_NE(s.points[i].pc, s.points[k].pc) << c.name;
    }
    if (s.best < 0) return;
    const RefinePoint& b = s.points[static_cast<size_t>(s.best)];
    EXPECT_TRUE(b.candidate) << c.name;
    for (const RefinePoint& p : s.points)
        if (p.candidate) {
            EXPECT_LE(b.cost, p.cost) << c.name << " at " << p.pc;
        }
}

TEST(RefineSearch, FindsTheCheapestFlightOfStandInCurves) {
    const std::vector<CurveCase> cases = {
        // A parabola with its least value at 0.3 %: of the seeds 0.1 is the
        // best, the golden section of [0.1, 1] at 0.444 lowers it, and the next
        // one, at 0.656 on the far side of the least value, does not: the
        // search stops there with the best in [0.1, 1] within 0.2 of 0.3.
        {"inside", 1.0f, [](float q) { return priced(100.0f + 10.0f * (q - 0.3f) * (q - 0.3f)); }, 0.2f, 0.5f,
         false, RefineStop::change},
        // Rising everywhere: the best is the lower bound, and the first
        // section of [0, 0.1] is dearer: no change of the best.
        {"lower bound", 1.0f, [](float q) { return priced(100.0f + 5.0f * q); }, 0.0f, 0.0f, true,
         RefineStop::change},
        // Falling everywhere over a short trip's wide range (the iteration
        // at 6 %): the best is the upper bound.
        {"upper bound", 6.0f, [](float q) { return priced(200.0f - 3.0f * q); }, 6.0f, 6.0f, true,
         RefineStop::change},
        // Flat: the first flight of the search changes nothing, and of equal
        // costs the first found (the seed at 0) is kept.
        {"flat", 1.0f, [](float) { return priced(50.0f); }, 0.0f, 0.0f, true, RefineStop::change},
        // The flights below 0.05 % stop: the seed at 0 is never the best,
        // though the curve falls towards it; the seed at 0.1 is, and the
        // section of the larger side, [0.1, 1], is dearer.
        {"stopped below 0.05", 1.0f,
         [](float q) { return q < 0.05f ? stopped() : priced(100.0f + 5.0f * q); }, 0.05f, 0.1f, false,
         RefineStop::change},
        // No flight is a candidate: nothing is best once the seeds are flown.
        {"all stopped", 1.0f, [](float) { return stopped(); }, -1.0f, -1.0f, false, RefineStop::no_candidate},
    };
    for (const CurveCase& c : cases) {
        const RefineSearch s = search_percentage(c.upper, {}, c.curve);
        expect_well_formed(c, s);
        EXPECT_EQ(s.stop, c.stop) << c.name << ": stopped on " << refine_stop_name(s.stop);
        if (c.best_lo < 0.0f) {
            EXPECT_EQ(s.best, -1) << c.name;
            EXPECT_EQ(s.flights(), 3) << c.name << ": the three seeds only";
            continue;
        }
        ASSERT_GE(s.best, 0) << c.name;
        const float pc = s.points[static_cast<size_t>(s.best)].pc;
        EXPECT_GE(pc, c.best_lo) << c.name;
        EXPECT_LE(pc, c.best_hi) << c.name;
        EXPECT_EQ(s.best_on_bound, c.on_bound) << c.name;
    }
}

TEST(RefineSearch, FlatCurveStopsOnTheFirstFlightAfterTheSeeds) {
    const RefineSearch s = search_percentage(1.0f, {}, [](float) { return priced(50.0f); });
    // Seeds 0, 0.1, 1, then one golden section of [0, 0.1] from 0.
    ASSERT_EQ(s.flights(), 4);
    EXPECT_FLOAT_EQ(s.points[3].pc, 0.381966f * 0.1f);
    EXPECT_EQ(s.best, 0);
}

TEST(RefineSearch, AKnownFlightIsACandidateAndItsSeedIsNotFlownAgain) {
    std::vector<float> asked;
    // The iteration's final pass at 1 % costs 90 $; every flight of the
    // search costs more, so the known flight stays the best.
    const RefineSearch s = search_percentage(1.0f, {{1.0f, true, 90.0f, false}}, [&](float q) {
        asked.push_back(q);
        return priced(100.0f + q);
    });
    for (float q : asked) EXPECT_NE(q, 1.0f);
    EXPECT_EQ(s.flights(), static_cast<int32_t>(asked.size()));
    ASSERT_GE(s.best, 0);
    EXPECT_FALSE(s.points[static_cast<size_t>(s.best)].flown);
    EXPECT_EQ(s.points[static_cast<size_t>(s.best)].cost, 90.0f);
    EXPECT_TRUE(s.best_on_bound) << "1 % is the upper bound";
}

TEST(RefineSearch, StopsAtItsLimitOfFlights) {
    // Every flight is 10 $ cheaper than the one before (1 % of 1000 $ or
    // more, far above 0.005 %) and the bracket limit is never reached: only
    // the flight limit ends the search.
    RefineLimits limits;
    limits.min_bracket_pc = 0.0f;
    limits.max_flights = 7;
    int32_t n = 0;
    const RefineSearch s = search_percentage(1.0f, {}, [&](float) {
        ++n;
        return priced(1000.0f - 10.0f * static_cast<float>(n));
    }, limits);
    EXPECT_EQ(s.flights(), 7);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(s.stop, RefineStop::flights);
}

}  // namespace
}  // namespace quorvel
