// Fixed-effort Fibonacci minimisers (module extra). minf makes 12 evaluations,
// minf2 makes 10; both end with an evaluation at the point they return, so the
// objective's side effects in the shared state belong to that point. The
// objective receives the trial abscissa by reference and may change it (the
// engine model lowers a power setting in place). With itrace nonzero the
// search is traced on the report.
#pragma once

#include <cstdint>

#include "io/channel.h"
#include "numerics/function_ref.h"

namespace quorvel::extra {

using Objective = FunctionRef<float(float&)>;

float minf(OutChannel& report, float a, float b, Objective f, float& xopt, int32_t itrace);
float minf2(OutChannel& report, float a, float b, Objective f, float& xopt, int32_t itrace);

}  // namespace quorvel::extra
