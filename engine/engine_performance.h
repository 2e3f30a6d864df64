// Engine performance (module engine).
//
// engepr: at altitude alt (ft) and Mach number mach, limits the requested
// power setting epr (in and out) to the maximum EPR of the condition (less
// 0.1 when irate = 1, cruise rating) and returns the total thrust (lb) and
// total fuel flow (lb/hr) of the three engines. ifuel selects the fuel-flow
// model: 1 maker's curves, 2 tabulated TSFC; any other value leaves
// fuel_flow unchanged.
#pragma once

#include <cstdint>

#include "driver/shared_state.h"

namespace quorvel::engine {

void engepr(State& st, float alt, float mach, float& epr, int32_t irate, float& thrust, float& fuel_flow,
            int32_t ifuel);

}  // namespace quorvel::engine
