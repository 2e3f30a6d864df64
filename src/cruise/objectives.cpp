#include "cruise/objectives.h"

#include <cmath>
#include <cstdint>

#include "aero/drag.h"
#include "aero/trim.h"
#include "air/atmosphere.h"
#include "engine/engine_performance.h"
#include "numerics/constants.h"
#include "numerics/minimise.h"
#include "wind/wind.h"

namespace quorvel {

namespace {

// Power setting at which the cruise thrust limits are tested.
constexpr float kEprCeiling = 2.4f;
// Clean-configuration drag (lb) at Mach number mach at the current altitude
// and weight; leaves the lift coefficient in dragmn.cl.
float drag_at(State& st, float mach) {
    const float v = mach * st.dragmn.sound_speed;
    const float qs = ((v * v) * 0.5f * kWingArea) * st.dragmn.rho;
    st.dragmn.cl = st.cost.weight / qs;
    float cd = 0.0f;
    cdrag(st, mach, st.dragmn.cl, 0, 0.0f, cd);
    return cd * qs;
}

// Thrust (lb) at Mach number mach and altitude h at dragmn.epr_max, which
// the engine model lowers in place to the cruise limit of the condition.
float max_cruise_thrust(State& st, float h, float mach) {
    float thrust = 0.0f;
    engine::engepr_thrust(st, h, mach, st.dragmn.epr_max, 1, thrust, st.dragmn.fuel_model);
    return thrust;
}

}  // namespace

float fbound(State& st, float& xmach) {
    const float d = drag_at(st, xmach);
    if (st.iii.ibound == 1) return d;

    const float t = max_cruise_thrust(st, st.dragmn.alt, xmach);
    const float r = d <= t ? t - d : std::fabs(t - d) * kPenalty;
    if (st.iii.itrace != 0) {
        st.units.report.blank();
        st.units.report.line(Line()
                                 .A("EPRMAX, TMAX, D, ABS(T-D)")
                                 .F(10, 2, st.dragmn.epr_max)
                                 .F(10, 0, t)
                                 .F(10, 0, d)
                                 .F(10, 0, r)
                                 .F(10, 5, xmach));
    }
    return r;
}

float fcost(State& st, float& xmach) {
    const float v = xmach * st.dragmn.sound_speed;
    float gamma = 0.0f;
    int32_t ierr = 0;
    trim1(st, st.cost.epr, v, st.dragmn.alt, st.cost.weight, 1, gamma, st.dragmn.trim_out,
          st.cost.cruise_fuel_flow, ierr);
    if (ierr == 1) {
        st.units.report.line(Free().a("0FUNCTION OUTSIDE RANGE"));
        return kUntrimmableCost;
    }
    if (st.cost.criterion == 1) {
        return ((st.cost.time_cost + st.cost.cruise_fuel_flow * st.cost.fuel_cost) / (st.windy.wind_speed + v)) /
               kKnotsPerFtPerSec;
    }
    return st.cost.cruise_fuel_flow;
}

float fopt(State& st, float& h) {
    st.dragmn.alt = h;
    Arr1<float, 4> atm;
    air::at62(st, h, atm);
    st.dragmn.temp = atm(3) + st.cost.temp_dev;
    st.dragmn.pressure = atm(2);
    st.dragmn.rho = st.dragmn.pressure / (st.dragmn.temp * kGasConstant);
    st.dragmn.sound_speed = kSoundFactor * std::sqrt(st.dragmn.temp);

    st.dragmn.epr_max = kEprCeiling;
    st.iii.ibound = 1;
    auto bound = [&](float& m) -> float { return fbound(st, m); };
    float mmd = 0.0f;
    const float dmin = extra::minf(st.units.report, 0.0f, 0.9f, bound, mmd, st.iii.itrace);
    const float tmax = max_cruise_thrust(st, h, mmd);
    if (dmin > tmax) {
        st.units.report.line(Line().A(" DRAG EXCEEDS MAX THRUST").F(10, 0, dmin).F(10, 0, tmax));
        return 0.0f;
    }

    // Lowest speed: the minimum-drag speed for cost per distance; for fuel
    // per time 0.1 below it, or the low-speed thrust boundary.
    float mlow = mmd;
    if (st.cost.criterion != 1) {
        mlow = mmd - 0.1f;
        const float d = drag_at(st, mlow);
        const float t = max_cruise_thrust(st, h, mlow);
        if (t < d) {
            st.iii.ibound = 2;
            extra::minf(st.units.report, 0.1f, mmd, bound, mlow, st.iii.itrace);
        }
    }

    // Highest speed: Mach 0.9 or the high-speed thrust boundary.
    float mhigh = 0.9f;
    const float t = max_cruise_thrust(st, h, mhigh);
    const float d = drag_at(st, mhigh);
    if (t < d) {
        st.iii.ibound = 2;
        extra::minf(st.units.report, mmd, 0.9f, bound, mhigh, st.iii.itrace);
    }

    if (st.windy.wind_flag != 0) st.windy.wind_speed = wind(st, st.dragmn.alt, st.windy.heading);

    auto cost = [&](float& m) -> float { return fcost(st, m); };
    return extra::minf(st.units.report, mlow, mhigh, cost, st.opt.mach, st.iii.itrace);
}

float fthrst(State& st, float& pi) {
    engine::engepr(st, st.dragmn.alt, st.climb.mach, pi, 0, st.climb.thrust, st.energy.fuel_flow,
                   st.dragmn.fuel_model);
    st.energy.edot = st.energy.vtas * (st.climb.thrust - st.climb.drag) / st.cost.weight;
    // A power setting that exactly balances drag has no energy rate: it is
    // penalised, and only then is the divisor replaced by 1e-6 ft/s, so that
    // the penalty is a number the minimiser can compare. Any other rate,
    // however small, divides as it is.
    const float rate = st.energy.edot == 0.0f ? 1.0e-6f : std::fabs(st.energy.edot);
    return cost_per_energy(st, st.energy.vtas + st.windy.wind_speed, rate);
}

float pilimt(State& st, float& pi) {
    float fuel_flow = 0.0f;
    engine::engepr(st, st.dragmn.alt, st.climb.mach, pi, 0, st.climb.thrust, fuel_flow, st.dragmn.fuel_model);
    const float g = std::fabs(st.climb.thrust - st.climb.drag);
    const bool climb_short = st.climb.phase == 1 && st.climb.thrust < st.climb.drag;
    const bool descent_over = st.climb.phase == 2 && st.climb.thrust > st.climb.drag;
    if (climb_short || descent_over) return g * kPenalty;
    return g;
}

}  // namespace quorvel
