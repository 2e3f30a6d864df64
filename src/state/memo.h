// Whole evaluations of the engine model (thrust and fuel flow at a power
// setting, and at idle), of the standard atmosphere and of the trim, kept
// from one run to the next. The runs of a sweep that differ only in their trip range fly
// the same climbs and descents at the cost percentages they share, so a case
// repeats, bit for bit and mostly in the same order, the engine and
// atmosphere evaluations of the cases before it; a memo lent to each case in
// turn (sweep/memo_pool.h) hands those back instead of computing them again.
// The cruise tables of cases that differ in their time cost share most of
// their trims (the optimiser's searches start from the same points), so the
// trims of a table are kept for the next, and so are the optimiser's speed
// bounds at each altitude, which do not depend on the costs at all.
//
// Each entry is keyed on the exact bits of every argument the evaluation
// reads, so a hit gives exactly what the evaluation computes. The engine
// entries also depend on the engine data: they are kept for the data they
// were made with (bind_engine empties them for any other data), and only
// evaluations that printed nothing are kept, as in the engine condition
// cache, so one with a message gives it every time. A run without a memo
// (st.memo null) evaluates everything itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "state/state.h"

namespace quorvel {

// The entries of one evaluation in the order they were made, with an index
// by key. A lookup first tries the few entries after the last one found, as
// a run that repeats an earlier one asks for them in that order (less those
// its own hits elsewhere spared it); otherwise the
// index (sets of kWays keys, the newest first, a new key pushing out a
// set's oldest) finds where the run has jumped to. Full, it starts anew, or
// with kKeepFound keeps the entries found since it was last full (at most
// half of it, the newest of them): those the runs share.
// Entry: `uint64_t hash() const` and `bool same(const Entry&) const` on its key.
template <class Entry, uint32_t kCapacity, bool kKeepFound = false>
class EvaluationLog {
public:
    static constexpr uint32_t kWays = 4;
    static constexpr size_t kAhead = 4;  // entries tried after the last one found
    static constexpr uint32_t kSets = kCapacity / kWays;  // a power of two

    const Entry* find(const Entry& key) {
        uint64_t h = 0;
        return find(key, h);
    }
    // find, leaving in h the key's hash when it was computed (0 when an
    // entry was found in order), for add(e, h) after a miss.
    const Entry* find(const Entry& key, uint64_t& h) {
        if (entries_.empty()) {
            h = key.hash();
            return nullptr;
        }
        const size_t ahead = std::min(entries_.size(), next_ + kAhead);
        for (size_t k = next_; k < ahead; ++k) {
            if (entries_[k].same(key)) {
                next_ = k + 1;
                ++in_order;
                if constexpr (kKeepFound) found_[k] = 1;
                return &entries_[k];
            }
        }
        h = key.hash();
        const Slot* set = &index_[(static_cast<uint32_t>(h) & (kSets - 1)) * kWays];
        const uint32_t tag = static_cast<uint32_t>(h >> 32);
        for (uint32_t w = 0; w < kWays; ++w) {
            if (set[w].at != 0 && set[w].tag == tag && entries_[set[w].at - 1].same(key)) {
                next_ = set[w].at;
                ++by_index;
                if constexpr (kKeepFound) found_[next_ - 1] = 1;
                return &entries_[next_ - 1];
            }
        }
        return nullptr;
    }
    void add(const Entry& e) { add(e, e.hash()); }
    // add with the hash find left for the entry's key.
    void add(const Entry& e, uint64_t h) {
        if (entries_.size() == kCapacity) {
            if constexpr (kKeepFound) {
                keep_found();
            } else {
                clear();
            }
        }
        if (index_.empty()) index_.assign(kCapacity, Slot{});
        entries_.push_back(e);
        index(h, static_cast<uint32_t>(entries_.size()));
        next_ = entries_.size();
    }
    int64_t in_order = 0, by_index = 0;  // hits, a measurement
    // A new run starts its lookups at the first entry.
    void rewind() { next_ = 0; }
    void clear() {
        entries_.clear();
        for (uint8_t& f : found_) f = 0;
        for (Slot& s : index_) s = Slot{};
        next_ = 0;
    }
    size_t size() const { return entries_.size(); }

private:
    struct Slot {
        uint32_t tag = 0;
        uint32_t at = 0;  // the entry's place plus one, 0 for none
    };
    std::vector<Entry> entries_ = reserved();
    std::vector<Slot> index_;  // made with the first entry: a log a sweep never uses takes no memory
    size_t next_ = 0;

    // The entry at place at (its place plus one) in the set of hash h, as
    // the newest there.
    void index(uint64_t h, uint32_t at) {
        Slot* set = &index_[(static_cast<uint32_t>(h) & (kSets - 1)) * kWays];
        for (uint32_t w = kWays - 1; w > 0; --w) set[w] = set[w - 1];
        set[0] = Slot{static_cast<uint32_t>(h >> 32), at};
    }
    // Whether each entry was found since the log was last full.
    std::vector<uint8_t> found_ = std::vector<uint8_t>(kKeepFound ? kCapacity : 0);  // zero pages until written
    // The entries found (the newest half of the log at most) moved to the
    // front in their order, indexed again from the oldest kept to the newest.
    void keep_found() {
        size_t skip = 0;  // found entries left out, the oldest
        size_t n = 0;
        for (size_t k = 0; k < entries_.size(); ++k) n += found_[k];
        if (n > kCapacity / 2) skip = n - kCapacity / 2;
        size_t kept = 0;
        for (size_t k = 0; k < entries_.size(); ++k) {
            if (found_[k] == 0) continue;
            if (skip > 0) {
                --skip;
                continue;
            }
            if (kept != k) entries_[kept] = entries_[k];
            ++kept;
        }
        entries_.resize(kept);
        for (Slot& s : index_) s = Slot{};
        for (size_t k = 0; k < kept; ++k) {
            index(entries_[k].hash(), static_cast<uint32_t>(k + 1));
            found_[k] = 0;
        }
        for (size_t k = kept; k < found_.size(); ++k) found_[k] = 0;
        next_ = kept;
    }

    // Room for the evaluations of an unrefined flight or so; a log that
    // holds more (a refined case's flights) grows to its capacity.
    static std::vector<Entry> reserved() {
        std::vector<Entry> v;
        // A log that keeps what it found is meant to fill: all of it at
        // once, which takes memory only as it fills and spares the copy of
        // a growing one.
        v.reserve(kKeepFound ? kCapacity : std::min<uint32_t>(kCapacity, 1u << 14));
        return v;
    }
};

inline uint64_t memo_mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

struct EvaluationMemo {
    // engepr: the arguments' bits (code: 1 + the rating and fuel-model
    // switches, each 0..255; calls with others are not kept), then what it
    // hands back.
    struct EngineEntry {
        uint32_t alt = 0, mach = 0, epr = 0, temp = 0, code = 0;
        float epr_out = 0, thrust = 0, fuel_flow = 0;
        uint64_t hash() const {
            return memo_mix((static_cast<uint64_t>(alt) << 32 | mach) ^
                            memo_mix(static_cast<uint64_t>(epr) << 32 | temp) ^ (static_cast<uint64_t>(code) << 17));
        }
        bool same(const EngineEntry& o) const {
            return alt == o.alt && mach == o.mach && epr == o.epr && temp == o.temp && code == o.code;
        }
    };
    // idlecharacteristics: the altitude's and Mach number's bits.
    struct IdleEntry {
        uint32_t alt = 0, mach = 0;
        float thrust = 0, fuel_flow = 0;
        uint64_t hash() const { return memo_mix(static_cast<uint64_t>(alt) << 32 | mach); }
        bool same(const IdleEntry& o) const { return alt == o.alt && mach == o.mach; }
    };
    // at62: the altitude's bits.
    struct AtmosphereEntry {
        uint32_t h = 0;
        float atm[4] = {};
        uint64_t hash() const { return memo_mix(h); }
        bool same(const AtmosphereEntry& o) const { return h == o.h; }
    };

    // trim1: its arguments' bits (fuel_in: the fuel flow handed in, which
    // only a fuel model other than 1 and 2 keeps; else 0), its trim limits
    // and the run's temperature deviation and fuel model, then what it hands
    // back and what it leaves in the blocks.
    struct TrimEntry {
        uint32_t epr = 0, v = 0, h = 0, w = 0, gamma = 0, temp_dev = 0, fuel_in = 0;
        int32_t irate = 0, passes = 0, steps = 0, fuel_model = 0;
        // Not kept, as the trim makes them from what is: the angle gamma it
        // hands back (from gamma alone), rite's qbar and mach (from v and the
        // atmosphere, rho and sound_speed).
        float epr_out = 0, alpha = 0, fuel_flow = 0;
        float fnet = 0, drag = 0, thrust = 0, cl = 0, cd = 0;  // rite
        blocks::trim2 trim2{};
        float temp = 0, rho = 0, sound_speed = 0, trim_out = 0;  // dragmn
        uint8_t ierr = 0;
        uint8_t required_set = 0;  // ttrim1 set, to this:
        float thrust_req = 0;
        // Each pair of words times its own odd constant, then one mix.
        uint64_t hash() const {
            uint64_t h1 = (static_cast<uint64_t>(epr) << 32 | v) * 0x9E3779B97F4A7C15ull;
            h1 ^= (static_cast<uint64_t>(h) << 32 | w) * 0xC2B2AE3D27D4EB4Full;
            h1 ^= (static_cast<uint64_t>(gamma) << 32 | temp_dev) * 0x165667B19E3779F9ull;
            h1 ^= static_cast<uint64_t>(fuel_in) << 7;
            h1 ^= static_cast<uint64_t>(static_cast<uint32_t>(irate) + 3u * static_cast<uint32_t>(fuel_model)) << 40;
            h1 ^= static_cast<uint64_t>(static_cast<uint32_t>(passes) * 131u + static_cast<uint32_t>(steps)) << 20;
            return memo_mix(h1);
        }
        bool same(const TrimEntry& o) const {
            return epr == o.epr && v == o.v && h == o.h && w == o.w && gamma == o.gamma && temp_dev == o.temp_dev &&
                   fuel_in == o.fuel_in && irate == o.irate && passes == o.passes && steps == o.steps &&
                   fuel_model == o.fuel_model;
        }
    };

    // The cruise optimiser's speed bounds at one altitude (cruise/
    // objectives.h): which search (kind), the altitude, weight, temperature
    // deviation and the atmosphere's density and speed of sound they read,
    // the fuel model and the fuel flow handed in (fuel_in, as for the trim),
    // then what they give and leave in the blocks.
    struct BoundsEntry {
        uint32_t kind = 0, h = 0, w = 0, temp_dev = 0, rho = 0, sound_speed = 0, fuel_in = 0;
        int32_t fuel_model = 0;
        float dmin = 0, mmd = 0, tmax = 0, mlow = 0, mhigh = 0;
        float fuel_flow = 0, epr_max = 0, cl = 0;  // energy.fuel_flow, dragmn.epr_max, dragmn.cl
        int32_t ibound = 0;
        uint64_t hash() const {
            uint64_t h1 = memo_mix(static_cast<uint64_t>(h) << 32 | w) ^ memo_mix(static_cast<uint64_t>(rho) << 32 | sound_speed);
            h1 ^= memo_mix(static_cast<uint64_t>(temp_dev) << 32 | fuel_in);
            h1 ^= static_cast<uint64_t>(kind + 7u * static_cast<uint32_t>(fuel_model)) << 40;
            return memo_mix(h1);
        }
        bool same(const BoundsEntry& o) const {
            return h == o.h && w == o.w && kind == o.kind && rho == o.rho && sound_speed == o.sound_speed &&
                   temp_dev == o.temp_dev && fuel_in == o.fuel_in && fuel_model == o.fuel_model;
        }
    };

    EvaluationLog<EngineEntry, (1u << 16)> engine;
    EvaluationLog<IdleEntry, (1u << 15)> idle;
    EvaluationLog<AtmosphereEntry, (1u << 16)> atmosphere;
    EvaluationLog<TrimEntry, (1u << 15), true> trim;
    EvaluationLog<BoundsEntry, (1u << 13)> bounds;
    blocks::boeing engine_data{};  // the data the engine and idle entries were made with
    bool engine_bound = false;
    // Measurements, not results.
    int64_t engine_hits = 0, engine_misses = 0, idle_hits = 0, idle_misses = 0, atmosphere_hits = 0,
            atmosphere_misses = 0, trim_hits = 0, trim_misses = 0, bounds_hits = 0, bounds_misses = 0;

    // Keeps the engine, idle, trim and bounds entries when they were made with these
    // data, and empties them otherwise.
    void bind_engine(const blocks::boeing& data) {
        if (engine_bound && std::memcmp(&engine_data, &data, sizeof data) == 0) return;
        engine.clear();
        idle.clear();
        trim.clear();
        bounds.clear();
        std::memcpy(&engine_data, &data, sizeof data);
        engine_bound = true;
    }
    // A new run asks from the start.
    void rewind() {
        engine.rewind();
        idle.rewind();
        atmosphere.rewind();
        trim.rewind();
        bounds.rewind();
    }

    static uint32_t engine_code(int32_t irate, int32_t ifuel) {
        if (irate < 0 || irate > 255 || ifuel < 0 || ifuel > 255) return 0;
        return 1u + static_cast<uint32_t>(irate) + (static_cast<uint32_t>(ifuel) << 8);
    }
};

}  // namespace quorvel
