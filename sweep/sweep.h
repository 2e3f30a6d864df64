// quorvel sweep: many missions from one base general input (or a mission
// file) in one process. The base must compute its cruise table; each case is
// the base with some of its range, take-off weight, time cost (or cost
// index), fuel cost, temperature deviation and heading written in, run in its own State on one of the threads, with the cruise
// table computed once for all cases that share it. One CSV row per case, in
// case order.
#pragma once

#include <array>
#include <iosfwd>
#include <string>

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
    bool bracketed = false;    // every case with the bracketed cost iteration
};

// Most cases a sweep takes.
inline constexpr int64_t kMaxCases = 1'000'000;

// Does the sweep; the summary (and the progress) go to err, as do the
// messages of a bad option or file. Returns 0 when every case of the sweep
// (or the shard) produced a result, exit_no_result when some did not,
// exit_read_error for a bad option or an unreadable or unusable base input,
// exit_no_output when the output cannot be written, exit_file_clash when the
// output is one of the inputs.
int run_sweep(const SweepOptions& o, std::ostream& err);

// The header line of the output CSV (without its line end).
std::string csv_header();

}  // namespace quorvel::sweep
