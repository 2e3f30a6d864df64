// Start of cruise and cruise profile.
//
// crutbl: run once per run, after the cruise optimiser when it runs. When
// itable is nonzero it first reads the cruise table file back (unit 8). Then
// it reads the mission (general-input records 4 and 5: take-off weight and
// range; initial and final altitude and indicated airspeed), computes the
// initial energy io.e_init, estimates the start-of-cruise weight with fulest
// (pc = 0), interpolates the optimum cruise at that weight, inserts it as a
// summary row in weight order (unless it equals a tabulated weight), prints
// the cruise summary, integrates cruise distance and time from the start of
// cruise (io.cdist, io.ctime) and prints the cruise profile every 100 NM with
// its last line at the trip range.
//   in:  itable  0 = the cruise table is in memory; nonzero = read it from unit 8
//        itrace  nonzero = print the table while reading it
//   out: cruise_energy  optimum cruise energy at the start-of-cruise weight, ft
//        cruise_alt     optimum altitude there, ft
//        wt_cruise0     start-of-cruise weight, lb (also vtrcru.wt_cruise0)
//        cruise_mach    optimum Mach number there
//        lambda         initial cost parameter, $/NM (also energy.lambda)
//        trip_range     range of the mission, NM
//        e_cruise       cruise energy from the fuel estimate, ft (also crurng.e_cruise)
//        e_top          top energy from the fuel estimate, ft
//   The out arguments may be the shared members themselves.
//   A start-of-cruise weight outside the tabulated weights, or one with fewer
//   than two summary rows at or below it, is reported and the run stops
//   orderly (OrderlyStop). The profile ends with a message at the end of the
//   cruise the tabulated weights can fly, and after 1000 lines.
#pragma once

#include <cstdint>

#include "state/state.h"

namespace quorvel {

void crutbl(State& st, int32_t itable, float& cruise_energy, float& cruise_alt, float& wt_cruise0,
            float& cruise_mach, float& lambda, float& trip_range, int32_t itrace, float& e_cruise, float& e_top);

}  // namespace quorvel
