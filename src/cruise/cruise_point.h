// The cruise point at a cost percentage, and the climb fuel estimate.
//
// wlefhv: reads the cruise table by energy (block vtrcru) at the weight
// vtrcru.wt_cruise0 and finds the cruise energy at which the cruise cost per
// distance is pc per cent above that weight's minimum, on the low-energy side
// of the optimum, interpolated between the two bracketing tabulated weights.
// A target cost beyond the falling part of a weight's cost column (pc < 0, or
// a cost above the first row's) is reported by the search and held at that
// end of the falling part.
//   in:  iflag  1 = energy, cost parameter and top energy only;
//               2, 3 = also fuel flow, altitude, true airspeed and ground speed
//        pc     per cent above the minimum cruise cost
//   out: e_cr     cruise energy, ft (also crurng.e_cruise)
//        e_top    top energy of the climb and descent profiles, ft: the cruise
//                 energy + 100 when the cruise lies more than 100 ft below the
//                 interpolated optimum energy, else the cruise energy
//        vg_kn    ground speed at the cruise point, kt (not set when iflag = 1)
//        vtas_kn  true airspeed at the cruise point, kt (not set when iflag = 1)
//   The optimum energy that sets the top is read from the summary row of each
//   tabulated weight, past the start-of-cruise row when one is inserted.
//   writes crurng.iwt, crurng.wt_frac, vtrcru.jopt(1..2), crurng.irow1,
//   crurng.irow2, energy.lambda ($/NM), crurng.e_cruise and, unless iflag = 1,
//   crurng.ff_cruise (lb/hr), crurng.h_cruise (ft) and, in a wind run,
//   windy.wind_speed (ft/s).
//   The weight search runs over the tabulated weights of vtrcru only (the
//   filled entries of vtrcru.wcru, whose count is the number of leading
//   nonzero weights), never over the summary rows. A weight heavier than the
//   heaviest tabulated weight (the take-off weight on the fuel estimate's
//   first pass) gets the search's message and goes on with the bracket the
//   search leaves, the middle weights at the fraction of the last cruise
//   point; the estimate's next pass normally lies inside the table. A weight
//   lighter than the lightest, which has no table to interpolate towards, or
//   a weight whose table has fewer than two filled rows, is reported on the
//   report and the run stops orderly (OrderlyStop).
//
// fulest: estimates the fuel burnt before cruise, lb, from the energy to be
// gained and the take-off weight vtrcru.wt_takeoff, iterating with wlefhv(1)
// because the cruise energy depends on the start-of-cruise weight.
//   in:  ivpi (io.vpi_flag: 0 speed only, nonzero speed and power setting),
//        e_init (start energy, ft), fuel_cost ($/lb), time_cost ($/hr),
//        pc (per cent)
//   out: e_cr, e_top as from wlefhv; returns the estimate, lb
//   writes vtrcru.wt_cruise0 = vtrcru.wt_takeoff - estimate.
//   The estimate settles when two passes differ by 100 lb or less. An
//   estimate that is not a finite number (a zero fuel cost) is reported and
//   the run stops orderly (OrderlyStop). After
//   fulest_max_passes passes without settling, a message goes to the report
//   and the last estimate is returned.
#pragma once

#include <cstdint>
#include <string>

#include "state/state.h"

namespace quorvel {

inline constexpr int32_t fulest_max_passes = 50;

void wlefhv(State& st, int32_t iflag, float& e_cr, float& e_top, float pc, float& vg_kn, float& vtas_kn);

// A weight in whole pounds with its thousands grouped: "120,000".
std::string pounds_text(float w);

// The warnings the cruise table gives before the flight (st.result.warn): a
// take-off weight above the heaviest tabulated weight, and a trip range
// beyond what a cruise at the optimum covers from the take-off weight down to
// the lightest tabulated weight (the summary's true airspeed over fuel flow
// integrated over the weight). Reads vtrcru.wcru and the summary io.cwt,
// io.ktas, io.fuelfl before the start-of-cruise row is inserted.
void warn_of_cruise_weights(State& st, float takeoff_weight, float trip_range);

float fulest(State& st, int32_t ivpi, float e_init, float fuel_cost, float time_cost, float pc,
             float& e_cr, float& e_top);

// Number of tabulated cruise weights in vtrcru: the leading nonzero entries of
// vtrcru.wcru (at most 10).
int32_t tabulated_weights(const State& st);

}  // namespace quorvel
