/*
 * Formats what a sweep shows on standard error. Progress keeps its start and the time of its last
 * line, from which show holds lines back and works out the rate and the time left; write_summary
 * turns the final Tally into one line.
 */
#include "sweep/summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvel::sweep {

std::string seconds_text(double s) {
    if (!std::isfinite(s) || s < 0) return "?";
    // Rounding comes before the split, so no part ever reads 60: 59.6 gives 1:00, and 3725 gives
    // 1:02:05.
    const long long t = static_cast<long long>(std::llround(s));
    char b[32];
    if (t >= 3600)
        std::snprintf(b, sizeof b, "%lld:%02lld:%02lld", t / 3600, t / 60 % 60, t % 60);
    else
        std::snprintf(b, sizeof b, "%lld:%02lld", t / 60, t % 60);
    return b;
}

Progress::Progress(std::ostream& err, bool on, int64_t total)
    : err_(err), on_(on), total_(total), start_(std::chrono::steady_clock::now()), last_(start_) {}

double Progress::elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::show(int64_t done, bool force) {
    if (!on_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    const double t = elapsed();
    const double rate = t > 0 ? static_cast<double>(done) / t : 0.0;
    err_ << "\rquorvel sweep: " << done << "/" << total_ << " cases, ";
    if (done > 0) {
        char b[32];
        std::snprintf(b, sizeof b, "%.1f", rate);
        // The time left assumes the mean rate so far: 40 of 100 cases in 8 s give 5.0 cases/s and
        // 0:12. A zero rate divides to infinity or NaN, which seconds_text turns into a question
        // mark.
        err_ << b << " cases/s, " << seconds_text(static_cast<double>(total_ - done) / rate) << " left";
    } else {
        err_ << "starting";
    }
    // Erases to the end of the line, so that a shorter text leaves no tail of a longer one before
    // it.
    err_ << "\033[K";
    err_.flush();
}

void Progress::clear() {
    if (on_) err_ << "\r\033[K";
}

void write_summary(std::ostream& err, int64_t total, const Shard* shard, int64_t list_size, double seconds,
                   int threads, int64_t tables, const Tally& tally, const std::string& out_name) {
    const double t = seconds;
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.1f s, %.1f cases/s", t, t > 0 ? static_cast<double>(total) / t : 0.0);
    err << "quorvel sweep: " << total << " cases";
    if (shard != nullptr) err << " (shard " << shard->k << "/" << shard->n << " of " << list_size << ")";
    // The thread count is capped by the cases: 8 threads and 3 cases print 3, and no cases at all
    // print 1.
    err << " in " << rate << " on " << std::min<int64_t>(threads, std::max<int64_t>(total, 1)) << " threads, "
        << tables << " cruise tables computed: " << tally.with_result << " with a result";
    if (!tally.without.empty()) {
        int64_t n = 0;
        std::string kinds;
        for (const auto& [status, count] : tally.without) {
            n += count;
            kinds += (kinds.empty() ? "" : ", ") + status + " " + std::to_string(count);
        }
        err << ", " << n << " without (" << kinds << ")";
    }
    err << "; rows in " << out_name << '\n';
    err.flush();
}

}  // namespace quorvel::sweep
