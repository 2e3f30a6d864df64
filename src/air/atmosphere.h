// The standard atmosphere of a run: at62 (numerics/atmosphere.h) through the
// run's one-entry cache, so the altitude just evaluated is not computed again,
// and through the memo lent to the run (state/memo.h) when it has one. The
// result is that of extra::at62 for the same altitude, bit for bit.
#pragma once

#include "io/array.h"
#include "state/state.h"

namespace quorvel::air {

void at62(State& st, float h, Arr1<float, 4>& atm);

}  // namespace quorvel::air
