#include "trajectory/refine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cruise/cruise_point.h"
#include "trajectory/updown.h"
#include "trajectory/voptrj.h"

namespace quorvel {

namespace {

// The golden section: the new point divides the larger side of the bracket
// at this fraction from the best point, so that the sides keep their ratio.
constexpr float kGolden = 0.381966f;

// The seeds below the upper bound, per cent: the cost-optimal climb and
// descent, a tenth of a per cent (the cost curve bends sharply near 0 when
// the cruise's energy lies near its optimum) and the iteration's second trial.
constexpr float kSeeds[] = {0.0f, 0.1f, 1.0f};

double price(const RefinePoint& p) {
    return p.candidate ? static_cast<double>(p.cost) : std::numeric_limits<double>::infinity();
}

// The cheapest candidate, the first of equal costs; -1 without one.
int32_t cheapest(const std::vector<RefinePoint>& pts) {
    int32_t best = -1;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (!pts[i].candidate) continue;
        if (best < 0 || price(pts[i]) < price(pts[static_cast<size_t>(best)])) best = static_cast<int32_t>(i);
    }
    return best;
}

}  // namespace

const char* refine_stop_name(RefineStop s) {
    switch (s) {
        case RefineStop::bracket: return "bracket";
        case RefineStop::change: return "change";
        case RefineStop::flights: return "flights";
        case RefineStop::no_candidate: return "no_candidate";
    }
    return "no_candidate";
}

int32_t RefineSearch::flights() const {
    return static_cast<int32_t>(std::count_if(points.begin(), points.end(), [](const RefinePoint& p) { return p.flown; }));
}

RefineSearch search_percentage(float upper, const std::vector<RefinePoint>& known,
                               FunctionRef<RefinePoint(float)> fly, const RefineLimits& limits) {
    RefineSearch s;
    for (RefinePoint p : known) {
        p.flown = false;
        s.points.push_back(p);
    }
    const auto has = [&](float pc) {
        return std::any_of(s.points.begin(), s.points.end(), [pc](const RefinePoint& p) { return p.pc == pc; });
    };
    const auto add = [&](float pc) {
        RefinePoint p = fly(pc);
        p.pc = pc;
        p.flown = true;
        s.points.push_back(p);
    };

    for (float seed : kSeeds) {
        if (seed <= upper && !has(seed) && s.flights() < limits.max_flights) add(seed);
    }
    if (upper > kSeeds[2] && !has(upper) && s.flights() < limits.max_flights) add(upper);

    for (;;) {
        const int32_t b = cheapest(s.points);
        if (b < 0) {
            s.stop = RefineStop::no_candidate;
            break;
        }
        // The bracket: the nearest flights on each side of the best, or
        // the best itself on a side it has none.
        const float pb = s.points[static_cast<size_t>(b)].pc;
        float a = pb, c = pb;
        for (const RefinePoint& p : s.points) {
            if (p.pc < pb && (a == pb || p.pc > a)) a = p.pc;
            if (p.pc > pb && (c == pb || p.pc < c)) c = p.pc;
        }
        if (c - a < limits.min_bracket_pc) {
            s.stop = RefineStop::bracket;
            break;
        }
        if (s.flights() >= limits.max_flights) {
            s.stop = RefineStop::flights;
            break;
        }
        const float x = (c - pb) >= (pb - a) ? pb + kGolden * (c - pb) : pb - kGolden * (pb - a);
        if (has(x)) {
            // The bracket is too narrow to hold another percentage.
            s.stop = RefineStop::bracket;
            break;
        }
        const double before = price(s.points[static_cast<size_t>(b)]);
        add(x);
        const RefinePoint& nx = s.points.back();
        const double gain = nx.candidate ? std::max(0.0, before - price(nx)) : 0.0;
        if (gain * 100.0 < limits.min_change_pct * std::fabs(before)) {
            s.stop = RefineStop::change;
            break;
        }
    }
    s.best = cheapest(s.points);
    if (s.best >= 0) {
        const float pc = s.points[static_cast<size_t>(s.best)].pc;
        s.best_on_bound = pc <= 0.0f || pc >= upper;
    }
    return s;
}

float fly_final_pass(State& st, float pc, float trip_range) {
    float e_top = 0.0f, w_land = 0.0f, dist = 0.0f;
    const int32_t ivpi = st.io.vpi_flag;
    const float climb_fuel = fulest(st, ivpi, st.io.e_init, st.cost.fuel_cost, st.cost.time_cost, pc,
                                    st.crurng.e_cruise, e_top);
    st.vtrcru.wt_cruise0 = st.vtrcru.wt_takeoff - climb_fuel;

    st.climb.phase = 1;
    updown(st, e_top, 1, st.vtrcru.wt_takeoff, w_land, st.crurng.e_cruise, st.vtrcru.wt_cruise0);

    st.climb.phase = 2;
    watest(st, st.crurng.e_cruise, w_land, pc, ivpi);
    updown(st, e_top, 0, st.vtrcru.wt_takeoff, w_land, st.crurng.e_cruise, st.vtrcru.wt_cruise0);

    // The final pass: the cruise fills the trip range.
    voptrj(st, w_land, dist, pc, 0, trip_range, ivpi, e_top, 1);
    updown(st, e_top, 1, st.vtrcru.wt_takeoff, w_land, st.crurng.e_cruise, st.vtrcru.wt_cruise0);
    voptrj(st, w_land, dist, pc, 0, trip_range, ivpi, e_top, 2);
    return dist;
}

}  // namespace quorvel
