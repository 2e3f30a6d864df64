// The cheapest flight of a trip: a search over the cost percentage the
// climb and descent are flown at, each candidate a final pass whose cruise
// fills the trip range, priced at the mission's own fuel and time costs.
//
// The search (search_percentage) knows nothing of the flying: it asks a
// callable for the price of the flight at a percentage, so that it can be
// tried on a stand-in cost curve. fly_final_pass is the flight the run hands
// it.
#pragma once

#include <cstdint>
#include <vector>

#include "numerics/function_ref.h"
#include "state/state.h"

namespace quorvel {

// When the search stops.
struct RefineLimits {
    float min_bracket_pc = 0.02f;   // the bracket of the best percentage is narrower (percentage points)
    float min_change_pct = 0.005f;  // a new flight lowers the best cost by less, or not at all (per cent of it)
    int32_t max_flights = 10;       // flights the search may fly
};

// A flight of the search: its percentage and, when it is a candidate (it
// flew to its end and covers the trip), its cost at the mission's prices.
struct RefinePoint {
    float pc = 0;            // per cent over the optimum cruise cost
    bool candidate = false;  // false: the flight stopped or missed the trip
    float cost = 0;          // $, at the mission's fuel and time costs
    bool flown = true;       // false: a flight known before the search (the iteration's own)
};

enum class RefineStop : int32_t { bracket, change, flights, no_candidate };

// The name of a stop in quorvel.json: bracket, change, flights, no_candidate.
const char* refine_stop_name(RefineStop s);

struct RefineSearch {
    std::vector<RefinePoint> points;  // in the order they were flown (known ones first)
    int32_t best = -1;                // index in points of the cheapest candidate; -1 when none
    bool best_on_bound = false;       // the best percentage is 0 or the upper bound
    RefineStop stop = RefineStop::no_candidate;
    int32_t flights() const;          // points flown by the search
};

// The golden-section search for the cheapest candidate over percentages
// from 0 to `upper` (per cent). `known` are flights priced before the search
// (flown = false; a seed at the same percentage is not flown again). Seeds
// 0, 0.1 and 1 per cent, and `upper` when it lies above 1, are flown first;
// then each flight halves, by the golden ratio, the larger side of the
// bracket around the best candidate so far, a flight that is no candidate
// standing as an infinite cost. Stops when the bracket is narrower than
// limits.min_bracket_pc, when a new flight lowers the best cost by less
// than limits.min_change_pct per cent of it (a dearer flight, or one that is
// no candidate, lowers it by nothing), after
// limits.max_flights flights, or when no seed is a candidate. Of two equal
// costs the one found first is the best.
RefineSearch search_percentage(float upper, const std::vector<RefinePoint>& known,
                               FunctionRef<RefinePoint(float)> fly, const RefineLimits& limits = {});

// One final pass at cost percentage pc (per cent): the climb fuel estimate,
// the climb, the landing-weight estimate and the descent, then the assembly
// whose cruise fills trip_range (NM), the descent again and the assembly
// with its printed trajectory summary (st.result.trajectory). Flown from
// wherever the cost iteration left the State; ends as the iteration's own
// final pass does, or by OrderlyStop when a procedure stops the run.
// Returns the total distance, NM.
float fly_final_pass(State& st, float pc, float trip_range);

}  // namespace quorvel
