/*
 * Shares one computed seed among the cases of a group. expect counts the takers, take runs the
 * computation under the group's once_flag and drops the entry at the last taker. m_ guards the map
 * and the counts but is free during the computation itself, so other groups are not held up.
 */
#include "sweep/seeds.h"

namespace quorvel::sweep {

void SeedCache::expect(int32_t group) {
    std::lock_guard<std::mutex> lock(m_);
    if (static_cast<size_t>(group) >= waiting_.size()) waiting_.resize(static_cast<size_t>(group) + 1, 0);
    ++waiting_[static_cast<size_t>(group)];
}

std::shared_ptr<const CruiseSeed> SeedCache::take(int32_t group, const std::string& general_text,
                                                  EvaluationMemo* trim_memo) {
    std::shared_ptr<Entry> e;
    {
        std::lock_guard<std::mutex> lock(m_);
        auto& slot = live_[group];
        if (!slot) slot = std::make_shared<Entry>();
        e = slot;
    }
    std::call_once(e->once, [&] {
        auto seed = std::make_shared<CruiseSeed>();
        std::string message;
        const int status = capture_cruise_seed(
            {general_name_, general_text, wind_, engine_, wind_text_, engine_text_, keep_text_, trim_memo, &engine_data_}, *seed, message);
        if (status == 0) e->seed = std::move(seed);
        std::lock_guard<std::mutex> lock(m_);
        ++computed_;
    });
    std::shared_ptr<const CruiseSeed> seed = e->seed;
    std::lock_guard<std::mutex> lock(m_);
    const size_t g = static_cast<size_t>(group);
    // With two cases expected, the first take leaves 1 and keeps the entry, the second reaches 0
    // and erases it; a thread still holding e or seed is unaffected.
    if (g >= waiting_.size() || --waiting_[g] <= 0) {
        if (g < waiting_.size()) waiting_[g] = 0;
        live_.erase(group);
    }
    return seed;
}

int64_t SeedCache::computed() const {
    std::lock_guard<std::mutex> lock(m_);
    return computed_;
}

}  // namespace quorvel::sweep
