// Cost-parameter iteration: adjusts the cost percentage until the assembled
// flight covers the trip range, and ends the run.
#pragma once

#include <cstdint>

#include "state/state.h"

namespace quorvel {

// pc (in and out): the cost percentage just flown, then the next to fly.
// ipc (in and out): iteration counter, 1 at the first call.
// rrange = 1 / trip_range (1/NM); trip_range (NM); dist: total distance of
// the flight just assembled (NM).
// returnCode (out): 0 = fly a new outer pass, 1 = repeat the inner pass
// (the final pass). ivpi (in and out): 1 becomes 2 at the final pass.
// more (in and out): set to 0 for the final pass.
// Prints the "cost (% over lambda)" line. Ends the run by OrderlyStop when
// the distance agrees with the range, after the final pass, at the
// iteration limit, or when the iteration cannot go on.
void pccomp(State& st, float& pc, int32_t& ipc, float rrange, float trip_range, float dist, int32_t& returnCode,
            int32_t& ivpi, int32_t& more);

}  // namespace quorvel
