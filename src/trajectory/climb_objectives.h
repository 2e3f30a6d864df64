// Point optimisation of one energy level of the climb or descent. Every
// evaluation works at the energy energy.spec_energy (ft) and the weight
// cost.weight (lb), and writes the condition it evaluated into the shared
// state (dragmn.alt and atmosphere, climb.mach, climb.drag, climb.thrust,
// energy.fuel_flow, energy.edot), so that after a search the state describes
// the point returned.
//
// The cost per unit energy of a condition is
//   c = (fuel_cost * fuel_flow + time_cost - lambda * (v + wind)) / |EDOT|
// in $/ft of energy with lambda in $/hr per ft/s of ground speed, and is
// replaced by |c| * 1e6 when |EDOT| <= 5 ft/s, when a descent near the top
// (cruz.flag_updown = 1) gives c > 0, or when a climb in mode 3 gives
// EDOT <= opt.edot_min.
#pragma once

#include "state/state.h"

namespace quorvel {

// Cost per unit energy ($/ft) at true airspeed v (ft/s), with the penalty
// above. The altitude is E - v^2/2g (not limited at sea level); the Mach
// number used by the drag and engine models is clamped to 0.1..0.9. Thrust:
// in climb at dragmn.epr_max (copied into cost.epr, which the engine model may
// lower); in descent at idle in mode 1, otherwise at cost.epr. v is not changed.
float fclimb(State& st, float& v);

// At true airspeed v (ft/s) and altitude E - v^2/2g (at least sea level):
// the drag (lb) when iii.ibound = 1, evaluated at the Mach number climb.mach
// holds on entry; otherwise |T - D| (lb) with T the thrust at dragmn.epr_max,
// multiplied by 1e6 when T < D. Traces the thrust check on the report when
// iii.itrace is set. v is not changed.
float fdrag(State& st, float& v);

// The cheapest way to change energy at the current level: returns the
// minimum cost per unit energy ($/ft). In climb it alternates a speed search
// and a power-setting search (at most four passes, ending when the two costs
// agree within epsiln.tol_coarse / epsiln.tol_fine); the speed is bounded by
// the energy above the last altitude, 0.89 of the speed of sound, 250 kt
// indicated up to 10,000 ft when epsiln.kias250 is set, below by
// energy.v_low and by the speed that keeps the altitude at or below
// 39,999 ft. In descent it compares idle power with powered descent (mode 1:
// idle only). On return energy.vtas is the chosen speed (ft/s) and epr the
// chosen power setting (EPR); when idle wins, cruz.flag_fclmb2 = 1 and epr is
// not written.
//
// When idle wins, the six values of the idle condition are restored:
// climb.thrust, dragmn.alt, climb.mach, energy.vtas, energy.edot and
// energy.fuel_flow, and with them the atmosphere at the restored altitude
// (dragmn.rho, pressure, temp, sound_speed). The lift coefficient, the drag
// and the along-track wind stay as the last powered evaluation left them.
float fclmb2(State& st, float& epr);

// The descent's choice: idle wins only when strictly cheaper than both
// powered costs; a tie keeps the powered result.
bool idle_descent_wins(float c_idle, float c_clb, float c_thr);

}  // namespace quorvel
