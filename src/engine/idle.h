// Idle characteristics (module engine): idle thrust (lb) and idle fuel flow
// (lb/hr) of the three engines at altitude alt (ft) and Mach number mach,
// from the idle tables of block boeing. Conditions outside the tables are
// reported by the table search and then evaluated at the nearest table edge.
#pragma once

#include "state/state.h"

namespace quorvel::engine {

void idlecharacteristics(State& st, float alt, float mach, float& thrust, float& fuel_flow);

}  // namespace quorvel::engine
