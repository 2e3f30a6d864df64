/*
 * Runs a sweep from its options to its exit status. run_sweep settles the base, reads the data
 * files once as a trial, builds the case list and looks for clashes between outputs and inputs,
 * and only then opens the output. The cases are then planned, scheduled and run on threads, while
 * their rows go through one RowSink into the file that OutputFile puts in place. A signal, a fault
 * or a failed write leaves this path through keep_rows, which saves the rows so far.
 */
#include "sweep/sweep.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "driver/run.h"
#include "engine/engine_data.h"
#include "io/channel.h"
#include "io/file.h"
#include "io/output_file.h"
#include "io/reader.h"
#include "io/stop.h"
#include "mission/mission.h"
#include "sweep/csv_row.h"
#include "sweep/plan.h"
#include "sweep/pool.h"
#include "sweep/rows.h"
#include "sweep/run_case.h"
#include "sweep/schedule.h"
#include "sweep/seeds.h"
#include "sweep/signals.h"
#include "sweep/summary.h"
#include "wind/wind.h"

namespace quorvel::sweep {

namespace {

namespace fs = std::filesystem;

// Compares device and inode rather than names, so two spellings of a path, a symbolic link or a
// hard link to the same file match. If either file cannot be looked up the answer is false, which
// lets an output that does not exist yet pass.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// "cannot open the wind data file 'w.dat': No such file or directory"
std::string cannot_open(const char* role, const std::string& path, int err) {
    return "cannot open the " + std::string(role) + " '" + shown(path) + "': " +
           (err == EINVAL ? std::string("not a regular file or character device") : system_reason(err));
}

// The first `records` lines of an input, with their line ends, read as a
// run reads it: opened without blocking (a regular file or a character
// device), every line at most kMaxRecordLength characters.
bool read_records(const std::string& path, const char* role, int32_t records, std::string& text,
                  std::string& error) {
    using traits = std::streambuf::traits_type;
    // An empty path is not tried; it is reported as ENOENT, since errno would hold nothing about
    // it.
    const int fd = path.empty() ? -1 : open_input(path, Access::read);
    if (fd < 0) {
        error = cannot_open(role, path, path.empty() ? ENOENT : errno);
        return false;
    }
    InFileBuf in(fd);
    text.clear();
    size_t line_length = 0;
    for (int32_t line = 1; line <= records;) {
        const auto c = in.sbumpc();
        // A file with fewer lines than asked for is no error here: the text is just shorter, and
        // check_base_text counts its records.
        if (traits::eq_int_type(c, traits::eof())) break;
        text.push_back(traits::to_char_type(c));
        // The newline is not counted in the length, and the limit is passed only at
        // kMaxRecordLength + 2, which leaves room for one extra character such as a carriage
        // return.
        if (c == '\n') {
            ++line;
            line_length = 0;
        } else if (++line_length > kMaxRecordLength + 1) {
            error = "read error in file '" + shown(path) + "', record " + std::to_string(line) + ": record longer than " +
                    std::to_string(kMaxRecordLength) + " characters";
            return false;
        }
    }
    // A failed read ends the loop just as the end of the file does, so the two are told apart
    // here; without this a partly read base would be taken for a short one.
    if (in.error() != 0) {
        error = "read error in file '" + shown(path) + "': cannot read the file: " + system_reason(in.error());
        return false;
    }
    return true;
}

}  // namespace

// The order of the tests decides the message: a base that reads its table back is told so before
// its records are counted, because it may well have fewer than five.
bool check_base_text(const std::string& name, const std::string& text, std::string& error) {
    const GeneralText g(text);
    const std::string r1 = g.columns(1, 1, 4);
    int32_t itable = 0;
    if (g.records() < 1 || !parse_int_field(r1, itable)) {
        error = "read error in file '" + shown(name) + "', record 1, columns 1-4: found '" + printable(r1) +
                "': not an integer";
        return false;
    }
    if (itable != 0) {
        error = "the general input '" + shown(name) + "' reads its cruise table back (first run option " +
                std::to_string(itable) +
                " in columns 1-4 of record 1); a sweep computes the cruise table: its base must have option 0 and "
                "records 2 and 3 (costs and cruise weights)";
        return false;
    }
    if (g.records() < 5) {
        error = "the general input '" + shown(name) + "' has " + std::to_string(g.records()) +
                " records; one that computes its cruise table has 5";
        return false;
    }
    return true;
}

namespace {

// Checks the base general input (the file, or given_text when given):
// readable, five records, first run option 0; and the wind and engine data
// files: readable.
bool check_base(const SweepOptions& o, const std::string* given_text, std::string& text, std::string& error) {
    // A mission base comes in as given_text and is not read from o.general, which then holds the
    // name of the mission file and not of a general input.
    if (given_text != nullptr) {
        text = *given_text;
    } else if (!read_records(o.general, "general input file", 5, text, error)) {
        return false;
    }
    if (!check_base_text(o.general, text, error)) return false;
    // The wind data are read when the base flies in the wind (fourth run
    // option of record 1); the cases share the base's record 1.
    int32_t wind_flag = 0;
    // A field that does not parse counts as no wind here, so the wind data are not read through
    // for it.
    const bool windy = parse_int_field(GeneralText(text).columns(1, 13, 16), wind_flag) && wind_flag != 0;
    // Both files must open even when the base flies without wind; windy only decides whether the
    // wind data are also read through below.
    for (const auto& [path, role] : {std::pair{o.wind, "wind data file"}, std::pair{o.engine, "engine data file"}}) {
        const int fd = path.empty() ? -1 : open_input(path, Access::read);
        if (fd < 0) {
            error = cannot_open(role, path, path.empty() ? ENOENT : errno);
            return false;
        }
        ::close(fd);
    }
    // Both read through as a case's run reads them, so that data every case
    // would fail on stop the sweep before its output is touched.
    auto st = new_state();
    // What the trial reading reports goes to a local stream that is dropped with the state, so
    // none of it reaches the user; only the outcome counts.
    std::ostringstream report;
    st->units.report.attach(report);
    st->units.report.count_only();
    try {
        if (!st->units.engine.open(o.engine, o.engine))
            throw std::runtime_error(cannot_open("engine data file", o.engine, errno));
        engine::cpmep1(*st, 0);
        if (windy) {
            if (!st->units.wind.open(o.wind, o.wind))
                throw std::runtime_error(cannot_open("wind data file", o.wind, errno));
            windin(*st);
        }
    } catch (const std::runtime_error& e) {  // a ReadError, or a file that does not open
        error = e.what();
        return false;
    }
    return true;
}

// The list comes either from a cases file or from the grids, never from both; mixing them is
// refused rather than letting one win.
bool make_cases(const SweepOptions& o, CaseList& list, std::string& error) {
    bool any_grid = false;
    for (const std::string& g : o.grids) any_grid = any_grid || !g.empty();
    if (!o.cases.empty()) {
        if (any_grid) {
            error = "--cases gives the list of cases: it does not go with --range, --takeoff-weight, --time-cost, "
                    "--cost-index, --fuel-cost, --temp-dev or --heading";
            return false;
        }
        const int fd = open_input(o.cases, Access::read);
        if (fd < 0) {
            error = cannot_open("cases file", o.cases, errno);
            return false;
        }
        InFileBuf in(fd);
        const bool ok = CaseList::from_csv(in, o.cases, kMaxCases, list, error);
        // Tested before ok: a read that breaks off can also make the CSV look wrong or merely
        // short, and the system's reason is the one to report.
        if (in.error() != 0) {
            error = "cannot read the cases file '" + shown(o.cases) + "': " + system_reason(in.error());
            return false;
        }
        return ok;
    }
    // Either grid would set the same field of the general input, so giving both leaves no single
    // value for a case.
    if (!o.grids[static_cast<size_t>(Input::time_cost)].empty() &&
        !o.grids[static_cast<size_t>(Input::cost_index)].empty()) {
        error = "--time-cost and --cost-index both give the time cost; give one of them";
        return false;
    }
    // Indexed by Input, like o.grids; an input that is not swept keeps an empty vector. kMaxCases
    // bounds the values of one grid in parse_grid and is passed again to from_grids for the list
    // they make together.
    std::array<std::vector<Decimal>, kInputs> grids;
    for (Input in : kAllInputs) {
        const std::string& g = o.grids[static_cast<size_t>(in)];
        if (g.empty()) continue;
        std::string why;
        if (!parse_grid(g, grids[static_cast<size_t>(in)], why, static_cast<size_t>(kMaxCases))) {
            error = "--" + std::string(option_name(in)) + ": " + why;
            return false;
        }
    }
    return CaseList::from_grids(grids, kMaxCases, list, error);
}

}  // namespace

// The order of the steps matters: everything that can be refused is tested as far as possible
// before the output is opened, the stop signals are blocked before that opening, and the plan is
// made before the schedule that uses its chunks.
int run_sweep(const SweepOptions& given, std::ostream& err) {
    const auto fail = [&](int status, const std::string& message) {
        err << "quorvel sweep: " << message << '\n';
        err.flush();
        return status;
    };
    // A mission file as the base stands for its general input and names the
    // wind and engine data files; it names the base in messages and rows.
    SweepOptions o = given;
    std::optional<Decimal> base_cost_index;
    IterationChoice from_mission = IterationChoice::automatic;  // a mission base may name its own
    std::string mission_text;
    if (!o.mission.empty()) {
        if (!o.general.empty() || !o.wind.empty() || !o.engine.empty())
            return fail(exit_read_error, "--mission names the base and its wind and engine data files: it does not go "
                                         "with --general, --wind or --engine");
        try {
            const mission::Mission m = mission::read_mission(o.mission);
            mission_text = mission::to_general_input(m);
            mission::check_files(m);
            if (m.reads_table_back()) {
                const int32_t line = m.line_of(*mission::find_key("read_cruise_table"));
                return fail(exit_read_error, o.mission + (line > 0 ? ", line " + std::to_string(line) : "") +
                                                 ", key options.read_cruise_table: the mission reads its cruise "
                                                 "table back; a sweep computes the cruise table: its base must "
                                                 "have read_cruise_table = 0");
            }
            const mission::MissionFiles files = mission::files_of(m);
            // From here o.general is the mission file itself, so the clash tests below also
            // protect it from being replaced by an output.
            o.general = o.mission;
            o.wind = files.wind;
            o.engine = files.engine;
            base_cost_index = m.cost_index();
            from_mission = m.iteration_choice();
            // A refinement given in the options wins; the mission's own is taken only when the
            // option is off.
            if (o.refine == RefineMode::off) o.refine = refine_of(m);
        } catch (const mission::MissionError& e) {
            return fail(exit_read_error, e.what());
        }
    } else if (o.general.empty() || o.wind.empty() || o.engine.empty()) {
        return fail(exit_read_error, "a sweep needs a base: --mission MISSION.toml, or --general, --wind and --engine");
    }
    if (o.threads < 0) return fail(exit_read_error, "-j: the number of threads must be positive");
    int threads = o.threads == 0 ? default_threads() : o.threads;
    // With default_threads() at 8 the cap is 32, so -j 100 is lowered to 32 with a note, while -j
    // 0 becomes 8 and stays below it.
    const int max_threads = kThreadsPerCore * default_threads();
    if (threads > max_threads) {
        err << "quorvel sweep: -j " << threads << " lowered to " << max_threads << " (" << kThreadsPerCore
            << " threads per core on " << default_threads() << " cores)\n";
        threads = max_threads;
    }
    std::string base_text, error;
    if (!check_base(o, o.mission.empty() ? nullptr : &mission_text, base_text, error))
        return fail(exit_read_error, error);
    CaseList list;
    if (!make_cases(o, list, error)) return fail(exit_read_error, error);
    Shard shard;
    if (!o.shard.empty() && !parse_shard(o.shard, shard, error)) return fail(exit_read_error, error);

    const std::string out_name = shown(o.out);
    // Must come before the output is opened. The comparison is by file and not by name, so an
    // output that is a link to an input is caught too.
    for (const std::string* in : {&o.general, &o.wind, &o.engine, &o.cases})
        if (!in->empty() && same_file(o.out, *in))
            return fail(exit_file_clash, "the output '" + out_name + "' is the input file '" + shown(*in) +
                                             "', which the sweep would replace");

    // A kept report already there (a link, say) may be one of the inputs:
    // each case folder of this sweep is looked at before anything is written.
    if (!o.keep_reports.empty()) {
        // With an error code the iterator does not throw on a folder that is missing or cannot be
        // read: it starts at its end and the loop does nothing.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(o.keep_reports, ec)) {
            const std::string folder = e.path().filename().string();
            int64_t n = 0;
            // Accepts "case-" followed by at least five digits and nothing else, so case-00012 is
            // looked at while case-12 and case-00012.old are passed over.
            if (folder.size() < 10 || folder.rfind("case-", 0) != 0 ||
                folder.find_first_not_of("0123456789", 5) != std::string::npos)
                continue;
            // At most 12 digits are converted, which always fits a long long, so a very long
            // folder name cannot make stoll throw. case-00012 gives 12.
            n = std::stoll(folder.substr(5, 12));
            // Folders of cases outside the list or this shard are skipped, since this sweep does
            // not write there.
            if (n < 1 || n > list.size() || !shard.has(n)) continue;
            for (const char* report : {"quorvel.out", "quorvel.log", "quorvel.json", "quorvel_profile.csv"}) {
                const std::string kept = (e.path() / report).string();
                for (const std::string* in : {&o.general, &o.wind, &o.engine, &o.cases})
                    if (!in->empty() && same_file(kept, *in))
                        return fail(exit_file_clash, "the kept report '" + shown(kept) + "' is the input file '" +
                                                         shown(*in) + "', which the sweep would replace");
            }
        }
    }

    // From here a signal ends the sweep in order.
    StopSignals signals;
    // Both outputs are checked before either is made: a failing reports
    // folder leaves an earlier output as it was.
    OutputFile out_file;
    if (!out_file.open(o.out, Place::replace)) return fail(exit_no_output, out_file.error());
    if (!o.keep_reports.empty()) {
        std::error_code ec, is_ec;
        // The error is not acted on at once: what decides is whether a folder is there afterwards,
        // and ec only supplies the reason.
        fs::create_directories(o.keep_reports, ec);
        if (!fs::is_directory(o.keep_reports, is_ec)) {
            std::string why = ec ? ": " + ec.message() : std::string();
            // A link whose target is missing is neither a folder nor a plain absence, so it gets a
            // reason that names the target.
            if (fs::is_symlink(o.keep_reports, is_ec) && !fs::exists(o.keep_reports, is_ec))
                why = ": a link to '" + shown(fs::read_symlink(o.keep_reports, is_ec).string()) +
                      "', which does not exist";
            return fail(exit_no_output, "cannot create the reports folder '" + shown(o.keep_reports) + "'" + why);
        }
        // Making entries in a folder takes both write and search permission, hence the two flags.
        if (::access(o.keep_reports.c_str(), W_OK | X_OK) != 0)
            return fail(exit_no_output,
                        "cannot write in the reports folder '" + shown(o.keep_reports) + "': " + system_reason(errno));
    }
    const std::string partial = o.out + ".partial";

    // Case numbers count from 1, while the plan, the schedule and the sink work with positions
    // from 0; numbers[i] leads from a position to its case, and in a shard the two drift apart.
    std::vector<int64_t> numbers;
    for (int64_t n = 1; n <= list.size(); ++n)
        if (shard.has(n)) numbers.push_back(n);
    SweepInputs inputs;
    inputs.general = o.general;
    inputs.wind = o.wind;
    inputs.engine = o.engine;
    inputs.general_text = base_text;
    inputs.base_cost_index = base_cost_index;
    std::string why_iteration;
    if (!iteration_choice_from(o.iteration, o.bracketed, from_mission, inputs.iteration, why_iteration))
        return fail(exit_read_error, why_iteration);
    inputs.refine = o.refine;
    const GeneralText base(base_text);
    const int64_t total = static_cast<int64_t>(numbers.size());
    // The last argument is keep_text: the seeds hold on to their report texts only when case
    // reports are to be kept.
    SeedCache seeds(inputs.general, inputs.wind, inputs.engine, inputs.wind_text, inputs.engine_text,
                    !o.keep_reports.empty());
    // Builds a case on demand from its position, for the planning and again when the case runs, so
    // that up to a million of them need not be held as finished texts.
    const auto case_at = [&](size_t i) { return with_time_cost(base, list.at(numbers[i]), base_cost_index); };
    const Plan plan = plan_cases(base, total, case_at, threads, seeds);
    CaseSchedule schedule(plan.chunks);
    // The grouping's passing strings (a million cases' records) go back to
    // the system rather than staying in the heap for the whole sweep.
    ::malloc_trim(0);
    MemoPool memos;
    PlanningSeeds planning;
    const Context cx{inputs, o.keep_reports, base, seeds, memos, plan, planning};

    // The sink takes over the writing here, while out_file keeps the task of naming the result;
    // the sink must therefore be closed before a commit.
    RowSink sink(out_file.release(), total, fs::path(o.out).parent_path().string());
    if (!sink.header(csv_header()))
        return fail(exit_no_output, "cannot write the file '" + out_name + "': " + sink.reason());

    Progress progress(err, o.progress, total);

    // The rows so far, put where a reader cannot take them for the whole sweep.
    std::string kept_in;
    // Used by both early ends, a signal and a failure. An output not written by replacement
    // already has its rows under its own name; otherwise they go to OUT.partial, and whatever
    // stood under the final name is not overwritten. If that commit fails, kept_in stays empty and
    // the messages name no place.
    const auto keep_rows = [&] {
        // Rows done ahead of one still running are kept too, after the others.
        sink.put_waiting();
        sink.close();
        if (!out_file.replacing()) {
            kept_in = out_name;
            out_file.commit();
        } else if (out_file.commit_as(partial)) {
            kept_in = shown(partial);
        }
    };

    // Forced, because last_ starts at the time of making and the 200 ms limit would swallow this
    // first line.
    progress.show(0, true);
    Tally tally;
    int stopped_by = 0;
    // Returns false to end the run. The rows are saved before let_go, so a second signal can kill
    // the process only once they are in place.
    const auto watch = [&] {
        if (const int s = signals.poll(); s != 0) {
            stopped_by = s;
            keep_rows();
            signals.let_go();
            return false;
        }
        return true;
    };
    std::string fault;
    try {
        // The first function runs a case; the row and idle functions share sink, tally and
        // progress without a lock, so those two must stay on one thread. Either ends the sweep by
        // returning false.
        run_scheduled(
            total, threads, schedule, [&](size_t i) { return run_case(cx, case_at(i), i); },
            [&](int64_t i, SweepRow&& row) {
                tally.add(row);
                // A failed write ends the run without an exception; sink.failed() brings it to
                // light below.
                if (!sink.put(i, std::move(row.line))) return false;
                progress.show(sink.written(), false);
                return watch();
            },
            [&] {
                progress.show(sink.written(), false);
                return watch();
            });
    } catch (const ThreadStartError& e) {
        // Passed on in its own words, while any other exception is marked as an internal fault;
        // both end with exit_fault.
        fault = e.what();
    } catch (const std::exception& e) {
        fault = std::string("internal fault while running the cases: ") + e.what();
    }
    progress.clear();
    const auto of_rows = [&] { return std::to_string(sink.written()) + " of " + std::to_string(total) + " rows written"; };
    // Looked at first, because watch has already saved the rows and closed the sink, and the
    // interruption is to be reported as such and not as a write failure. SIGINT, number 2 on
    // Linux, gives 130.
    if (stopped_by != 0) {
        err << "quorvel sweep: stopped by " << signal_name(stopped_by) << ": " << of_rows();
        if (!kept_in.empty()) err << "; the rows so far are in " << kept_in;
        err << '\n';
        err.flush();
        return 128 + stopped_by;
    }
    // The last term does work: on a run without trouble it closes the file, and a failure that
    // shows only at closing is treated like a failed write.
    if (!fault.empty() || sink.failed() || !sink.close()) {
        // With no fault recorded, one of the two sink conditions must have brought control here,
        // so an empty fault means the writing failed.
        const bool write_failed = fault.empty();
        keep_rows();
        // The count once the rows are cut back to those the file holds whole.
        const std::string why =
            write_failed ? "cannot write the file '" + out_name + "': " + sink.reason() : fault;
        return fail(write_failed ? exit_no_output : exit_fault,
                    why + " (" + of_rows() + (kept_in.empty() ? "" : "; the rows so far are in " + kept_in) + ")");
    }
    // Only a complete and closed file gets this far, so the final name is given to a whole output.
    if (!out_file.commit()) return fail(exit_no_output, out_file.error());

    write_summary(err, total, o.shard.empty() ? nullptr : &shard, list.size(), progress.elapsed(), threads,
                  seeds.computed(), tally, out_name);
    // A kept report that could not be written is an output of the sweep.
    if (tally.without.count(status_name(RunStatus::output_error))) return exit_no_output;
    // One case without a result is enough for exit_no_result, even though its row and the others
    // are in the output.
    return tally.without.empty() ? exit_orderly : exit_no_result;
}

}  // namespace quorvel::sweep
