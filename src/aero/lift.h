// Lift model of the clean configuration (flaps up, gear up). The lift
// coefficient at angle of attack alpha (deg) is
//   CL = cl0 + cl1 alpha + cl2 alpha^2 + trim2.dcl0 + trim2.dcla alpha,
// where the increments depend on Mach number and altitude.
//
// clift stores the increments trim2.dcl0 and trim2.dcla (per degree) at Mach
// number mach and altitude h (ft), interpolated linearly in altitude between
// the 0, 20000 and 40000 ft rows, and returns trim2.dcl0. Below 0 ft the
// sea-level row is held, at and above 40000 ft the 40000 ft row.
#pragma once

#include "state/state.h"

namespace quorvel {

// Lift-curve coefficients of the clean aircraft, alpha in degrees.
inline constexpr float kCl0 = 0.012578f;
inline constexpr float kCl1 = 0.101778f;
inline constexpr float kCl2 = -0.001426f;

float clift(State& st, float mach, float h);

}  // namespace quorvel
