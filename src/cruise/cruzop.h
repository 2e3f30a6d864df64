// Cruise optimiser: for a descending series of up to ten cruise weights
// (general-input records 2 and 3) scans altitude up to the thrust-limited
// ceiling, finds at every altitude the speed range the engines hold and the
// best speed for minimum cost per distance ($/NM) and minimum fuel per time
// (lb/hr), refines the best altitude of each, builds the weight's cruise
// table by energy (vtrcru, with the optimum row inserted after the discrete
// cost minimum) and fits the slope d(lambda)/dE = A E + B.
//
// Fills vtrcru, the per-weight summary of io (io.nwt weights), io's
// per-criterion working values, energy.lambda (the last weight's minimum
// cost, $/NM) and leaves cost.weight at the first weight below the lowest.
// Writes the report, the trace log and the whole cruise table file
// (st.units.table_out). Clears iii.itrace.
//
// Limits: more than ten weights prints the ten-weights message and closes
// the table file with the ten weights computed; a weight with no flyable
// altitude, or a table that would pass 50 rows, is reported and ends the run
// (OrderlyStop); a fit range of fewer than three rows is reported and the
// slope coefficients of that weight are left 0.
#pragma once

#include "state/state.h"

namespace quorvel {

void cruzop(State& st);

// Indicated airspeed (kt) of Mach number mach at static pressure p (lb/ft^2).
float kias_of_mach(float mach, float p);

}  // namespace quorvel
