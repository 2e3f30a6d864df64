// Report paging and clock utilities (module extra).
#pragma once

#include <cstdint>

#include "io/array.h"

namespace quorvel::extra {

// Marks where a report section begins; writes nothing.
void page();
// Splits t seconds (truncated toward zero) into hours, minutes and seconds.
void iclock(float t, int32_t& ih, int32_t& im, int32_t& is);
// Position of the last entry of the leading strictly decreasing run of a(1..n).
int32_t jtrunc(View1<const float> a, int32_t n);

}  // namespace quorvel::extra
