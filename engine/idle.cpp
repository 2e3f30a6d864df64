#include "engine/idle.h"

#include "engine/engine_performance.h"
#include "numerics/search.h"

namespace quorvel::engine {

namespace {
constexpr int32_t kIdleAlts = 10;
constexpr int32_t kMachCols = 10;
}  // namespace

void idlecharacteristics(State& st, float alt, float mach, float& thrust, float& fuel_flow) {
    const auto& b = st.boeing;
    // Both tables share the Mach grid (and, in the usual engine data, the
    // altitude grid), so their brackets are searched once.
    float t = 0.0f, ff = 0.0f;
    extra::value2_pair(st.units.report, b.alt_idle_thr, b.alt_idle_ff, kIdleAlts, alt, b.mach, kMachCols, mach,
                       b.idle_thr, b.idle_ff, t, ff, st.table_hints.idle_thr_alt, st.table_hints.idle_ff_alt,
                       st.table_hints.idle_mach);
    thrust = kEngines * t;
    fuel_flow = kEngines * ff;
}

}  // namespace quorvel::engine
