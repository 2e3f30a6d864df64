// Whole climb and descent profiles kept from one run to the next. The runs of
// a sweep that differ only in their trip range fly the same climbs and
// descents at the cost percentages they share (the starting percentage, the
// 1 per cent second trial, and whatever else their iterations have in
// common): a profile computed once is handed whole to the next run that asks
// for the same, instead of being flown again through the evaluation memo.
//
// An entry is keyed on the exact bits of everything the profile reads: its
// arguments, every block it reads or writes (so a block it writes only in
// part is given back exactly as flying it would leave it), the climb's rows
// a descent adds its cost to, and, bound to the memo as a whole, the engine
// data and the wind table. It holds what the profile leaves behind: those
// blocks as it left them, its rows in the stored profile tables and in the
// structured result, and the lines it counted on the report and the log. The
// profiles are kept only for runs whose report and log keep only their count
// of lines (sweep cases without kept reports); the code that fills and reads
// the entries is the profile's own (trajectory/updown.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "state/state.h"

namespace quorvel {

// The blocks a climb or descent reads and writes, as plain values.
struct ProfileBlocks {
    blocks::cost cost;
    blocks::climb climb;
    blocks::energy energy;
    blocks::windy windy;
    blocks::epsiln epsiln;
    blocks::iii iii;
    blocks::opt opt;
    blocks::cruz cruz;
    blocks::dragmn dragmn;
    blocks::ttrim1 ttrim1;
    blocks::rite rite;
    blocks::trim2 trim2;
    Arr1<float, 4> atm;  // io.atm
};
static_assert(std::is_trivially_copyable_v<ProfileBlocks>);

struct ProfileKey {
    // The arguments' bits that the profile reads (the others 0), and the
    // start and end conditions of io.
    uint32_t e_top = 0, iprt = 0, w_start = 0, e_cruise = 0, w_cruise0 = 0;
    uint32_t h_init = 0, kias_init = 0, h_final = 0, kias_final = 0, e_init = 0;
    int32_t vpi_flag = 0;
    int32_t n_up = 0;  // a descent: the climb's rows it reads, else 0
    ProfileBlocks before;
    R1_110 e_up;       // a descent: rows 1 ... n_up, the rest 0
    R1_110 cost_up;    // a descent: the climb's COST/E by row, else 0
};
static_assert(std::is_trivially_copyable_v<ProfileKey>);

struct ProfileEntry {
    ProfileKey key;
    uint64_t hash = 0;
    ProfileBlocks after;
    // A climb: e_up, fuel_up, dist_up, time_up and cost_up; a descent: e_dn,
    // fuel_dn, dist_dn, time_dn and sumcost_dn; rows 1 ... n of each.
    int32_t n = 0;
    std::vector<float> table;  // 5 columns of n rows; a climb's cost_up whole (110) as the fifth
    std::vector<ProfileRowResult> rows;
    int64_t report_lines = 0, log_lines = 0;
    int64_t hits = 0;
    uint64_t used = 0;  // when it was last made or found
};

inline uint64_t profile_hash(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, b + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ b[i]) * 0x100000001B3ull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

// The hash a look-up compares first: that of the key up to the climb's rows
// a descent reads, which the rest of the key (the top energy, the start
// conditions, the blocks) nearly always tells apart; a match is then
// compared whole.
inline uint64_t profile_key_hash(const ProfileKey& k) { return profile_hash(&k, offsetof(ProfileKey, e_up)); }

// A bounded set of profiles: full, a new one takes the place of the one
// least recently made or found. Counting finds instead would keep the
// profiles of flights a thread has finished (found by each of their cases)
// for good, and leave the flight it runs only the few places left: a refined
// grid of 525 cases (21 ranges x 25 time costs, one thread) then took 0.62 s
// of CPU against 0.40 s with the least recently used given up first.
class ProfileMemo {
public:
    explicit ProfileMemo(size_t capacity = 192) : capacity_(capacity) {}

    // Keeps the entries when they were made with these engine data and this
    // wind table, and empties the memo otherwise.
    void bind(const blocks::boeing& engine, const blocks::windtd& wind) {
        if (bound_ && std::memcmp(&engine_, &engine, sizeof engine) == 0 &&
            std::memcmp(&wind_, &wind, sizeof wind) == 0)
            return;
        entries_.clear();
        hashes_.clear();
        std::memcpy(&engine_, &engine, sizeof engine);
        std::memcpy(&wind_, &wind, sizeof wind);
        bound_ = true;
    }

    const ProfileEntry* find(const ProfileKey& key, uint64_t hash) {
        // The hashes lie side by side: a look-up reads them, and the one
        // entry (or the few) whose hash matches, not every entry's place.
        for (size_t i = 0; i < hashes_.size(); ++i) {
            if (hashes_[i] != hash) continue;
            ProfileEntry& e = entries_[i];
            if (std::memcmp(&e.key, &key, sizeof key) == 0) {
                ++e.hits;
                e.used = ++clock_;
                ++hits;
                return &e;
            }
        }
        ++misses;
        return nullptr;
    }

    // The place for a new profile with this hash: full, the one least
    // recently made or found gives it up.
    ProfileEntry& slot(uint64_t hash) {
        if (entries_.size() < capacity_) {
            hashes_.push_back(hash);
            ProfileEntry& e = entries_.emplace_back();
            e.hash = hash;
            return e;
        }
        size_t victim = 0;
        for (size_t i = 1; i < entries_.size(); ++i) {
            const ProfileEntry& a = entries_[i];
            const ProfileEntry& v = entries_[victim];
            if (a.used < v.used) victim = i;
        }
        ProfileEntry& e = entries_[victim];
        e.hits = 0;
        e.hash = hash;
        hashes_[victim] = hash;
        return e;
    }
    void made(ProfileEntry& e) { e.used = ++clock_; }

    // A key to fill for the next look-up, kept here so that a look-up
    // allocates nothing.
    ProfileKey& scratch_key() { return scratch_; }

    size_t size() const { return entries_.size(); }
    // A test switch: every profile found is flown again and compared with
    // what the memo gave, whole (mismatches counts those that differ).
    bool verify = false;
    int64_t hits = 0, misses = 0, mismatches = 0;  // measurements

private:
    size_t capacity_;
    std::vector<ProfileEntry> entries_;
    std::vector<uint64_t> hashes_;  // entries_[i].hash, side by side
    ProfileKey scratch_{};
    blocks::boeing engine_{};
    blocks::windtd wind_{};
    bool bound_ = false;
    uint64_t clock_ = 0;
};

}  // namespace quorvel
