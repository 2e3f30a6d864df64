// Cruise objective functions: the one-argument objectives that the
// minimisers evaluate for the cruise optimiser and the climb optimiser.
//
// Each takes the minimiser's own variable by reference (the engine model may
// lower a power setting in place, and the caller then holds the lowered
// value) and leaves the flight condition it evaluated in the shared state, so
// that after a minimisation, which ends with an evaluation at the point it
// returns, the state describes that point. None keeps state of its own.
#pragma once

#include <cmath>

#include "state/state.h"

namespace quorvel {

// Penalty factor that steers the minimisers away from infeasible points.
inline constexpr float kPenalty = 1.0e6f;
// Thrust (lb) above minimum drag an altitude needs to be flyable in cruise.
inline constexpr float kThrustMargin = 50.0f;

// Drag, or the thrust limit, at Mach number xmach at the current altitude
// (dragmn.rho, dragmn.sound_speed, dragmn.alt) and weight cost.weight.
// Writes dragmn.cl. With iii.ibound = 1 returns the drag (lb) and does not
// call the engine model. Otherwise returns T - D (lb) when the thrust T at
// dragmn.epr_max (lowered in place by the engine model) is at least the drag
// D, else |T - D| * 1e6; with iii.itrace set it prints a trace line.
float fbound(State& st, float& xmach);

// The flyable Mach range at altitude h (dragmn.alt, with the atmosphere of
// h in dragmn) and weight cost.weight, as the cruise optimiser's bound
// searches find it with fbound, starting from dragmn.epr_max = 2.4 and
// iii.ibound = 1.
struct SpeedBounds {
    float dmin = 0;   // minimum drag, lb
    float mmd = 0;    // its Mach number
    float tmax = 0;   // thrust there at dragmn.epr_max, lb
    float mlow = 0;   // lowest and highest Mach numbers of the range
    float mhigh = 0;
};
// The altitude scan's: the minimum drag on Mach 0.1 to 0.9 (its Mach number
// also into climb.mach), the thrust there with its fuel flow into
// energy.fuel_flow; then, only when that thrust exceeds the minimum drag by
// more than 50 lb, the range from mmd - 0.1 (or the low-speed thrust
// boundary) to Mach 0.9 (or the high-speed one).
void scan_bounds(State& st, float h, SpeedBounds& b);
// fopt's for the criterion cost.criterion: the minimum drag on Mach 0 to 0.9
// and the thrust there; false, after " DRAG EXCEEDS MAX THRUST", when the
// drag exceeds it; else the range from mmd (cost per distance) or mmd - 0.1
// or the low-speed thrust boundary (fuel per time) to Mach 0.9 or the
// high-speed boundary.
// Both leave dragmn.epr_max, dragmn.cl and iii.ibound as their searches do.
// Neither depends on the costs, so with a memo lent for trims (trim_memo)
// those made before at the same bits, with nothing printed, are handed back.
bool optimum_bounds(State& st, float h, SpeedBounds& b);

// Cruise cost at Mach number xmach at the current altitude: trims in level
// flight starting from cost.epr (left holding the trimmed setting, with
// cost.cruise_fuel_flow its fuel flow, lb/hr, and dragmn.trim_out the angle
// of attack). Returns for cost.criterion = 1 the cost per distance, $/NM
// (wind windy.wind_speed, ft/s, along track), otherwise the fuel flow, lb/hr.
// An untrimmable point prints "0FUNCTION OUTSIDE RANGE" and returns
// kUntrimmableCost.
float fcost(State& st, float& xmach);

// Value fcost returns where no trim exists: far above any real cruise cost
// ($/NM) or fuel flow (lb/hr), yet finite, so the minimisation stays orderly.
inline constexpr float kUntrimmableCost = 1.0e9f;

// Best speed at altitude h (ft) for the criterion cost.criterion: sets the
// atmosphere of h in dragmn (alt, temp with cost.temp_dev, pressure, rho,
// sound_speed), dragmn.epr_max = 2.4, finds the flyable Mach range by the
// bound searches of fbound and minimises fcost over it, the Mach number found
// going to opt.mach. Returns that minimum ($/NM or lb/hr); cost.epr and
// cost.cruise_fuel_flow then describe the point opt.mach at h. An altitude
// whose minimum drag exceeds the thrust at maximum power prints
// " DRAG EXCEEDS MAX THRUST" and returns 0. Updates windy.wind_speed in a
// wind run.
float fopt(State& st, float& h);

// Cost per unit energy change of the climb or descent condition in the shared
// state (energy.fuel_flow lb/hr, energy.edot ft/s) at ground speed gs (ft/s):
// (cost.fuel_cost * fuel_flow + cost.time_cost - energy.lambda * gs) / rate,
// rate (ft/s) being the caller's divisor for |edot|. The value is multiplied
// by 1e6 (as an absolute value) where |edot| <= 5 ft/s, in a descent near the
// top (cruz.flag_updown = 1) with a positive value, or in climb mode 3 at or
// below opt.edot_min. Inline: the climb's objectives call it on every trial.
inline float cost_per_energy(const State& st, float gs, float rate) {
    // Specific excess power (ft/s) at or below which a climb or descent
    // power setting is penalised.
    constexpr float kEdotFloor = 5.0f;
    const float f =
        (st.cost.fuel_cost * st.energy.fuel_flow + st.cost.time_cost - st.energy.lambda * gs) / rate;
    const bool too_slow = std::fabs(st.energy.edot) <= kEdotFloor;
    const bool descent_near_top_gains = st.cruz.flag_updown == 1 && f > 0.0f && st.climb.phase == 2;
    const bool climb_below_floor = st.climb.phase == 1 && st.opt.mode == 3 && st.energy.edot <= st.opt.edot_min;
    if (too_slow || descent_near_top_gains || climb_below_floor) return std::fabs(f) * kPenalty;
    return f;
}

// Climb and descent power setting pi (EPR, lowered in place by the engine
// model) at the trial condition (dragmn.alt, climb.mach, climb.drag,
// energy.vtas, cost.weight): writes climb.thrust, energy.fuel_flow (lb/hr)
// and energy.edot (ft/s) and returns cost_per_energy at ground speed
// energy.vtas + windy.wind_speed, dividing by |edot| (by 1e-6 ft/s where
// edot is exactly zero).
float fthrst(State& st, float& pi);

// Level-flight power setting pi (EPR, lowered in place): writes climb.thrust
// and returns |thrust - climb.drag| (lb), multiplied by 1e6 when thrust is
// below drag in climb (climb.phase = 1) or above drag in descent (phase 2).
float pilimt(State& st, float& pi);

}  // namespace quorvel
