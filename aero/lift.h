// Lift model: stores the Mach- and altitude-dependent increments trim2.dcl0
// and trim2.dcla (per degree) at Mach number mach and altitude h (ft), and
// returns trim2.dcl0.
#pragma once

#include "driver/shared_state.h"

namespace quorvel {

float clift(State& st, float mach, float h);

}  // namespace quorvel
