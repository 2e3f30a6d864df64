// Energy-state climb (climb.phase = 1) or descent (climb.phase = 2): one
// minimum-cost vertical profile on a ladder of energy levels, 500 ft apart,
// from the start condition up to e_top - 50 ft, with one fclmb2 point
// optimisation per level. Prints the heading and one row per level on the
// report, and stores the cumulative energy, time, fuel and distance of each
// row in vupdwn (climb: e_up, fuel_up, dist_up, time_up, n_up; descent:
// e_dn, fuel_dn, dist_dn, time_dn, sumcost_dn, n_dn).
//
// Arguments: e_top top energy (ft); iprt descent only, nonzero = print the
// descent table (the climb always prints); w_takeoff climb start weight (lb);
// w_land descent start weight, the weight at the end of the flight (lb);
// e_cruise cruise energy (ft), printed and used for the near-top flag;
// w_cruise0 start-of-cruise weight (lb), printed.
//
// The descent is computed upward from the final condition and runs backwards
// in time; its cumulative values at a row are those from the row down to the
// end of the flight. It must follow a climb: it adds the climb's cost per
// unit energy at the same energy (kept in st.updown.cost_up by row) to its own
// to form SUM COST/E. A climb converts energy.lambda from $/NM to $/hr per
// ft/s of ground speed after printing it.
//
// A level is flown only when it changes energy in the profile's direction at
// 5 ft/s or more (EDOT >= 5 in climb, EDOT <= -5 in descent); otherwise it is
// retried half way back with a halved step. The profile ends at its top, at
// a level that cannot be flown once the step is below 10 ft (the ceiling of
// the profile; its last row is the last level flown), or after 110 rows (the
// table size), in which case a report line says the profile was cut there.
// A top or start energy or a start weight that is not a finite number is
// reported and stops the run (OrderlyStop).
#pragma once

#include <cstdint>

#include "state/state.h"

namespace quorvel {

void updown(State& st, float e_top, int32_t iprt, float w_takeoff, float w_land, float e_cruise,
            float w_cruise0);

}  // namespace quorvel
