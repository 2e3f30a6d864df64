// Engine data input (module engine): reads the engine data file (unit 9)
// into block boeing, echoing every section on the report when iprint != 0.
#pragma once

#include <cstdint>

#include "driver/shared_state.h"

namespace quorvel::engine {

void cpmep1(State& st, int32_t iprint);

}  // namespace quorvel::engine
