// Where the last search of one table ended, so that the next search of the
// same table can start there (a hunt) instead of at the middle. The hint
// only says where to start: a search with a hint finds exactly the bracket
// and fraction that the walk from the middle finds, whatever the hint holds.
// It also keeps whether the table it was made on ascends, which the hunt
// needs; a hint is bound to one table (its address and length) when that
// table ascends, and is reset whenever that table's entries are replaced.
#pragma once

#include <cstdint>

namespace quorvel {

struct TableHint {
    const float* table = nullptr;  // the table the hint was made on; null unless it ascends
    int32_t n = 0;                 // its entries in use
    bool ascending = false;        // t(1) <= t(2) <= ... <= t(n), no NaN
    int32_t l = 1;                 // the bracket the last search found
    int32_t m = 0;                 // n / 2, where the walk starts

    void reset() { *this = TableHint{}; }
};

}  // namespace quorvel
