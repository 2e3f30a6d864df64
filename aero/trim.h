// Trim of a cruise condition: solves for the power setting epr (in: starting
// value; out: trimmed) that holds true airspeed v (ft/s) at altitude h (ft)
// and weight w (lb) on the flight-path angle gamma (deg, in and out), giving
// the angle of attack alpha (deg, out) and the fuel flow (lb/hr, out) at the
// trimmed setting. irate is handed to the engine model. ierr = 0 trimmed,
// 1 failed (with a message on the report).
#pragma once

#include <cstdint>

#include "driver/shared_state.h"

namespace quorvel {

void trim1(State& st, float& epr, float v, float h, float w, int32_t irate, float& gamma, float& alpha,
           float& fuel_flow, int32_t& ierr);

}  // namespace quorvel
