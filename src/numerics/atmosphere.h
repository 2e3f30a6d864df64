// U.S. Standard Atmosphere 1962 (module extra): at geometric altitude h (ft)
// fills atm with (1) density slug/ft^3, (2) pressure lb/ft^2, (3) kinetic
// temperature K, (4) speed of sound ft/s. Always the standard day.
#pragma once

#include "io/array.h"

namespace quorvel::extra {

void at62(float h, Arr1<float, 4>& atm);

}  // namespace quorvel::extra
