// Drag polar of the clean configuration: drag coefficient cd at Mach number
// mach and lift coefficient cl. Callers pass gear 0 and flap 0.0.
#pragma once

#include <cstdint>

#include "driver/shared_state.h"

namespace quorvel {

void cdrag(State& st, float mach, float cl, int32_t gear, float flap, float& cd);

}  // namespace quorvel
