#include "cruise/objectives.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "aero/drag.h"
#include "aero/trim.h"
#include "air/atmosphere.h"
#include "engine/engine_performance.h"
#include "numerics/constants.h"
#include "numerics/minimise.h"
#include "state/memo.h"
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

// The kinds of bound search kept in the memo.
constexpr uint32_t kScanBounds = 1;
constexpr uint32_t kOptimumBoundsDistance = 2;  // fopt, cost per distance
constexpr uint32_t kOptimumBoundsTime = 3;      // fopt, fuel per time

// The search compute() of kind through the memo lent for trims: one made
// before at the same bits is handed back with what it left in the blocks;
// one made now is kept when it printed nothing. compute() returns false
// only after printing that the drag exceeds the thrust, so a hit returns
// true (the scan's altitude short of the thrust margin is kept as it was
// found, and its caller tests the margin again).
// The searches read, besides the key's arguments and blocks, only the
// engine data (the memo is bound to them), the trace switch (a traced
// search prints, and is not kept), the fixed drag polar and
// dragmn.alt, the thrust boundary's altitude: both callers set it to h
// (the scan's h is dragmn.alt itself), and a call where it is not h is
// made without the memo rather than keyed on it.
template <class Compute>
bool through_bounds_memo(State& st, uint32_t kind, float h, SpeedBounds& b, Compute compute) {
    EvaluationMemo* const memo = st.trim_memo;
    if (memo == nullptr || st.iii.itrace != 0 || st.model_calls.on) return compute();
    if (std::bit_cast<uint32_t>(st.dragmn.alt) != std::bit_cast<uint32_t>(h)) return compute();
    if (!st.memo_engine_bound) {
        memo->bind_engine(st.boeing);
        st.memo_engine_bound = true;
    }
    const int32_t model = st.dragmn.fuel_model;
    EvaluationMemo::BoundsEntry key;
    key.kind = kind;
    key.h = std::bit_cast<uint32_t>(h);
    key.w = std::bit_cast<uint32_t>(st.cost.weight);
    key.temp_dev = std::bit_cast<uint32_t>(st.cost.temp_dev);
    key.rho = std::bit_cast<uint32_t>(st.dragmn.rho);
    key.sound_speed = std::bit_cast<uint32_t>(st.dragmn.sound_speed);
    // Only the scan hands energy.fuel_flow to the engine model, which keeps
    // it under a fuel model other than 1 and 2.
    key.fuel_in = (kind != kScanBounds || model == 1 || model == 2) ? 0u : std::bit_cast<uint32_t>(st.energy.fuel_flow);
    key.fuel_model = model;
    uint64_t hash = 0;
    if (const EvaluationMemo::BoundsEntry* e = memo->bounds.find(key, hash)) {
        ++memo->bounds_hits;
        b = SpeedBounds{e->dmin, e->mmd, e->tmax, e->mlow, e->mhigh};
        if (kind == kScanBounds) {
            st.climb.mach = e->mmd;
            st.energy.fuel_flow = e->fuel_flow;
        }
        st.dragmn.epr_max = e->epr_max;
        st.dragmn.cl = e->cl;
        st.iii.ibound = e->ibound;
        return true;
    }
    ++memo->bounds_misses;
    const int64_t lines = st.units.report.lines_written();
    const bool flyable = compute();
    if (st.units.report.lines_written() != lines || !flyable) return flyable;
    key.dmin = b.dmin;
    key.mmd = b.mmd;
    key.tmax = b.tmax;
    key.mlow = b.mlow;
    key.mhigh = b.mhigh;
    key.fuel_flow = kind == kScanBounds ? st.energy.fuel_flow : 0.0f;
    key.epr_max = st.dragmn.epr_max;
    key.cl = st.dragmn.cl;
    key.ibound = st.iii.ibound;
    memo->bounds.add(key, hash);
    return true;
}

}  // namespace

void scan_bounds(State& st, float h, SpeedBounds& b) {
    auto bound = [&](float& m) -> float { return fbound(st, m); };
    through_bounds_memo(st, kScanBounds, h, b, [&]() {
        st.iii.ibound = 1;
        st.dragmn.epr_max = kEprCeiling;
        b.dmin = extra::minf(st.units.report, 0.1f, 0.9f, bound, st.climb.mach, st.iii.itrace);
        b.mmd = st.climb.mach;
        engine::engepr(st, h, b.mmd, st.dragmn.epr_max, 1, b.tmax, st.energy.fuel_flow, st.dragmn.fuel_model);
        // A margin that is not a number cannot be flown either.
        const float margin = b.tmax - (b.dmin + kThrustMargin);
        if (!(margin > 0.0f)) return true;

        b.mlow = b.mmd - 0.1f;
        {
            const float thrust = max_cruise_thrust(st, h, b.mlow);
            const float drag = drag_at(st, b.mlow);  // fbound's with ibound 1
            if (thrust < drag) {
                st.iii.ibound = 2;
                extra::minf(st.units.report, 0.1f, b.mmd, bound, b.mlow, st.iii.itrace);
            }
        }
        b.mhigh = 0.9f;
        {
            const float thrust = max_cruise_thrust(st, h, b.mhigh);
            st.iii.ibound = 1;
            const float drag = drag_at(st, b.mhigh);
            if (thrust < drag) {
                st.iii.ibound = 2;
                extra::minf(st.units.report, b.mmd, 0.9f, bound, b.mhigh, st.iii.itrace);
            }
        }
        return true;
    });
}

bool optimum_bounds(State& st, float h, SpeedBounds& b) {
    auto bound = [&](float& m) -> float { return fbound(st, m); };
    const uint32_t kind = st.cost.criterion == 1 ? kOptimumBoundsDistance : kOptimumBoundsTime;
    return through_bounds_memo(st, kind, h, b, [&]() {
        st.dragmn.epr_max = kEprCeiling;
        st.iii.ibound = 1;
        b.mmd = 0.0f;
        b.dmin = extra::minf(st.units.report, 0.0f, 0.9f, bound, b.mmd, st.iii.itrace);
        b.tmax = max_cruise_thrust(st, h, b.mmd);
        if (b.dmin > b.tmax) {
            st.units.report.line(Line().A(" DRAG EXCEEDS MAX THRUST").F(10, 0, b.dmin).F(10, 0, b.tmax));
            return false;
        }

        // Lowest speed: the minimum-drag speed for cost per distance; for
        // fuel per time 0.1 below it, or the low-speed thrust boundary.
        b.mlow = b.mmd;
        if (st.cost.criterion != 1) {
            b.mlow = b.mmd - 0.1f;
            const float d = drag_at(st, b.mlow);
            const float t = max_cruise_thrust(st, h, b.mlow);
            if (t < d) {
                st.iii.ibound = 2;
                extra::minf(st.units.report, 0.1f, b.mmd, bound, b.mlow, st.iii.itrace);
            }
        }

        // Highest speed: Mach 0.9 or the high-speed thrust boundary.
        b.mhigh = 0.9f;
        const float t = max_cruise_thrust(st, h, b.mhigh);
        const float d = drag_at(st, b.mhigh);
        if (t < d) {
            st.iii.ibound = 2;
            extra::minf(st.units.report, b.mmd, 0.9f, bound, b.mhigh, st.iii.itrace);
        }
        return true;
    });
}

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

    SpeedBounds b;
    if (!optimum_bounds(st, h, b)) return 0.0f;

    if (st.windy.wind_flag != 0) st.windy.wind_speed = wind(st, st.dragmn.alt, st.windy.heading);

    auto cost = [&](float& m) -> float { return fcost(st, m); };
    return extra::minf(st.units.report, b.mlow, b.mhigh, cost, st.opt.mach, st.iii.itrace);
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
