// How a sweep's cases run: each case's cruise table, whether its flight and
// its table share their evaluations, and the chunks of cases the threads take.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "sweep/cases.h"
#include "sweep/seeds.h"

namespace quorvel::sweep {

// What plan_cases makes of a sweep's cases.
struct Plan {
    std::vector<int32_t> table_of;
    int32_t tables = 0;
    std::vector<bool> shared_flight;  // by case: its flight is worth a memo
    std::vector<bool> shared_profiles;  // by case: its flight is worth keeping climb and descent profiles for
    std::vector<bool> shares_trims;   // by case: its table is one of several that differ only in the time cost
    bool tables_to_share = false;     // twice as many tables as threads or more: a thread computes several
    std::vector<std::vector<int64_t>> chunks;
};

// The plan of `cases` cases on `threads` threads; each case that runs is
// expected by the seed of its table.
Plan plan_cases(const GeneralText& base, int64_t cases, const std::function<Case(size_t)>& case_at, int threads,
                SeedCache& seeds);

}  // namespace quorvel::sweep
