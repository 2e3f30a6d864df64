#include "trajectory/climb_objectives.h"

#include <cmath>
#include <cstdint>

#include "aero/drag.h"
#include "air/atmosphere.h"
#include "cruise/objectives.h"
#include "engine/engine_performance.h"
#include "engine/idle.h"
#include "io/format.h"
#include "numerics/atmosphere.h"
#include "numerics/constants.h"
#include "numerics/minimise.h"
#include "wind/wind.h"

namespace quorvel {
namespace {

constexpr float kMachLow = 0.1f;            // Mach clamp of the drag and engine models
constexpr float kMachHigh = 0.9f;
constexpr float kSpeedOfSoundFraction = 0.89f;  // upper speed bound as a fraction of the speed of sound
constexpr float k250Knots = 421.95248f;     // ft/s
constexpr float kSpeedLimitAlt = 10000.0f;  // ft, up to which the 250-knot limit holds
constexpr float kCeiling = 39999.0f;        // ft
constexpr float kEprLow = 1.1f;             // power-setting search range
constexpr float kEprHigh = 2.4f;
constexpr float kSpeedRefine = 10.0f;       // ft/s, half-width of the refining speed search
constexpr float kEprRefine = 0.01f;         // half-width of the refining power-setting search
constexpr float kDescentSpeedMargin = 50.0f;  // ft/s below the last speed: descent floor near the top
constexpr float kCostStart = 1.0e6f;        // both costs of the alternation before their first search
constexpr int32_t kPassesMost = 4;

// Smaller and larger of two values; a first value that is not a number
// yields the second.
float min2(float a, float b) { return a < b ? a : b; }
float max2(float a, float b) { return a > b ? a : b; }

// The standard atmosphere at h: through the memo when one is lent to the
// run, else computed here, past the run's one-entry cache. A speed probe's
// altitude is new at every call (a refined sweep of 200 cases: not one of
// 929,120 found there), and the cache's copy of the values just written
// into it made the caller wait for them: three quarters of the cache's time.
void atmosphere_at(State& st, float h, Arr1<float, 4>& atm) {
    if (st.memo != nullptr)
        air::at62(st, h, atm);
    else
        extra::at62(h, atm);
}

// Atmosphere of the shared state at altitude h on this run's temperature
// deviation: pressure, temperature, density from both, speed of sound.
void set_atmosphere(State& st, float h) {
    Arr1<float, 4> atm;
    atmosphere_at(st, h, atm);
    st.dragmn.pressure = atm(2);
    st.dragmn.temp = atm(3) + st.cost.temp_dev;
    st.dragmn.rho = st.dragmn.pressure / (kGasConstant * st.dragmn.temp);
    st.dragmn.sound_speed = kSoundFactor * std::sqrt(st.dragmn.temp);
}

// The six values of the idle descent condition kept while the powered
// descent is searched. Lift coefficient, drag and along-track wind are not
// among them: when idle wins they stay as the last powered evaluation left
// them.
struct Condition {
    float thrust, alt, mach, vtas, edot, fuel_flow;
};

Condition keep(const State& st) {
    return {st.climb.thrust, st.dragmn.alt, st.climb.mach, st.energy.vtas, st.energy.edot, st.energy.fuel_flow};
}

// Puts the kept idle condition back and, so that the indicated airspeed
// printed for the level belongs to the restored altitude, the atmosphere
// there.
void restore(State& st, const Condition& c) {
    st.climb.thrust = c.thrust;
    st.dragmn.alt = c.alt;
    st.climb.mach = c.mach;
    st.energy.vtas = c.vtas;
    st.energy.edot = c.edot;
    st.energy.fuel_flow = c.fuel_flow;
    set_atmosphere(st, c.alt);
}

}  // namespace

bool idle_descent_wins(float c_idle, float c_clb, float c_thr) { return c_idle < c_clb && c_idle < c_thr; }

namespace {

float climb_point(State& st, float v_min, float v_max) {
    auto drag = [&](float& v) { return fdrag(st, v); };
    auto cost = [&](float& v) { return fclimb(st, v); };
    auto thrust_cost = [&](float& pi) { return fthrst(st, pi); };
    auto level = [&](float& pi) { return pilimt(st, pi); };
    const int32_t trace = st.iii.itrace;

    // Minimum-drag speed: the top of the low-speed thrust search.
    float v_md = st.energy.vtas;
    if (st.opt.mode == 1) {
        st.iii.ibound = 1;
        st.dragmn.epr_max = kEprHigh;
        extra::minf(st.units.report, v_min, v_max, drag, v_md, trace);
    }
    st.iii.ibound = 0;
    st.cost.epr = kEprHigh;

    float c_clb = kCostStart;
    float c_thr = kCostStart;
    for (int32_t k = 1;; ++k) {
        st.dragmn.epr_max = st.cost.epr;

        // Speeds between which thrust at this power setting covers the drag.
        float v_lo = v_min;
        extra::minf(st.units.report, v_min, v_md, drag, v_lo, trace);
        float v_hi = v_max;
        float v_top = v_max;
        fdrag(st, v_top);
        if (st.climb.drag > st.climb.thrust) extra::minf(st.units.report, v_md, v_max, drag, v_hi, trace);

        // Best speed, then a narrow search around it.
        c_clb = extra::minf(st.units.report, v_lo, v_hi, cost, st.energy.vtas, trace);
        const float v_best = st.energy.vtas;
        const float lo = max2(max2(v_lo, v_best - kSpeedRefine), v_min);
        const float hi = min2(v_hi, v_best + kSpeedRefine);
        c_clb = extra::minf(st.units.report, lo, hi, cost, st.energy.vtas, trace);
        if (std::fabs(c_clb - c_thr) <= st.epsiln.tol_coarse) break;

        // Best power setting at that speed, above the level-flight setting.
        float e_lo = kEprLow;
        extra::minf(st.units.report, kEprLow, kEprHigh, level, e_lo, trace);
        c_thr = extra::minf(st.units.report, e_lo, kEprHigh, thrust_cost, st.cost.epr, trace);
        if (st.opt.mode == 3) {
            const float elo = max2(st.cost.epr - kEprRefine, e_lo);
            const float ehi = min2(st.cost.epr + kEprRefine, kEprHigh);
            c_thr = extra::minf(st.units.report, elo, ehi, thrust_cost, st.cost.epr, trace);
        }
        if (std::fabs(c_clb - c_thr) <= st.epsiln.tol_fine) break;
        if (k >= kPassesMost) break;
    }
    return min2(c_clb, c_thr);
}

}  // namespace

float fclimb(State& st, float& v) {
    const float h = st.energy.spec_energy - v * v / kTwoG;
    st.dragmn.alt = h;
    set_atmosphere(st, h);

    float mach = v / st.dragmn.sound_speed;
    if (mach < kMachLow) mach = kMachLow;
    if (mach > kMachHigh) mach = kMachHigh;
    st.climb.mach = mach;

    const float qs = 0.5f * v * v * kWingArea * st.dragmn.rho;
    st.dragmn.cl = st.cost.weight / qs;
    float cd = 0.0f;
    cdrag(st, st.climb.mach, st.dragmn.cl, 0, 0.0f, cd);
    st.climb.drag = cd * qs;

    float w = 0.0f;
    if (st.windy.wind_flag != 0) {
        st.windy.wind_speed = wind(st, h, st.windy.heading);
        w = st.windy.wind_speed;
    }

    if (st.climb.phase == 1) {
        st.cost.epr = st.dragmn.epr_max;
        engine::engepr(st, h, st.climb.mach, st.cost.epr, 0, st.climb.thrust, st.energy.fuel_flow,
                       st.dragmn.fuel_model);
    } else if (st.opt.mode == 1) {
        engine::idlecharacteristics(st, h, st.climb.mach, st.climb.thrust, st.energy.fuel_flow);
    } else {
        engine::engepr(st, h, st.climb.mach, st.cost.epr, 0, st.climb.thrust, st.energy.fuel_flow,
                       st.dragmn.fuel_model);
    }

    st.energy.edot = (st.climb.thrust - st.climb.drag) * v / st.cost.weight;
    return cost_per_energy(st, v + w, std::fabs(st.energy.edot));
}

float fdrag(State& st, float& v) {
    float h = st.energy.spec_energy - v * v / kTwoG;
    if (h < 0.0f) h = 0.0f;
    st.dragmn.alt = h;
    Arr1<float, 4> atm;
    atmosphere_at(st, h, atm);
    st.dragmn.temp = atm(3) + st.cost.temp_dev;
    st.dragmn.rho = atm(2) / (kGasConstant * st.dragmn.temp);

    // Drag at the Mach number of the previous evaluation.
    const float qs = v * v * (0.5f * st.dragmn.rho) * kWingArea;
    st.dragmn.cl = st.cost.weight / qs;
    float cd = 0.0f;
    cdrag(st, st.climb.mach, st.dragmn.cl, 0, 0.0f, cd);
    st.climb.drag = cd * qs;
    if (st.iii.ibound == 1) return st.climb.drag;

    st.cost.epr = st.dragmn.epr_max;
    st.climb.mach = v / atm(4);
    engine::engepr(st, h, st.climb.mach, st.cost.epr, 0, st.climb.thrust, st.energy.fuel_flow,
                   st.dragmn.fuel_model);
    const float t = st.climb.thrust;
    const float d = st.climb.drag;
    float r = std::fabs(t - d);
    if (t < d) r = r * kPenalty;

    if (st.iii.itrace != 0) {
        st.units.report.blank();
        st.units.report.line(
            Line().A("EPR, T, D, ABS(T-D)").F(10, 2, st.cost.epr).F(10, 0, t).F(10, 0, d).F(10, 0, r).F(10, 0, v));
    }
    return r;
}

float fclmb2(State& st, float& epr) {
    st.cruz.flag_fclmb2 = 0;
    const float e = st.energy.spec_energy;
    if (st.climb.phase == 2 && st.cruz.flag_updown == 1) st.energy.v_low = st.energy.vtas - kDescentSpeedMargin;

    // Speed bounds from the last evaluated altitude and atmosphere.
    float v_max = std::sqrt(kTwoG * (e - st.dragmn.alt));
    if (st.epsiln.kias250 != 0 && st.dragmn.alt <= kSpeedLimitAlt)
        v_max = min2(v_max, std::sqrt(kRhoSeaLevel / st.dragmn.rho) * k250Knots);
    v_max = min2(v_max, kSpeedOfSoundFraction * st.dragmn.sound_speed);
    const float v_ceil = e > kCeiling ? std::sqrt(kTwoG * (e - kCeiling)) : 0.0f;
    const float v_min = max2(v_ceil, st.energy.v_low);

    if (st.climb.phase == 1) {
        const float c = climb_point(st, v_min, v_max);
        epr = st.cost.epr;
        return c;
    }

    auto cost = [&](float& v) { return fclimb(st, v); };
    auto thrust_cost = [&](float& pi) { return fthrst(st, pi); };
    auto level = [&](float& pi) { return pilimt(st, pi); };
    const int32_t trace = st.iii.itrace;

    if (st.opt.mode == 1) {
        const float c = extra::minf(st.units.report, v_min, v_max, cost, st.energy.vtas, trace);
        st.cruz.flag_fclmb2 = 1;
        return c;
    }

    // The idle candidate, then powered descent starting from its speed and drag.
    const int32_t mode = st.opt.mode;
    st.opt.mode = 1;
    const float c_idle = extra::minf(st.units.report, v_min, v_max, cost, st.energy.vtas, trace);
    const Condition idle = keep(st);
    st.opt.mode = mode;

    float c_clb = kCostStart;
    float c_thr = kCostStart;
    for (int32_t k = 1;;) {
        // Power setting between 1.1 and the level-flight setting at this speed.
        float e_hi = kEprHigh;
        extra::minf(st.units.report, kEprLow, kEprHigh, level, e_hi, trace);
        if (st.windy.wind_flag != 0) st.windy.wind_speed = wind(st, st.dragmn.alt, st.windy.heading);
        c_thr = extra::minf(st.units.report, kEprLow, e_hi, thrust_cost, st.cost.epr, trace);
        if (std::fabs(c_clb - c_thr) <= st.epsiln.tol_fine) break;

        // Best speed at that power setting.
        c_clb = extra::minf(st.units.report, v_min, v_max, cost, st.energy.vtas, trace);
        if (std::fabs(c_clb - c_thr) <= st.epsiln.tol_fine || k >= kPassesMost) break;
        ++k;
        st.iii.ibound = 1;
        float v = st.energy.vtas;
        st.climb.drag = fdrag(st, v);
    }

    if (idle_descent_wins(c_idle, c_clb, c_thr)) {
        restore(st, idle);
        st.cruz.flag_fclmb2 = 1;
        return c_idle;
    }
    epr = st.cost.epr;
    return min2(c_clb, c_thr);
}

}  // namespace quorvel
