// The running of a sweep's cases: one case in its own State through the
// driver, and every case of the schedule on the pool's threads.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "driver/refine.h"
#include "mission/general_text.h"
#include "sweep/cases.h"
#include "sweep/memo_pool.h"
#include "sweep/plan.h"
#include "sweep/pool.h"
#include "sweep/schedule.h"
#include "sweep/seeds.h"
#include "sweep/sweep.h"

namespace quorvel::sweep {

// What every case of a sweep runs with.
struct Context {
    const SweepInputs& in;
    const std::string& keep_reports;
    const GeneralText& base;
    SeedCache& seeds;
    MemoPool& memos;
    const Plan& plan;
    PlanningSeeds& planning;  // the tables of the planning time costs of refine = "wide", for every case
};

// The row of case c, the i-th of the plan, from its run.
SweepRow run_case(const Context& cx, const Case& c, size_t i);

// Every case of the schedule on `threads` threads: run(i) gives case i's row
// on a pool thread, done(i, row) and idle() are run_jobs' hand-over on this
// thread.
template <class Run, class Done, class Idle>
void run_scheduled(int64_t total, int threads, CaseSchedule& schedule, Run run, Done done, Idle idle) {
    run_jobs<std::pair<int64_t, SweepRow>>(
        total, threads,
        [&](int64_t) {
            const int64_t k = schedule.next();
            if (k < 0) throw std::logic_error("the sweep's schedule ran out of cases");
            return std::pair<int64_t, SweepRow>(k, run(static_cast<size_t>(k)));
        },
        [&](int64_t, std::pair<int64_t, SweepRow>&& d) { return done(d.first, std::move(d.second)); }, idle);
}

}  // namespace quorvel::sweep
