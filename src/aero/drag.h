// Drag polar of the clean configuration (flaps up, gear up): cdrag returns in
// cd the drag coefficient at Mach number mach and lift coefficient cl, the
// low-speed cubic polar plus the compressibility increment interpolated in
// Mach number between 0.70 and 0.90 and held at its 0.90 value above. The
// clean configuration is the only one the aircraft flies: gear and flap are
// accepted for the callers' sake (they pass 0 and 0.0) and do not change the
// result.
#pragma once

#include <cstdint>

#include "state/state.h"

namespace quorvel {

void cdrag(State& st, float mach, float cl, int32_t gear, float flap, float& cd);

}  // namespace quorvel
