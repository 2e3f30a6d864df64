// A copy, by value and at full precision, of everything a run keeps in the
// copyable part of its State (RunBlocks: every block and the between-call
// state of the procedures). Taken at one point of a run and restored into a
// fresh State, it puts that State exactly where the first one was, so that
// the rest of a run can go on from there (a sweep computes the cruise table
// once and starts each case from the snapshot taken after it).
//
// Left out, as they are not in the copyable part: the channels, the
// structured result (st.result; the cruise seed copies it on its own), the
// caches (a restored run computes the same without them) and the
// measurements (engepr_calls, the call log), which count the work of the run
// they belong to.
#pragma once

#include "state/state.h"

namespace quorvel {

using StateSnapshot = RunBlocks;

inline StateSnapshot take_snapshot(const State& st) { return static_cast<const RunBlocks&>(st); }

inline void restore_snapshot(State& st, const StateSnapshot& s) {
    static_cast<RunBlocks&>(st) = s;
    st.memo_engine_bound = false;  // the engine data may be others now
}

}  // namespace quorvel
