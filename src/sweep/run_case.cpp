#include "sweep/run_case.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "driver/cruise_seed.h"
#include "driver/refine.h"
#include "driver/run.h"
#include "mission/check.h"
#include "results/outputs.h"
#include "state/result.h"
#include "state/state.h"
#include "sweep/csv_row.h"

namespace quorvel::sweep {

namespace {

namespace fs = std::filesystem;

// The first line of a message, without the program's prefix.
std::string message_of(const std::string& text) {
    std::string m = text.substr(0, text.find('\n'));
    const std::string prefix = "quorvel: ";
    if (m.rfind(prefix, 0) == 0) m.erase(0, prefix.size());
    return m;
}

}  // namespace

SweepRow run_case(const Context& cx, const Case& c, size_t i) {
    const int32_t table = cx.plan.table_of[i];
    if (!c.error.empty()) return make_row(cx.base, c, status_name(RunStatus::read_error), c.error, nullptr, false);
    const std::string general = case_general(cx.base, c);
    const GeneralText g(general);
    // The trims of a cruise table computed for this case are kept for the
    // thread's next table, when a thread computes several and tables that
    // differ only in their time cost are among them; a flight of a few
    // cases or more keeps its engine and atmosphere evaluations.
    const bool shared_flight = cx.plan.shared_flight[i];
    const bool keep_trims = cx.plan.shares_trims[i] && cx.plan.tables_to_share;
    EvaluationMemo* const memo = shared_flight || keep_trims ? &cx.memos.mine() : nullptr;
    const std::shared_ptr<const CruiseSeed> seed = cx.seeds.take(table, general, keep_trims ? memo : nullptr);

    auto st = new_state();
    RunRequest req;
    req.trim_memo = memo;
    // A flight's climbs and descents are kept too, from a flight of two
    // cases on (sweep/plan.cpp); only a case whose report keeps its count of
    // lines alone can use them. With them, the profiles
    // a case still flies are mostly new ones, whose engine and atmosphere
    // evaluations the memo seldom holds (the 981 cases of a range x take-off
    // weight sweep: 2.80 G instructions with it, 2.20 G without), refined
    // cases too: once the kept profiles give up the least recently used,
    // a refined grid of 525 cases (21 ranges x 25 time costs, one thread)
    // takes 0.27 s of CPU without the memo against 0.43 s with it.
    req.profiles = cx.plan.shared_profiles[i] && cx.keep_reports.empty() ? &cx.memos.profiles() : nullptr;
    req.memo = shared_flight && req.profiles == nullptr ? memo : nullptr;
    req.given = true;
    req.general = cx.in.general;
    req.wind = cx.in.wind;
    req.engine = cx.in.engine;
    req.general_text = &general;
    req.wind_text = cx.in.wind_text;
    req.engine_text = cx.in.engine_text;
    req.no_table_file = true;
    req.seed = seed.get();
    req.iteration = cx.in.iteration;
    req.refine = cx.in.refine;
    req.planning_seeds = &cx.planning;
    // The checker's warnings on the case's general input, for its row; one
    // that does not read is the run's own read error.
    try {
        req.warnings = mission::warning_results(mission::check_general_text(general, cx.in.general));
    } catch (const std::exception&) {
        req.warnings.clear();
    }
    if (cx.keep_reports.empty()) {
        req.discard_outputs = true;
    } else {
        char name[32];
        std::snprintf(name, sizeof name, "case-%05lld", static_cast<long long>(c.number));
        req.out_dir = (fs::path(cx.keep_reports) / name).string();
        req.on_end = write_result_files;
    }
    std::ostringstream errors, console;
    req.error_out = &errors;
    std::istringstream no_input;
    const int status = run_program(*st, req, no_input, console);

    const RunResult& r = st->result;
    RunStatus s = r.status;
    if (s == RunStatus::none) s = run_status_of(status, Ending::unspecified);
    std::string message = r.message;
    // A kept report that could not be written (a full disk) is the row's
    // status, whatever the flight did: its message names the file.
    if (status == exit_no_output && s != RunStatus::output_error) {
        s = RunStatus::output_error;
        message = message_of(errors.str());
    }
    if (message.empty()) message = message_of(errors.str());
    if (message.empty()) message = message_of(console.str());
    // A flight flown to its end keeps its numbers; it is a result only when
    // the run ended well (it meets the trip range).
    const bool flown = is_flight_status(s) && r.has_trajectory && (status == exit_orderly || status == exit_no_result);
    const bool result = flown && status == exit_orderly;
    return make_row(cx.base, c, status_name(s), message, flown ? &r : nullptr, result, &r.warnings);
}

int64_t run_cases(const SweepInputs& in, const CaseList& list, const std::vector<int64_t>& numbers, int threads,
                  const std::string& keep_reports, const std::function<void(int64_t, SweepRow&&)>& emit,
                  const std::function<void(int64_t)>& idle) {
    const GeneralText base(in.general_text);
    // Without kept reports every case's report, log and table keep only
    // their count of lines, and so do the seeds.
    SeedCache seeds(in.general, in.wind, in.engine, in.wind_text, in.engine_text, !keep_reports.empty());
    const int64_t total = static_cast<int64_t>(numbers.size());
    const auto case_at = [&](size_t i) { return with_time_cost(base, list.at(numbers[i]), in.base_cost_index); };
    const Plan plan = plan_cases(base, total, case_at, threads, seeds);
    CaseSchedule schedule(plan.chunks);
    MemoPool memos;
    PlanningSeeds planning;
    const Context cx{in, keep_reports, base, seeds, memos, plan, planning};
    // Rows that end ahead of the next in order wait here.
    InOrder<SweepRow> rows;
    run_scheduled(
        total, threads, schedule,
        [&](size_t i) {
            SweepRow row = run_case(cx, case_at(i), i);
            row.number = numbers[i];
            return row;
        },
        [&](int64_t i, SweepRow&& row) {
            rows.put(i, std::move(row), emit);
            // Rows that end out of order may keep the in-order rows waiting
            // long: idle comes after every case too.
            idle(rows.next());
            return true;
        },
        [&] {
            idle(rows.next());
            return true;
        });
    return seeds.computed();
}

}  // namespace quorvel::sweep
