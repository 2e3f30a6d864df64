/*
 * Gives each group of cases one shared seed: expect counts the takers, and take builds the seed
 * through the entry's once flag, outside the mutex, so a slow build holds up only callers of the
 * same key.
 */
#include "sweep/seeds.h"

namespace quorvel::sweep {

void SeedCache::expect(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_);
    auto& e = entries_[key];
    if (!e) e = std::make_shared<Entry>();
    ++e->waiting;
}

std::shared_ptr<const CruiseSeed> SeedCache::take(const std::string& key, const std::string& general_text) {
    std::shared_ptr<Entry> e;
    {
        std::lock_guard<std::mutex> lock(m_);
        auto& slot = entries_[key];
        if (!slot) slot = std::make_shared<Entry>();
        e = slot;
    }
    std::call_once(e->once, [&] {
        auto seed = std::make_shared<CruiseSeed>();
        std::string message;
        const int status = capture_cruise_seed(
            {general_name_, general_text, wind_, engine_, wind_text_, engine_text_, keep_text_}, *seed, message);
        // A failed capture leaves the seed null and still uses up the flag, so the entry's other
        // callers get null without another attempt.
        if (status == 0) e->seed = std::move(seed);
        std::lock_guard<std::mutex> lock(m_);
        ++computed_;
    });
    std::shared_ptr<const CruiseSeed> seed = e->seed;
    std::lock_guard<std::mutex> lock(m_);
    if (--e->waiting <= 0) entries_.erase(key);
    return seed;
}

int64_t SeedCache::computed() const {
    std::lock_guard<std::mutex> lock(m_);
    return computed_;
}

}  // namespace quorvel::sweep
