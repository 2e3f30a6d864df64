// Trim of a cruise condition in the clean configuration: finds the angle of
// attack at which lift, with the lift component of thrust, carries weight w
// (lb), and the power setting epr (in: starting value; out: trimmed) at which
// thrust balances drag and the weight component along the path, at true
// airspeed v (ft/s), altitude h (ft) and flight-path angle gamma (deg, in
// and out), without acceleration. Returns the angle of attack alpha (deg)
// and the fuel flow (lb/hr) at the trimmed setting; irate is handed to the
// engine model. ierr = 0 trimmed; 1 failed, with a message on the report
// (no lift solution, no angle of attack within -5 to 25 deg, thrust limit,
// a flat thrust curve, or no convergence within the iteration bounds).
// A power setting held at its maximum with the force still unbalanced is
// not a failure: the fuel flow is then the penalty value 1.0e6 lb/hr.
//
// The working values are left in dragmn (atmosphere, trim_out), rite and
// ttrim1; the lift increments in trim2.
#pragma once

#include <cstdint>

#include "state/state.h"

namespace quorvel {

// Iteration bounds of the trim: outer passes (lift balance, then power
// setting) and secant steps on the power setting within one pass. A normal
// trim needs a handful of each.
struct TrimLimits {
    int32_t passes = 100;
    int32_t secant_steps = 100;
};

void trim1(State& st, float& epr, float v, float h, float w, int32_t irate, float& gamma, float& alpha,
           float& fuel_flow, int32_t& ierr, TrimLimits limits = {});

}  // namespace quorvel
