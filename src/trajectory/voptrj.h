// Trajectory assembly: the landing-weight estimate before the first descent
// of an outer pass, and the joining of climb, cruise and descent into one
// flight with its printed summary.
#pragma once

#include <cstdint>

#include "state/state.h"

namespace quorvel {

// Landing-weight estimate. e_cr (ft, in and out; the driver passes
// crurng.e_cruise itself) is capped at the climb's last energy for the climb
// fuel; pc is the cost percentage and ivpi the speed-and-power switch
// (io.vpi_flag). Sets w_land (lb) and crurng.e_cruise; with ivpi = 0 the
// cruise point at vtrcru.wt_cruise0 also resets e_cr, crurng.e_cruise and
// energy.lambda ($/NM).
void watest(State& st, float& e_cr, float& w_land, float pc, int32_t ivpi);

// Trajectory assembly, pass ipass (1, then 2 after the descent is redone).
// pc: cost percentage; more: nonzero = natural trip for pc, 0 = final pass
// filling trip_range (NM); ivpi: speed-and-power switch (io.vpi_flag).
// Out: w_land (lb), dist_tot (NM) and e_top (ft, top energy of the next
// descent). Pass 1 keeps climb and cruise values in st.voptrj for pass 2.
// Leaves energy.lambda converted for the following descent and prints the
// trajectory summary on the report.
void voptrj(State& st, float& w_land, float& dist_tot, float pc, int32_t more, float trip_range, int32_t ivpi,
            float& e_top, int32_t ipass);

// A trip too short for a cruise. energy_without_cruise: the energy e (ft)
// at which the climb profile's distance up to it and the descent profile's
// from it add up to trip_range (NM), halved down to adjacent floats on the
// profiles' linear interpolation; false when even the lowest energy both
// profiles hold gives more (shortest: that distance) or a profile has fewer
// than two rows.
bool energy_without_cruise(const State& st, float trip_range, float& e, float& shortest);

// Flies the trip without a cruise on the climb and descent of the outer pass
// just flown at pc: the join energy found, the descent flown again twice at
// the landing weight that join gives (the second time with its table
// printed), the join found on it; prints the summary (a cruise of no length)
// and a " NO CRUISE: " line, fills the result and ends the run
// (Ending::no_cruise). A trip shorter than the climb and descent alone ends
// it as first_flight_longer.
[[noreturn]] void fly_without_cruise(State& st, float pc, float trip_range, float e_top, float& w_land,
                                     float& dist_tot, float shortest_with_cruise);

}  // namespace quorvel
