// Wind profile on 24 levels, 0 to 46000 ft every 2000 ft (block windtd).
//
// windin reads the wind data file (unit 7): record 1 holds levels 1 to 13,
// record 2 levels 14 to 24, each level a six-column pair of direction the
// wind comes from (tens of degrees, 2 columns), a blank column and speed
// (knots, 3 columns, one implied decimal). It stores the speed in ft/s and
// the direction toward which the wind blows (deg, 0 to under 360) and lists
// the profile on the report. A missing record or a bad field raises a
// ReadError.
//
// wind returns the along-track component (ft/s, positive for a tailwind) at
// altitude h (ft) on heading (deg), speed and direction interpolated
// separately in altitude. Outside 0 to 46000 ft the search reports the
// altitude and the nearest level's component is returned.
#pragma once

#include "state/state.h"

namespace quorvel {

void windin(State& st);
float wind(State& st, float h, float heading);

}  // namespace quorvel
