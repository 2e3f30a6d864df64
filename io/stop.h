// Orderly stop: thrown wherever the run ends by design (the cost iteration is
// complete, a blank file name, a limit reached). It unwinds to main, which
// flushes and closes every channel and exits with the carried status.
#pragma once

#include <cstdint>

namespace quorvel {

struct OrderlyStop {
    int32_t status = 0;
};

}  // namespace quorvel
