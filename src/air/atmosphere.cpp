#include "air/atmosphere.h"

#include <bit>

#include "numerics/atmosphere.h"
#include "state/memo.h"

namespace quorvel::air {

namespace {

// The atmosphere at h from the memo lent to the run, which keeps it when it
// is computed now.
[[gnu::noinline]] void through_memo(EvaluationMemo& memo, float h, uint32_t bits, Arr1<float, 4>& atm) {
    EvaluationMemo::AtmosphereEntry key;
    key.h = bits;
    if (const EvaluationMemo::AtmosphereEntry* e = memo.atmosphere.find(key)) {
        ++memo.atmosphere_hits;
        for (int32_t i = 0; i < 4; ++i) atm.v[i] = e->atm[i];
        return;
    }
    ++memo.atmosphere_misses;
    extra::at62(h, atm);
    for (int32_t i = 0; i < 4; ++i) key.atm[i] = atm.v[i];
    memo.atmosphere.add(key);
}

}  // namespace

void at62(State& st, float h, Arr1<float, 4>& atm) {
    AtmosphereCache& c = st.at62_cache;
    const uint32_t bits = std::bit_cast<uint32_t>(h);
    if (!c.valid || c.h_bits != bits) {
        if (st.memo != nullptr) {
            through_memo(*st.memo, h, bits, c.atm);
        } else {
            extra::at62(h, c.atm);
        }
        c.h_bits = bits;
        c.valid = true;
    }
    atm = c.atm;
}

}  // namespace quorvel::air
