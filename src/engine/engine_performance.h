// Engine performance (module engine).
//
// engepr: at altitude alt (ft) and Mach number mach, limits the requested
// power setting epr (in and out) to the maximum EPR of the condition (less
// 0.1 when irate = 1, cruise rating) and returns the total thrust (lb) and
// total fuel flow (lb/hr) of the three engines. ifuel selects the fuel-flow
// model: 1 maker's curves, 2 tabulated TSFC; any other value leaves
// fuel_flow unchanged. Every call is counted in st.engepr_calls.
// Conditions outside the engine tables are reported by the table search and
// then evaluated at the nearest table edge.
#pragma once

#include <cstdint>

#include "state/state.h"

namespace quorvel::engine {

// Engines on the aircraft: every per-engine value is multiplied by it.
inline constexpr float kEngines = 3.0f;

// Inlet condition at altitude alt (ft), Mach number mach and temperature
// deviation temp_dev (K) from the standard day.
struct InletCondition {
    float delta;    // ambient pressure ratio p / 2116.2
    float delta_t;  // total pressure ratio
    float theta;    // ambient temperature ratio T / 288
    float ttc;      // total temperature, deg C
};
InletCondition inlet_condition(float alt, float mach, float temp_dev);

// Total fuel flow of the three engines (lb/hr) at power setting epr by the
// maker's corrected fuel-flow curves, at altitude alt (ft), Mach number mach
// and the inlet condition c of that point.
float curve_fuel_flow(const InletCondition& c, float alt, float mach, float epr);

void engepr(State& st, float alt, float mach, float& epr, int32_t irate, float& thrust, float& fuel_flow,
            int32_t ifuel);

// What engepr found for its condition (altitude, Mach number, rating, fuel
// model, with the run's temperature deviation) that holds for another power
// setting at the same condition: the inlet condition, the rated maximum
// power setting and the Mach number's place in the thrust table. ready only
// when the evaluation printed nothing and found its places in the tables at
// once.
struct SameCondition {
    bool ready = false;
    float alt = 0, mach = 0;
    int32_t irate = 0, ifuel = 0;
    InletCondition c{};
    float eprmax = 0;  // less the cruise rating's margin
    int32_t ly = 0;    // bracket of the Mach number in the thrust table
    float fy = 0;      // and its fraction
};
// engepr, keeping its condition in keep.
void engepr(State& st, float alt, float mach, float& epr, int32_t irate, float& thrust, float& fuel_flow,
            int32_t ifuel, SameCondition& keep);
// engepr(st, keep.alt, keep.mach, epr, keep.irate, thrust, fuel_flow,
// keep.ifuel) with the same bits, at the same temperature deviation and
// engine data as the call that filled keep (a trim's secant on the power
// setting): only the power setting's part is evaluated again when keep is
// ready, the fuel model is the makers' curves and neither the memo nor the
// call record is on; otherwise it is engepr itself.
void engepr_again(State& st, const SameCondition& keep, float& epr, float& thrust, float& fuel_flow);
// engepr for a caller that reads the thrust alone (the thrust boundaries):
// the same epr and thrust; the makers' fuel flow, which nothing reads, is
// not computed.
void engepr_thrust(State& st, float alt, float mach, float& epr, int32_t irate, float& thrust, int32_t ifuel);

}  // namespace quorvel::engine
