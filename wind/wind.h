// Wind profile: windin reads the wind data file (unit 7) into block windtd
// and lists it on the report; wind returns the along-track component (ft/s,
// positive for a tailwind) at altitude h (ft) on heading (deg).
#pragma once

#include "driver/shared_state.h"

namespace quorvel {

void windin(State& st);
float wind(State& st, float h, float heading);

}  // namespace quorvel
