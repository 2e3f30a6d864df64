// What a sweep writes on standard error besides its messages: the progress
// line it rewrites while it runs, and the summary it ends with.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "sweep/cases.h"
#include "sweep/sweep.h"

namespace quorvel::sweep {

// A count of seconds as "M:SS" or "H:MM:SS"; "?" when it is none.
std::string seconds_text(double s);

// The progress line, "quorvel sweep: DONE/TOTAL cases, R cases/s, T left",
// rewritten in place on err (when `on`); the sweep's time runs from the
// making of it.
class Progress {
public:
    Progress(std::ostream& err, bool on, int64_t total);
    // The line for `done` cases, unless it was written less than 200 ms ago
    // and `force` is false.
    void show(int64_t done, bool force);
    // Clears the line.
    void clear();
    // Seconds since the making.
    double elapsed() const;

private:
    std::ostream& err_;
    bool on_;
    int64_t total_;
    std::chrono::steady_clock::time_point start_, last_;
};

// The rows so far: how many have a result, and how many have none by status.
struct Tally {
    int64_t with_result = 0;
    std::map<std::string, int64_t> without;
    void add(const SweepRow& row) {
        if (row.has_result)
            ++with_result;
        else
            ++without[row.status];
    }
};

// The summary line of a whole sweep of `total` cases (a shard of
// `list_size` cases when `shard` is given) that took `seconds` on `threads`
// threads and computed `tables` cruise tables:
// "quorvel sweep: 40 cases in 2.1 s, 19.0 cases/s on 4 threads, 2 cruise
// tables computed: 38 with a result, 2 without (no_solution 2); rows in out.csv"
void write_summary(std::ostream& err, int64_t total, const Shard* shard, int64_t list_size, double seconds,
                   int threads, int64_t tables, const Tally& tally, const std::string& out_name);

}  // namespace quorvel::sweep
