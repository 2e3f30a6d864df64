// The run driver: the main procedure of the program. It greets the user,
// asks for the four input files, creates the report and the trace log, reads
// the run options, has the engine data read and the cruise table computed or
// read back, and then runs the cost iteration until the cost-parameter
// iteration ends the run.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "io/stop.h"
#include "state/snapshot.h"
#include "state/state.h"

namespace quorvel {

// Identity of an opened file (device and inode), to tell when two names
// denote one file.
struct FileId {
    bool known = false;
    uint64_t dev = 0;
    uint64_t ino = 0;
    bool same_as(const FileId& o) const { return known && o.known && dev == o.dev && ino == o.ino; }
};

// An input file as opened at start-up.
struct InputFile {
    std::string name;  // as the user typed it, without trailing blanks
    FileId id;
};

struct SharedEngineData;

// The run state that the driver carries for the whole run.
struct RunState {
    std::string file_name;    // the last answer to a file prompt (at most 132 characters)
    int32_t itable = 0;       // 0 = compute the cruise table; nonzero = read it back
    int32_t iprint = 0;       // print code of the engine data echo
    SharedEngineData* engine_data = nullptr;  // engine data read once for several seeds (driver/cruise_seed.h), or null
    float trip_range = 0;     // NM
    float w_land = 0;         // lb, estimated landing weight
    float e_top = 0;          // ft, top energy of climb and descent
    float dist_tot = 0;       // NM, total distance of the assembled trajectory
    float cruise_energy = 0;  // ft, optimum cruise energy at the start-of-cruise weight
    float cruise_alt = 0;     // ft
    float cruise_mach = 0;

    bool table_pending = false;  // argument mode: the cruise table file is missing and may be created
    // Argument mode: the cruise table file reads but cannot be written (the
    // errno: a read-only file system, no permission); 0 when it can be.
    int table_unwritable = 0;
    bool result_files = false;  // the run writes quorvel.json and quorvel_profile.csv
    bool given = false;         // argument mode: no console to tell a stop on
    bool table_whole = false;   // the cruise table file's lines are all written
    IterationChoice iteration = IterationChoice::fitted;  // the cost iteration the run flies
    RefineMode refine = RefineMode::off;  // the refinement after the cost iteration (driver/refine.h)
    // With a refinement: the State as the cost iteration's first flight
    // starts from, which each flight of the refinement starts from too.
    std::shared_ptr<const StateSnapshot> iteration_start;

    InputFile general;  // unit 1
    InputFile wind;     // unit 7
    InputFile table;    // unit 8
    InputFile engine;   // unit 9

    // Streams the run reads or writes in place of files: the general input
    // given as text, the sink of outputs that are discarded.
    std::shared_ptr<std::istream> general_text;
    std::shared_ptr<std::ostream> discarded;
};

struct CruiseSeed;
class PlanningSeeds;

// What one run is asked to do. The default is the prompted run: the four
// file names are asked for on the console, the outputs go to the current
// folder. In argument mode (given) the four names come from here and the
// console is never read; a name that does not open is an exit-2 read error.
struct RunRequest {
    bool given = false;                        // argument mode: the four names below, never read the console
    std::string general, wind, table, engine;  // file names of argument mode
    std::string out_dir;                       // folder of quorvel.out/.log/.json/_profile.csv; empty = current folder
    bool create_table = false;                 // argument mode: create a missing cruise table file of a computing run
    // Called once at every end of a run that opened the report, after the
    // last report line and before the outputs are closed, with the exit
    // status; st.result then holds the run's status, message and values.
    // When set, the run also creates quorvel.json and quorvel_profile.csv
    // beside the report (with the report's protection), for the callback to
    // write into st.units.json and st.units.profile.
    std::function<void(State&, int status)> on_end;

    // A computing run (first run option 0) restores the engine data and the
    // cruise optimiser's work from this seed instead of doing them; the seed
    // must come from the same options, records 2 and 3, engine and wind data
    // (see driver/cruise_seed.h). Null: the run does them itself.
    const CruiseSeed* seed = nullptr;
    // Argument mode: the general input's text, read in place of the file
    // `general` names (which still names it in messages). Null: the file.
    const std::string* general_text = nullptr;
    // Argument mode: the wind and engine data as text, read in place of the
    // files `wind` and `engine` name (which still name them in messages).
    // Null: the files.
    const std::string* wind_text = nullptr;
    const std::string* engine_text = nullptr;
    // The cost iteration (see trajectory/iteration.h): fitted (the prompted
    // run's and argument mode's default), bracketed, or auto. bracketed =
    // true stands for IterationChoice::bracketed when iteration is fitted.
    IterationChoice iteration = IterationChoice::fitted;
    bool bracketed = false;
    // The refinement of the iteration's flight (driver/refine.h; --refine,
    // a mission file's refine = true or "wide"); off, the run's flight is
    // the iteration's.
    RefineMode refine = RefineMode::off;
    // With refine = wide: the cruise tables of the planning time costs, shared
    // with other runs (driver/refine.h). Null: the run computes its own.
    PlanningSeeds* planning_seeds = nullptr;
    // A memo of engine and atmosphere evaluations (state/memo.h) the run
    // may use and add to; it changes nothing the run computes. Null: none.
    EvaluationMemo* memo = nullptr;
    // A memo whose trims the run may use and add to (the same as memo, or
    // another, or null).
    EvaluationMemo* trim_memo = nullptr;
    // Climb and descent profiles (state/profile_memo.h) the run may use and
    // add to, or null. Used only while the report and log keep only their
    // count of lines.
    ProfileMemo* profiles = nullptr;
    // A test's switch: after each flight of the refinement, compare the
    // blocks its restores leave alone (the engine, wind and cruise tables,
    // state/snapshot.h) with those it started from, and count in
    // st.result.refinement.fixed_blocks_changed the flights that changed them.
    bool check_fixed_blocks = false;
    // A test's switch: each flight of the refinement goes back to its start,
    // and the chosen one is put back, by the whole snapshot rather than by
    // the working blocks alone (the way the working restore is checked).
    bool whole_restores = false;
    // Argument mode: no cruise table file; a computing run's table lines go
    // nowhere (`table` is not opened or created).
    bool no_table_file = false;
    // Write no report and no log (nor, without on_end, any other output):
    // the run keeps only what it leaves in its State.
    bool discard_outputs = false;
    // With discard_outputs: the report and the log are written into these
    // streams instead (each may be null: that output goes nowhere).
    std::ostream* report_stream = nullptr;
    std::ostream* log_stream = nullptr;
    // Where the messages of a read error or an internal fault go. Null:
    // standard error.
    std::ostream* error_out = nullptr;
    // The warnings on the run's inputs (mission/check.h), the first of the
    // result's; the run adds those only it finds (a cruise weight looked up
    // outside the cruise table, a trip beyond what the weights allow).
    std::vector<WarningResult> warnings;
    // Each warning the run adds goes to error_out as "quorvel: warning: ..."
    // when it ends (the caller says those of the inputs itself).
    bool print_warnings = false;
    // A warning the run finds is an input error: a run that would end with
    // exit status 0 or 5 ends with exit_read_error instead, saying so (the
    // caller refuses inputs that warn before running).
    bool strict = false;
    // Where the cruise table file comes from, for quorvel.json's
    // inputs.cruise_table_from ("output_folder", "mission_folder"; empty: the
    // file as named), and a line for the log saying it (empty: none).
    std::string table_from;
    std::string log_note;
};

// Does a whole run on a fresh State: prompts on console_out, answers from
// console_in, report quorvel.out and log quorvel.log in the current
// directory. Returns the exit status (see the exit_ constants); every line
// already written to the report and log is kept whatever the way the run
// ends. A read error or fault, and every output whose write failed, get one
// message on standard error; a failed output turns exit_orderly and
// exit_no_result into exit_no_output.
int run_program(std::istream& console_in, std::ostream& console_out);

// The same run on a fresh State of the caller's, which then still holds the
// counters of the run (st.engepr_calls) when it has ended.
int run_program(State& st, std::istream& console_in, std::ostream& console_out);

// The run that req asks for, on a fresh State of the caller's. In argument
// mode nothing is written to console_out but the messages of a stop (a file
// clash, an output that cannot be created); st.result says how the run ended.
int run_program(State& st, const RunRequest& req, std::istream& console_in, std::ostream& console_out);

// Banner, the four file prompts, creation of the report and the log, and,
// with rs.result_files, of quorvel.json and quorvel_profile.csv.
// A blank answer ends the run (OrderlyStop, exit_orderly); a name longer
// than 132 characters or holding a NUL, and a file that does not open or is
// not a regular file or character device, get their line and the prompt
// again; a report or log that cannot be created ends the run after its
// message (OrderlyStop, exit_no_output); end of console input, or an answer
// line longer than kMaxRecordLength, raises a ReadError on "standard input".
void start_up(State& st, RunState& rs, std::istream& console_in);

// Start-up of the run req asks for. In argument mode: no banner and no
// prompts; an input that cannot be opened stops the run with exit_read_error
// and a message naming it; a missing cruise table file is left for
// read_options to create when req.create_table is set. The output folder
// (req.out_dir) is created when missing; when it cannot be, the run ends with
// exit_no_output.
void start_up(State& st, RunState& rs, const RunRequest& req, std::istream& console_in);

// Reads general-input record 1 into itable, iii.itrace, io.vpi_flag,
// windy.wind_flag, dragmn.fuel_model, iprint and epsiln.kias250, echoes the
// seven values on the log, and, when the run is to write the cruise table
// file, stops (status exit_file_clash) if that file is one of the other inputs.
// A cruise table file left missing by start-up is created here for a run that
// computes the table (exit_file_clash when the name is the report or the log,
// exit_no_output when it cannot be created), and is an exit-2 read error for a
// run that reads it back.
void read_options(State& st, RunState& rs);

// Engine data, the optimisation scheme and fuel-flow lines, the cruise
// optimiser (itable = 0) and the cruise table procedure. With a seed (itable
// = 0 only) the engine data and the optimiser are restored from it.
void engine_and_cruise(State& st, RunState& rs, const CruiseSeed* seed = nullptr);

// The first part of engine_and_cruise, the part a seed stands for: engine
// data, the scheme and fuel-flow lines and, when itable = 0, the cruise
// optimiser.
void engine_and_optimiser(State& st, RunState& rs);

// The cost iteration: set-up, then outer passes (fuel estimate, climb,
// landing-weight estimate, descent) and inner passes (assembly, descent,
// assembly, cost-parameter update) until the cost-parameter iteration stops
// the run. Never returns.
[[noreturn]] void cost_iteration(State& st, RunState& rs);

// Starting cost percentage, per cent: the smallest of 50 and, for each of the
// two tabulated cruise weights that bracket the start-of-cruise weight
// (crurng.iwt and the next), the cost per distance in row 10 of its cruise
// table as a percentage over that weight's optimum cruise cost. A weight
// whose table has fewer than ten rows, that is not tabulated, whose optimum
// cost is not known (or zero), or whose percentage comes out as a non-number
// or an infinity is left out, with a report line saying so.
float starting_percentage(State& st);

}  // namespace quorvel
