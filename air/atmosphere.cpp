/*
 * Remembers the last altitude's atmosphere in the State, so repeated calls skip the model.
 */
#include "air/atmosphere.h"

#include <bit>

#include "numerics/atmosphere.h"

namespace quorvel::air {

void at62(State& st, float h, Arr1<float, 4>& atm) {
    AtmosphereCache& c = st.at62_cache;
    // Bitwise comparison also lets a repeated NaN match.
    const uint32_t bits = std::bit_cast<uint32_t>(h);
    if (!c.valid || c.h_bits != bits) {
        extra::at62(h, c.atm);
        c.h_bits = bits;
        c.valid = true;
    }
    atm = c.atm;
}

}  // namespace quorvel::air
