#include "engine/idle.h"

#include <bit>

#include "engine/engine_performance.h"
#include "numerics/search.h"
#include "state/memo.h"

namespace quorvel::engine {

namespace {

constexpr int32_t kIdleAlts = 10;
constexpr int32_t kMachCols = 10;

[[gnu::always_inline]] inline void evaluate(State& st, float alt, float mach, float& thrust, float& fuel_flow) {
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

// Through the memo lent to the run: an evaluation made before, with these
// engine data, is handed back; one made now is kept when its look-ups
// printed nothing.
[[gnu::noinline]] void through_memo(State& st, float alt, float mach, float& thrust, float& fuel_flow) {
    EvaluationMemo& memo = *st.memo;
    if (!st.memo_engine_bound) {
        memo.bind_engine(st.boeing);
        st.memo_engine_bound = true;
    }
    EvaluationMemo::IdleEntry key;
    key.alt = std::bit_cast<uint32_t>(alt);
    key.mach = std::bit_cast<uint32_t>(mach);
    if (const EvaluationMemo::IdleEntry* e = memo.idle.find(key)) {
        ++memo.idle_hits;
        thrust = e->thrust;
        fuel_flow = e->fuel_flow;
        return;
    }
    ++memo.idle_misses;
    const int64_t lines = st.units.report.lines_written();
    evaluate(st, alt, mach, thrust, fuel_flow);
    if (st.units.report.lines_written() != lines) return;
    key.thrust = thrust;
    key.fuel_flow = fuel_flow;
    memo.idle.add(key);
}

}  // namespace

void idlecharacteristics(State& st, float alt, float mach, float& thrust, float& fuel_flow) {
    if (st.memo != nullptr) {
        through_memo(st, alt, mach, thrust, fuel_flow);
        return;
    }
    evaluate(st, alt, mach, thrust, fuel_flow);
}

}  // namespace quorvel::engine
