// Trajectory printout: one segment line of the trajectory summary.
#pragma once

#include <string_view>

#include "state/state.h"

namespace quorvel {

// Prints a blank line, then the segment line for fuel (lb), time (s) and
// distance (NM): the label without its trailing blanks, fuel and distance,
// the time as HR:MIN:SEC (seconds truncated), the direct operating cost ($)
// at cost.fuel_cost ($/lb) and cost.time_cost ($/hr), and the cost per
// distance ($/NM, 0 for a segment of no distance). Returns the segment's
// values as printed before rounding.
SegmentResult write1(State& st, float fuel, float time, float dist, std::string_view label);

}  // namespace quorvel
