// The cruise tables of a sweep, each computed once: cases whose general
// inputs agree in records 1 to 3 (options, costs, temperature deviation,
// heading, cruise weights) share the engine and wind data of the sweep and so
// everything the cruise optimiser leaves; the first case of such a group to
// ask computes the seed, any other asking at the same time waits for it, and
// the seed is let go when the last case of its group has taken it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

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

    // Counts one more case that will ask for the seed of `key` (so that the
    // seed is kept until that case has taken it).
    void expect(const std::string& key);

    // The seed of the group `key` (the case's records 1 to 3), computed from
    // general_text the first time; null when the run stopped before the end
    // of the optimiser (the case then runs without one and stops as the run
    // does). Counts the case as served; the holder keeps the seed alive.
    std::shared_ptr<const CruiseSeed> take(const std::string& key, const std::string& general_text);

    // Seeds computed so far.
    int64_t computed() const;

private:
    struct Entry {
        std::once_flag once;
        std::shared_ptr<const CruiseSeed> seed;
        int64_t waiting = 0;  // cases still to take it
    };
    std::string general_name_, wind_, engine_;
    const std::string* wind_text_;
    const std::string* engine_text_;
    bool keep_text_ = true;
    mutable std::mutex m_;
    std::map<std::string, std::shared_ptr<Entry>> entries_;
    int64_t computed_ = 0;
};

}  // namespace quorvel::sweep
