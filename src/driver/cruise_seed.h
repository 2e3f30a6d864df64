// The cruise table computed once and reused: a seed holds everything the
// engine data reader and the cruise optimiser leave behind in a computing run
// (first run option 0): the whole State as they leave it (the engine tables,
// the cruise table by energy and its summary, the costs, heading,
// temperature deviation, lambda, the trace switch the optimiser clears, the
// wind profile of a wind run and every working value), at full precision,
// and the text they write on the report, the log and the cruise table file.
//
// What they leave depends only on general-input records 1 to 3, the engine
// data and the wind data, never on the take-off weight, range or end
// conditions of records 4 and 5. A run given a seed of the same records 1 to
// 3 and files reads its records 2 and 3, checks them against the seed,
// restores the State, writes the seed's text on its own report, log and
// cruise table file, and goes on exactly as if it had done the work itself:
// its report, log and cruise table file are byte for byte those of the run
// without the seed.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "state/snapshot.h"

namespace quorvel {

struct RunState;

struct CruiseSeed {
    // Record 1 as the run read it.
    int32_t itable = 0, itrace = 0, vpi_flag = 0, wind_flag = 0, fuel_model = 0, iprint = 0, kias250 = 0;
    // Records 2 and 3 of the general input, as read (without a carriage return).
    std::string record2, record3;
    // The State when the optimiser has returned, and the structured result
    // as far as the engine data reader and the optimiser have filled it
    // (the costs, the cruise weights and the cruise summary).
    StateSnapshot state;
    RunResult result;
    // Everything written from the start of the engine data reading to the
    // return of the optimiser, lines ended by '\n'.
    std::string report, log, table;
    // Whether that text was kept (SeedInputs::keep_text), and its count of
    // lines, which a run that keeps only counts is given instead.
    bool has_text = true;
    int64_t report_lines = 0, log_lines = 0, table_lines = 0;
    // Engine-model calls the seed took (a measurement).
    int64_t engepr_calls = 0;
};

// The engine data as one reading of them leaves a run: its engine tables
// and the count of lines it added to the report and the log. A holder lent
// to the seeds of a sweep (SeedInputs::engine_data, one engine data file or
// text) is filled by the first seed that reads them and handed to the
// others, which then skip the reading: only to runs whose report and log
// keep their count of lines alone (nothing else of them is read) and that
// read with the same print code; a reading that fails fills nothing. The
// sweep's seeds thus see the engine data as the first of them read them.
struct EngineDataRead {
    int32_t iprint = 0;
    blocks::boeing boeing;
    int64_t report_lines = 0, log_lines = 0;
};
struct SharedEngineData {
    std::mutex m;
    std::optional<EngineDataRead> read;
};

// Where the inputs of a seed come from: the general input as text (named
// general_name in messages), and the wind and engine data files, or their
// texts when given (the names then only name them).
struct SeedInputs {
    std::string general_name;
    std::string general_text;
    std::string wind;    // wind data file
    std::string engine;  // engine data file
    const std::string* wind_text = nullptr;
    const std::string* engine_text = nullptr;
    // False for seeds only given to runs whose report, log and table keep
    // only their count of lines (a sweep that keeps no reports): the text is
    // then not made.
    bool keep_text = true;
    // A memo whose trims the run may use and add to (state/memo.h), or null.
    EvaluationMemo* trim_memo = nullptr;
    // The engine data as read for another seed of the same engine text, or
    // null (see EngineDataRead).
    SharedEngineData* engine_data = nullptr;
};

// Runs a computing run on `in`, in memory (no file is written), from record 1
// to the return of the cruise optimiser, and keeps what it leaves in `seed`.
// Returns exit_orderly with the seed filled; otherwise the exit status with
// which the run stopped on the way there (exit_read_error for an input that
// is missing or unreadable, also when the general input reads its cruise
// table back) and, in `message`, why.
int capture_cruise_seed(const SeedInputs& in, CruiseSeed& seed, std::string& message);

// The seeded part of a run, in place of engine_and_optimiser: reads records 2
// and 3 and checks them and the options already read against the seed (a
// seed of other inputs is a program fault, std::logic_error), restores the
// State and writes the seed's text on the report, log and cruise table file.
void restore_cruise_seed(State& st, const RunState& rs, const CruiseSeed& seed);

}  // namespace quorvel
