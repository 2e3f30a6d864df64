// The cost iteration as a whole: the flights it asks for, flown by the
// caller (Flights), and the choice between the fitted iteration, the
// bracketed one, and the automatic choice of the two.
#pragma once

#include <cstdint>

#include "state/state.h"

namespace quorvel {

// How the iteration's flights are flown. The run flies them with its climb,
// descent and assembly; a test flies stand-ins.
struct Flights {
    virtual ~Flights() = default;
    // The outer pass at cost percentage pc: climb fuel estimate, climb,
    // landing-weight estimate, descent.
    virtual void outer_pass(State& st, float pc) = 0;
    // The inner pass: assembly, descent again, assembly with the summary;
    // the flight's total distance, NM. more 0: the final pass, whose cruise
    // fills the range.
    virtual float inner_pass(State& st, float pc, int32_t more) = 0;
    // The trip flown without a cruise at pc; ends the run.
    [[noreturn]] virtual void without_cruise(State& st, float pc) = 0;
};

// Runs the cost iteration from starting percentage pc to a trip of
// trip_range NM until pccomp ends the run (never returns). Fitted: the
// iteration as pccomp fits it. Bracketed: pccomp's bracketed rules, and a
// flight that stops inside the iteration is a percentage not flyable
// (pccomp_not_flyable). Automatic: the fitted iteration, and when it ends on
// a flight more than 5 NM off the trip or on a stop, the bracketed one from
// the state the fitted one started from (the same cruise table), after one
// report line saying why; st.result.iteration_used says which flew.
[[noreturn]] void run_cost_iteration(State& st, IterationChoice choice, Flights& flights, float pc,
                                     float trip_range);

}  // namespace quorvel
