// The refinement of a run's flight after its cost iteration (--refine,
// [options] refine = true): further final passes, each filling the trip
// with cruise, whose climb and descent are flown at cost percentages from 0
// to the larger of 1 and the iteration's own, searched by
// search_percentage (trajectory/refine.h); the cheapest at the mission's
// own prices, the iteration's flight among them, becomes the run's flight.
#pragma once

#include "driver/run.h"
#include "io/stop.h"
#include "state/state.h"

namespace quorvel {

// Called when the cost iteration has ended by `ending`, its flight in
// st.result.trajectory. A run whose flight is not one of the trip (a stop,
// a flight that misses the range) is left as it is, st.result.refinement
// saying why. Otherwise flies the candidates with the report diverted,
// writes the section of the refinement on the report and, when a flight of
// the search is cheaper, its profiles and trajectory summary after it;
// leaves the State as the chosen flight left it and the chosen flight in
// st.result.trajectory (with the iteration count of the iteration's own).
// A flight that stops is caught here and is no candidate.
void refine_flight(State& st, RunState& rs, const OrderlyStop& ending);

}  // namespace quorvel
