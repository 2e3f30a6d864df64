// quorvel sweep: many missions from one base general input (or a mission
// file) in one process. The base must compute its cruise table; each case is
// the base with some of its range, take-off weight, time cost (or cost
// index), fuel cost, temperature deviation and heading written in, run in its own State on one of the threads, with the cruise
// table computed once for all cases that share it. One CSV row per case, in
// case order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "mission/mission.h"
#include "state/result.h"
#include "sweep/cases.h"

namespace quorvel::sweep {

struct SweepOptions {
    std::string general, wind, engine;  // the base general input, wind and engine data files
    std::string mission;       // a mission file as the base, in place of the three above
    std::array<std::string, kInputs> grids;  // A:B:STEP (or one value) by input; empty = not swept
    std::string cases;         // cases file, in place of the grids
    int threads = 0;           // 0 = every core
    std::string shard;         // "K/N"; empty = every case
    std::string keep_reports;  // folder of the cases' reports; empty = none written
    std::string out;           // the output CSV
    bool progress = false;     // rewrite a progress line on `err` while it runs
    std::string iteration;     // every case's cost iteration: fitted, bracketed, auto; empty: the mission's, else auto
    bool bracketed = false;    // --bracketed: the bracketed cost iteration when `iteration` is empty
    RefineMode refine = RefineMode::off;  // every case with this refinement of its flight
};

// The refinement a mission file asks for ([options] refine).
inline RefineMode refine_of(const mission::Mission& m) {
    switch (m.refine()) {
        case mission::Mission::Refine::off: return RefineMode::off;
        case mission::Mission::Refine::percentage: return RefineMode::percentage;
        case mission::Mission::Refine::wide: return RefineMode::wide;
    }
    return RefineMode::off;
}

// Most threads a sweep runs per core of the machine; a larger -j is lowered
// to it, with a note.
inline constexpr int kThreadsPerCore = 4;

// The inputs of a sweep as its runs read them: each file's name as given
// (it names the file in messages and result files), the base general input's
// text, and the texts of the wind and engine data when held in memory (null:
// the runs read the named files). The texts must outlive the sweep.
struct SweepInputs {
    std::string general, wind, engine;
    std::string general_text;
    const std::string* wind_text = nullptr;
    const std::string* engine_text = nullptr;
    // The cost index of a mission file base that gives one: a case that
    // varies the fuel cost gets the time cost of this index at its fuel cost.
    std::optional<Decimal> base_cost_index;
    IterationChoice iteration = IterationChoice::automatic;  // every case's cost iteration
    RefineMode refine = RefineMode::off;  // every case with this refinement of its flight
};

// One output row: the case number, the CSV line (without its line end),
// whether the case produced a result, and its status name.
struct SweepRow {
    int64_t number = 0;
    std::string line;
    bool has_result = false;
    std::string status;
};

// False, with the reason, when the base general input `text` (named `name`)
// cannot be the base of a sweep: fewer than five records, or a first run
// option that is not 0.
bool check_base_text(const std::string& name, const std::string& text, std::string& error);

// Runs the cases numbered `numbers` (ascending) of `list` on `threads`
// threads, each from the base with its fields written, cases of the same
// records 1 to 3 sharing one cruise table; emit(i, row) gets the row of
// numbers[i] on the calling thread, in order; idle(done), with the number of
// rows emitted, on the calling thread after each case that ends and at
// least every 200 ms while it waits. With keep_reports (an existing folder)
// each case writes its files in keep_reports/case-NNNNN. Returns the number
// of cruise tables computed. An exception from emit or idle stops the sweep
// once the cases running have ended, and is rethrown.
int64_t run_cases(const SweepInputs& in, const CaseList& list, const std::vector<int64_t>& numbers, int threads,
                  const std::string& keep_reports, const std::function<void(int64_t, SweepRow&&)>& emit,
                  const std::function<void(int64_t)>& idle);

// Most cases a sweep takes.
inline constexpr int64_t kMaxCases = 1'000'000;

// Does the sweep; the summary (and the progress) go to err, as do the
// messages of a bad option or file. Returns 0 when every case of the sweep
// (or the shard) produced a result, exit_no_result when some did not,
// exit_read_error for a bad option or an unreadable or unusable base input,
// exit_no_output when the output cannot be written or another run is writing
// it, exit_file_clash when the output is one of the inputs, exit_fault when a
// thread cannot be started, and 128 + the signal's number when SIGINT,
// SIGTERM or SIGHUP stopped it (the rows so far then are in OUT.partial).
// The output, when a regular file, is written under a temporary name and
// put in place when whole.
int run_sweep(const SweepOptions& o, std::ostream& err);

// The header line of the output CSV (without its line end).
std::string csv_header();

}  // namespace quorvel::sweep
