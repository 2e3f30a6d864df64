// Per-run caches of pure evaluations that a run repeats many times with the
// same arguments. Each is keyed on the exact bits of its arguments, so a hit
// hands back exactly what the evaluation would have computed; the code that
// fills and reads a cache sits with the evaluation it stands for. All zero
// (empty) when a State is made.
#pragma once

#include <cstdint>

#include "io/array.h"
#include "io/table_hint.h"

namespace quorvel {

// The standard atmosphere at the last altitude asked for (one entry).
struct AtmosphereCache {
    bool valid = false;
    uint32_t h_bits = 0;
    Arr1<float, 4> atm;
};

// The engine model's inlet condition and its maximum power setting (before
// the cruise-rating margin) at an altitude, Mach number and temperature
// deviation. Direct-mapped: a new condition replaces the one in its slot.
// Only conditions whose look-up printed nothing are kept, so a condition
// outside the engine tables is looked up (and reported) every time. Emptied
// whenever engine data are read, and when a snapshot with other engine data
// is restored (state/snapshot.h).
struct EngineConditionCache {
    struct Entry {
        bool valid = false;
        uint32_t alt_bits = 0, mach_bits = 0, temp_bits = 0;
        float delta = 0, delta_t = 0, theta = 0, ttc = 0;
        float eprmax = 0;
    };
    static constexpr uint32_t kSlots = 512;  // a power of two
    Entry slot[kSlots] = {};
    int64_t hits = 0, misses = 0;  // a measurement, not a result

    void clear() {
        for (Entry& e : slot) e.valid = false;
    }
};

// Where the last search of each table of the engine model (idle included)
// and of the drag polar ended (io/table_hint.h). Reset whenever engine data are read.
struct TableHints {
    static constexpr int32_t kTsfcPages = 9;
    TableHint eprlim_tt, eprlim_alt;   // maximum power setting
    TableHint epr, mach;               // thrust
    TableHint tsfc_alt;                // TSFC page by altitude
    TableHint tsfc_thr[kTsfcPages];    // TSFC rows of each page
    TableHint tsfc_mach[kTsfcPages];   // TSFC columns of each page
    TableHint drag_mach;               // compressibility rows
    TableHint idle_thr_alt, idle_ff_alt, idle_mach;  // idle thrust and fuel flow

    void reset() { *this = TableHints{}; }
};

}  // namespace quorvel
