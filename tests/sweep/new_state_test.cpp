// new_state() makes a State by its default constructor alone, without the
// zeroing of the whole object that value-initialisation adds: every member
// must therefore have its initialiser. Made on memory filled with a pattern,
// it must hold what a value-initialised State holds: the copyable blocks
// byte for byte (so no block member, and no padding, is left as the memory
// was), the caches empty, no memo lent, and a result whose quorvel.json text
// (which writes nearly every member of the result) is the same.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

#include "results/json.h"
#include "state/state.h"

namespace quorvel {
namespace {

TEST(NewState, DefaultConstructedOnDirtyMemoryIsAllZeroAtStart) {
    struct alignas(State) Room {
        unsigned char bytes[sizeof(State)];
    };
    auto room = std::make_unique<Room>();
    std::memset(room->bytes, 0xA5, sizeof room->bytes);
    State* dirty = new (room->bytes) State;  // as new_state() makes it
    const auto clean = std::make_unique<State>();  // zeroed first, then initialised

    EXPECT_EQ(std::memcmp(static_cast<const RunBlocks*>(dirty), static_cast<const RunBlocks*>(clean.get()),
                          sizeof(RunBlocks)),
              0);
    for (const auto& e : dirty->engepr_cache.slot) {
        ASSERT_FALSE(e.valid);
        ASSERT_EQ(e.alt_bits | e.mach_bits | e.temp_bits, 0u);
    }
    EXPECT_EQ(dirty->engepr_cache.hits + dirty->engepr_cache.misses, 0);
    EXPECT_FALSE(dirty->at62_cache.valid);
    EXPECT_EQ(dirty->at62_cache.h_bits, 0u);
    for (const TableHint& h : {dirty->table_hints.eprlim_tt, dirty->table_hints.epr, dirty->table_hints.tsfc_thr[8],
                               dirty->table_hints.idle_mach}) {
        EXPECT_EQ(h.table, nullptr);
        EXPECT_EQ(h.n, 0);
        EXPECT_EQ(h.l, 1);
    }
    EXPECT_EQ(dirty->memo, nullptr);
    EXPECT_EQ(dirty->trim_memo, nullptr);
    EXPECT_EQ(dirty->profiles, nullptr);
    EXPECT_FALSE(dirty->memo_engine_bound);
    EXPECT_EQ(dirty->engepr_calls, 0);
    EXPECT_EQ(result_json_text(dirty->result), result_json_text(clean->result));
    EXPECT_FALSE(dirty->units.report.is_open());
    dirty->~State();

    // new_state() itself: a State like the value-initialised one.
    const auto made = new_state();
    EXPECT_EQ(std::memcmp(static_cast<const RunBlocks*>(made.get()), static_cast<const RunBlocks*>(clean.get()),
                          sizeof(RunBlocks)),
              0);
}

}  // namespace
}  // namespace quorvel
