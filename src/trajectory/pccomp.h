// Cost-parameter iteration: adjusts the cost percentage until the assembled
// flight covers the trip range, and ends the run.
#pragma once

#include <cstdint>

#include "io/stop.h"
#include "state/state.h"

namespace quorvel {

// pc (in and out): the cost percentage just flown, then the next to fly.
// ipc (in and out): iteration counter, 1 at the first call.
// rrange = 1 / trip_range (1/NM); trip_range (NM); dist: total distance of
// the flight just assembled (NM).
// returnCode (out): 0 = fly a new outer pass, 1 = repeat the inner pass
// (the final pass), kFlyWithoutCruise (below). ivpi (in and out): 1
// becomes 2 at the final pass.
// more (in and out): set to 0 for the final pass.
// Prints the "cost (% over lambda)" line. Ends the run by OrderlyStop when
// the distance agrees with the range, after the final pass, at the
// iteration limit, or when the iteration cannot go on.
// The iteration limit of the bracketed iteration (st.pccomp.bracketed),
// which also replaces a fitted percentage outside the bracket of the
// nearest flights below and above the range by the bracket's middle, only
// halves the bracket from the tenth flight on (and once a flight was not
// flyable), raises the percentage of a first flight that is too long
// (doubling it, at most to st.pccomp.pc_cap) until a flight is short enough
// (else asks for the trip without a cruise), and ends on a distance jump
// when the bracket closes between a flight too long and one too short
// (Ending::distance_jump, the nearer flight flown again when it is not the
// last). In both modes a new distance that breaks the order of the
// distances flown is put in its place and the next percentage is the
// bracket's middle. The first such step prints one " BRACKETED STEP: " line
// on the report.
inline constexpr int32_t kBracketedIterations = 60;

void pccomp(State& st, float& pc, int32_t& ipc, float rrange, float trip_range, float dist, int32_t& returnCode,
            int32_t& ivpi, int32_t& more);

// returnCode 2 (bracketed iteration only): no flight with a cruise is short
// enough for the trip; fly it without a cruise at the percentage pc is set
// to (st.pccomp.shortest_dist holds the shortest flight with a cruise).
inline constexpr int32_t kFlyWithoutCruise = 2;

// A flight at pc stopped (`stop`, a stop without a result) before pccomp
// could take it. In the bracketed iteration it is a flight not flyable at
// that percentage: the bracket is narrowed on its side and pc set to the
// next to fly; returns 0 for a new outer pass (with `more` 0 for the final
// pass of the last flight too short) or kFlyWithoutCruise. When no flyable
// percentage is left, and in the fitted iteration, the stop is thrown again.
int32_t pccomp_not_flyable(State& st, float& pc, int32_t& ipc, int32_t& more, const OrderlyStop& stop);

// The largest cost percentage at which every tabulated weight still finds
// its cruise on the falling part of its cost column (the lowest-energy row's
// cost over the weight's minimum); 0 without such a weight.
float flyable_pc_cap(const State& st);

}  // namespace quorvel
