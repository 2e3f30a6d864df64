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
    thrust = kEngines * extra::value2(st.units.report, b.alt_idle_thr, kIdleAlts, alt, b.mach, kMachCols, mach, b.idle_thr, 0);
    fuel_flow = kEngines * extra::value2(st.units.report, b.alt_idle_ff, kIdleAlts, alt, b.mach, kMachCols, mach, b.idle_ff, 0);
}

}  // namespace quorvel::engine
