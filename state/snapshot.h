// A copy, by value and at full precision, of everything a run keeps in its
// State apart from the channels: every block and the between-call state of
// the procedures that keep some. Taken at one point of a run and restored
// into a fresh State, it puts that State exactly where the first one was, so
// that the rest of a run can go on from there (a sweep computes the cruise
// table once and starts each case from the snapshot taken after it).
//
// Whoever adds a member to State that a run reads after it has been written
// adds it here too, or a restored run would miss it. Left out: the structured
// result (st.result, which holds strings and lists; the cruise seed copies
// it on its own), the caches (state/caches.h: they start empty and a hit
// gives exactly what the evaluation computes, so a restored run computes the
// same without them), and the measurements (engepr_calls, the call log),
// which count the work of the run they belong to.
#pragma once

#include "state/state.h"

namespace quorvel {

struct StateSnapshot {
    blocks::cost cost;
    blocks::climb climb;
    blocks::energy energy;
    blocks::windy windy;
    blocks::epsiln epsiln;
    blocks::iii iii;
    blocks::opt opt;
    blocks::cruz cruz;
    blocks::dragmn dragmn;
    blocks::crurng crurng;
    blocks::io io;
    blocks::boeing boeing;
    blocks::vtrcru vtrcru;
    blocks::vupdwn vupdwn;
    blocks::windtd windtd;
    blocks::ttrim1 ttrim1;
    blocks::rite rite;
    blocks::trim2 trim2;
    UpdownPrivate updown;
    VoptrjPrivate voptrj;
    PccompPrivate pccomp;
};

inline StateSnapshot take_snapshot(const State& st) {
    return {st.cost,   st.climb, st.energy, st.windy,  st.epsiln, st.iii,    st.opt,
            st.cruz,   st.dragmn, st.crurng, st.io,    st.boeing, st.vtrcru, st.vupdwn,
            st.windtd, st.ttrim1, st.rite,  st.trim2,  st.updown, st.voptrj, st.pccomp};
}

inline void restore_snapshot(State& st, const StateSnapshot& s) {
    st.cost = s.cost;
    st.climb = s.climb;
    st.energy = s.energy;
    st.windy = s.windy;
    st.epsiln = s.epsiln;
    st.iii = s.iii;
    st.opt = s.opt;
    st.cruz = s.cruz;
    st.dragmn = s.dragmn;
    st.crurng = s.crurng;
    st.io = s.io;
    st.boeing = s.boeing;
    st.vtrcru = s.vtrcru;
    st.vupdwn = s.vupdwn;
    st.windtd = s.windtd;
    st.ttrim1 = s.ttrim1;
    st.rite = s.rite;
    st.trim2 = s.trim2;
    st.updown = s.updown;
    st.voptrj = s.voptrj;
    st.pccomp = s.pccomp;
}

}  // namespace quorvel
