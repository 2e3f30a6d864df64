#include "engine/idle.h"

#include <bit>

#include "engine/engine_performance.h"
#include "numerics/search.h"
#include "state/memo.h"

namespace quorvel::engine {

namespace {
constexpr int32_t kIdleAlts = 10;
constexpr int32_t kMachCols = 10;
}  // namespace

void idlecharacteristics(State& st, float alt, float mach, float& thrust, float& fuel_flow) {
    // An evaluation made before, with these engine data, is handed back
    // from the memo lent to the run.
    bool memo_add = false;
    EvaluationMemo::IdleEntry memo_key;
    int64_t memo_lines = 0;
    if (st.memo != nullptr) {
        EvaluationMemo& memo = *st.memo;
        if (!st.memo_engine_bound) {
            memo.bind_engine(st.boeing);
            st.memo_engine_bound = true;
        }
        memo_key.alt = std::bit_cast<uint32_t>(alt);
        memo_key.mach = std::bit_cast<uint32_t>(mach);
        if (const EvaluationMemo::IdleEntry* me = memo.idle.find(memo_key)) {
            ++memo.idle_hits;
            thrust = me->thrust;
            fuel_flow = me->fuel_flow;
            return;
        }
        ++memo.idle_misses;
        memo_add = true;
        memo_lines = st.units.report.lines_written();
    }
    const auto& b = st.boeing;
    // Both tables share the Mach grid (and, in the usual engine data, the
    // altitude grid), so their brackets are searched once.
    float t = 0.0f, ff = 0.0f;
    extra::value2_pair(st.units.report, b.alt_idle_thr, b.alt_idle_ff, kIdleAlts, alt, b.mach, kMachCols, mach,
                       b.idle_thr, b.idle_ff, t, ff, st.table_hints.idle_thr_alt, st.table_hints.idle_ff_alt,
                       st.table_hints.idle_mach);
    thrust = kEngines * t;
    fuel_flow = kEngines * ff;
    // Kept only when the look-ups printed nothing.
    if (memo_add && st.units.report.lines_written() == memo_lines) {
        memo_key.thrust = thrust;
        memo_key.fuel_flow = fuel_flow;
        st.memo->idle.add(memo_key);
    }
}

}  // namespace quorvel::engine
