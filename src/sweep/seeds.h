// The cruise tables of a sweep, each computed once: cases whose general
// inputs agree in records 1 to 3 (options, costs, temperature deviation,
// heading, cruise weights) share the engine and wind data of the sweep and so
// everything the cruise optimiser leaves; the first case of such a group to
// ask computes the seed, any other asking at the same time waits for it, and
// the seed is let go when the last case of its group has taken it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver/cruise_seed.h"

namespace quorvel::sweep {

class SeedCache {
public:
    // The wind and engine data are read from the named files, or from the
    // texts when given (which must outlive the cache). keep_text: the seeds
    // keep the text of their report, log and table (false when every case
    // keeps only its outputs' count of lines).
    SeedCache(std::string general_name, std::string wind, std::string engine,
              const std::string* wind_text = nullptr, const std::string* engine_text = nullptr,
              bool keep_text = true)
        : general_name_(std::move(general_name)), wind_(std::move(wind)), engine_(std::move(engine)),
          wind_text_(wind_text), engine_text_(engine_text), keep_text_(keep_text) {}

    // Counts one more case that will ask for the seed of group `group` (so
    // that the seed is kept until that case has taken it). Groups are
    // numbered from 0 by the caller, one per distinct records 1 to 3; only a
    // count per group is kept until its first case asks.
    void expect(int32_t group);

    // The seed of the group (the case's records 1 to 3), computed from
    // general_text the first time; null when the run stopped before the end
    // of the optimiser (the case then runs without one and stops as the run
    // does). Counts the case as served; the holder keeps the seed alive.
    std::shared_ptr<const CruiseSeed> take(int32_t group, const std::string& general_text,
                                         EvaluationMemo* trim_memo = nullptr);

    // Seeds computed so far.
    int64_t computed() const;

private:
    struct Entry {
        std::once_flag once;
        std::shared_ptr<const CruiseSeed> seed;
    };
    std::string general_name_, wind_, engine_;
    const std::string* wind_text_;
    const std::string* engine_text_;
    bool keep_text_ = true;
    // The engine data read once for every seed (count-only seeds of an
    // engine text).
    SharedEngineData engine_data_;
    mutable std::mutex m_;
    std::vector<int32_t> waiting_;  // by group: cases still to take its seed
    std::unordered_map<int32_t, std::shared_ptr<Entry>> live_;  // groups asked for and still awaited
    int64_t computed_ = 0;
};

}  // namespace quorvel::sweep
