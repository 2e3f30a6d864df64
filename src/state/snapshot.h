// A copy, by value and at full precision, of everything a run keeps in the
// copyable part of its State (RunBlocks: every block and the between-call
// state of the procedures). Taken at one point of a run and restored into a
// fresh State, it puts that State exactly where the first one was, so that
// the rest of a run can go on from there (a sweep computes the cruise table
// once and starts each case from the snapshot taken after it).
//
// Left out, as they are not in the copyable part: the channels, the
// structured result (st.result; the cruise seed copies it on its own), the
// caches (a restored run computes the same without them; those of the engine
// model are emptied when the engine data change, below) and the
// measurements (engepr_calls, the call log), which count the work of the run
// they belong to.
#pragma once

#include <cstddef>
#include <cstring>

#include "state/state.h"

namespace quorvel {

using StateSnapshot = RunBlocks;

inline StateSnapshot take_snapshot(const State& st) { return static_cast<const RunBlocks&>(st); }

// The engine condition cache and the table hints hold what was found in the
// engine data the State held: a restore that puts other data in empties them
// as a reading of engine data does. (No caller does so into a State that has
// evaluated anything: a cruise seed is restored in place of the engine data's
// reading, into a fresh State, and every other restore goes back within one
// run, to the data it read. The check keeps it so for any caller.)
inline void restore_snapshot(State& st, const StateSnapshot& s) {
    const bool same_engine = std::memcmp(&st.boeing, &s.boeing, sizeof s.boeing) == 0;
    static_cast<RunBlocks&>(st) = s;
    if (!same_engine) {
        st.engepr_cache.clear();
        st.table_hints.reset();
    }
    st.memo_engine_bound = false;  // the engine data may be others now
    st.profiles_bound = false;
}

// The blocks no step of a run after its cruise table changes: the engine
// data (boeing), the wind table (windtd) and the cruise table (vtrcru, but
// for its take-off and start-of-cruise weights and the optimum rows jopt,
// which the flights set). They are four fifths of the copyable part; a
// State that goes back to a snapshot taken after its cruise table, to fly
// again from there, needs only the rest put back (the working blocks).
// Every other member of RunBlocks, one added later too, lies in the ranges
// copied: the blocks left out are asserted to lie side by side.
namespace snapshot_detail {
constexpr size_t kBoeing = offsetof(RunBlocks, boeing);
constexpr size_t kVtrcru = offsetof(RunBlocks, vtrcru);
constexpr size_t kVupdwn = offsetof(RunBlocks, vupdwn);
constexpr size_t kWindtd = offsetof(RunBlocks, windtd);
constexpr size_t kAfterWindtd = offsetof(RunBlocks, ttrim1);
static_assert(kBoeing + sizeof(blocks::boeing) == kVtrcru && kVtrcru + sizeof(blocks::vtrcru) == kVupdwn &&
                  kVupdwn + sizeof(blocks::vupdwn) == kWindtd && kWindtd + sizeof(blocks::windtd) == kAfterWindtd,
              "the blocks left out of a working restore lie side by side");
}  // namespace snapshot_detail

// Puts back every working block of `s` (the engine data, wind table and
// cruise table stay as they are in `st`, which must hold those of `s`).
inline void restore_working_blocks(RunBlocks& st, const RunBlocks& s) {
    using namespace snapshot_detail;
    auto* to = reinterpret_cast<unsigned char*>(&st);
    const auto* from = reinterpret_cast<const unsigned char*>(&s);
    std::memcpy(to, from, kBoeing);
    st.vtrcru.wt_takeoff = s.vtrcru.wt_takeoff;
    st.vtrcru.wt_cruise0 = s.vtrcru.wt_cruise0;
    st.vtrcru.jopt = s.vtrcru.jopt;
    std::memcpy(to + kVupdwn, from + kVupdwn, kWindtd - kVupdwn);
    std::memcpy(to + kAfterWindtd, from + kAfterWindtd, sizeof(RunBlocks) - kAfterWindtd);
}

// Whether the blocks a working restore leaves alone are the same, bit for
// bit, in both (what a test checks after each flight that relies on it).
inline bool same_fixed_blocks(const RunBlocks& a, const RunBlocks& b) {
    if (std::memcmp(&a.boeing, &b.boeing, sizeof a.boeing) != 0) return false;
    if (std::memcmp(&a.windtd, &b.windtd, sizeof a.windtd) != 0) return false;
    blocks::vtrcru x = a.vtrcru, y = b.vtrcru;
    x.wt_takeoff = y.wt_takeoff = 0.0f;
    x.wt_cruise0 = y.wt_cruise0 = 0.0f;
    x.jopt = y.jopt = {};
    return std::memcmp(&x, &y, sizeof x) == 0;
}

}  // namespace quorvel
