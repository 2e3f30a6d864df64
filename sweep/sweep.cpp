/*
 * Turns a base flight and a list of cases into a CSV file with one row per case. run_sweep settles
 * the base, the case list and the shard before it opens the output; run_cases then flies the
 * chosen cases on several threads and passes the rows back in list order on the calling thread.
 * Each case has its own State and streams, while the base text and the cruise seeds are shared.
 * csv_header takes its names from kValueColumns, but make_row writes its cells by hand in the same
 * order, so a new column needs a change in both places.
 */
#include "sweep/sweep.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "driver/cruise_seed.h"
#include "driver/run.h"
#include "io/reader.h"
#include "io/stop.h"
#include "mission/mission.h"
#include "results/number.h"
#include "results/outputs.h"
#include "state/result.h"
#include "state/state.h"
#include "sweep/pool.h"
#include "sweep/seeds.h"

namespace quorvel::sweep {

namespace {

namespace fs = std::filesystem;

// The columns after the case number and the five inputs.
constexpr const char* kValueColumns[] = {
    "status", "message",
    "distance_nm", "fuel_lb", "time_s", "cost_usd",
    "climb_fuel_lb", "climb_time_s", "climb_distance_nm",
    "cruise_fuel_lb", "cruise_time_s", "cruise_distance_nm",
    "descent_fuel_lb", "descent_time_s", "descent_distance_nm",
    "cruise_start_altitude_ft", "cruise_start_mach", "cruise_end_altitude_ft", "cruise_end_mach",
    "landing_weight_lb", "pc", "iterations", "range_met", "range_error_nm",
};

// A CSV cell: quoted when it holds a comma, a quote or a line end.
std::string cell(std::string_view s) {
    // Other text goes out bare. Inside a quoted cell each quote is doubled, so a"b,c is written as
    // "a""b,c".
    if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    q += '"';
    return q;
}

std::string num(float x) { return result_number(x); }

std::string trimmed(std::string s) {
    const size_t a = s.find_first_not_of(' ');
    // Text of blanks alone has no first character to start from: without this return, substr would
    // be called at npos and throw.
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// The value of an input as the run reads its field: the number the general
// input reader makes of it, or the text itself when it is none.
std::string input_value(const std::string& field) {
    float v = 0.0f;
    if (parse_real_field(field, 2, v)) return num(v);
    return trimmed(field);
}

std::string field_of_case(const GeneralText& base, const Case& c, Input in) {
    // The case's own text wins; only an input the case leaves open is cut from the base record, so
    // the row shows the value that the case flies with.
    const auto& t = c.text[static_cast<size_t>(in)];
    if (t) return *t;
    const Field f = field_of(in);
    return base.columns(f.record, f.first_column, f.width);
}

// The cost index of a case: the one it was given, as given ("45", "12.5");
// otherwise its time cost over its fuel cost in cents per lb, as quorvel.json
// computes it from the values the run reads (empty for a fuel cost of 0 or
// a field that does not read).
std::string cost_index_of_case(const GeneralText& base, const Case& c) {
    const auto& t = c.text[static_cast<size_t>(Input::cost_index)];
    if (t) {
        Decimal d;
        // A cost index that does not parse is still shown, trimmed, so that the row tells what was
        // given.
        if (!parse_decimal(*t, d)) return trimmed(*t);
        std::string text = decimal_text(d);
        // A text ending in its decimal point loses the point: "45." becomes "45".
        if (text.back() == '.') text.pop_back();
        return text;
    }
    float time = 0, fuel = 0;
    // Both fields must read before fuel is compared with 0, and the zero test keeps the division
    // below from being reached with a zero divisor.
    if (!parse_real_field(field_of_case(base, c, Input::time_cost), 2, time) ||
        !parse_real_field(field_of_case(base, c, Input::fuel_cost), 2, fuel) || fuel == 0.0f)
        return {};
    // The factor 100 turns dollars per lb into cents: a time cost of 500 $/hr and a fuel cost of
    // 0.25 $/lb give 500 / 25 = 20.
    return result_number(static_cast<double>(time) / (100.0 * static_cast<double>(fuel)));
}

// A row of the case; r is the run's result when it flew its flight to the
// end (its numbers are written), has_result whether that flight is a result
// (it meets the trip range).
SweepRow make_row(const GeneralText& base, const Case& c, const std::string& status, const std::string& message,
                  const RunResult* r, bool has_result) {
    SweepRow row;
    row.status = status;
    row.has_result = has_result;
    std::string& l = row.line;
    // Each cell appended after its comma ("," + a string temporary makes
    // g++ 12's optimiser report a false -Wrestrict overlap).
    const auto add = [&l](const std::string& text) {
        l += ',';
        l += text;
    };
    // The case number opens the line; every later cell brings its comma in front of it, so the
    // line ends without one.
    l = std::to_string(c.number);
    for (Input in : kAllInputs)
        add(cell(in == Input::cost_index ? cost_index_of_case(base, c) : input_value(field_of_case(base, c, in))));
    add(cell(status));
    add(cell(message));
    if (r == nullptr) {
        // Status and message, the first two of the 24 value columns, are already written. The
        // other 22 stay empty, which keeps this row as wide as the header.
        for (size_t k = 2; k < std::size(kValueColumns); ++k) l += ",";
        return row;
    }
    const TrajectoryResult& t = r->trajectory;
    // The order here is that of kValueColumns and nothing checks it: the totals start with the
    // distance, while the three segments below run fuel, time, distance.
    for (float x : {t.total.distance, t.total.fuel, t.total.time, t.total.cost}) add(num(x));
    for (const SegmentResult* s : {&t.climb, &t.cruise, &t.descent})
        for (float x : {s->fuel, s->time, s->distance}) add(num(x));
    for (float x : {t.cruise_start.altitude, t.cruise_start.mach, t.cruise_end.altitude, t.cruise_end.mach,
                    t.landing_weight, t.pc})
        add(num(x));
    // The iteration count is left empty, not written as 0, when taken is not set.
    add(t.taken ? std::to_string(t.iterations) : std::string());
    add(r->range_met() ? "true" : "false");
    add(num(r->range_error()));
    return row;
}

// Discards what is written to it.
class NullBuf : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The first line of a message, without the program's prefix.
std::string message_of(const std::string& text) {
    // Without a line end find gives npos, and substr then takes the whole text.
    std::string m = text.substr(0, text.find('\n'));
    const std::string prefix = "quorvel: ";
    // Searching backwards from position 0 can match only at the very start, so the same words
    // later in the message are kept.
    if (m.rfind(prefix, 0) == 0) m.erase(0, prefix.size());
    return m;
}

// What the cases of one run_cases call have in common, held by reference: the referred objects
// must live until the last worker has ended. Workers use it at the same time, and only seeds is
// changed through it, under that cache's own lock.
struct Context {
    const SweepInputs& in;
    const std::string& keep_reports;
    const GeneralText& base;
    SeedCache& seeds;
};

SweepRow run_case(const Context& cx, const Case& c) {
    // A case that already carries an error is not flown and leaves before asking for a seed.
    // run_cases skips the same cases when it counts the takers, and the two tests must stay alike
    // for the counts to come out.
    if (!c.error.empty()) return make_row(cx.base, c, status_name(RunStatus::read_error), c.error, nullptr, false);
    const std::string general = case_general(cx.base, c);
    const GeneralText g(general);
    // The key is records 1 to 3 of the case's own general input, after its values have been put
    // in. The shared pointer has to be held through the run, because req.seed is a bare pointer
    // and the cache may drop its entry after the last take.
    const std::shared_ptr<const CruiseSeed> seed = cx.seeds.take(g.head(3), general);

    auto st = std::make_unique<State>();
    RunRequest req;
    req.given = true;
    req.general = cx.in.general;
    req.wind = cx.in.wind;
    req.engine = cx.in.engine;
    // The request points at local objects here and below (the input text, the seed, the error
    // stream), so they must all stay in scope until run_program returns.
    req.general_text = &general;
    req.wind_text = cx.in.wind_text;
    req.engine_text = cx.in.engine_text;
    req.no_table_file = true;
    req.seed = seed.get();
    req.bracketed = cx.in.bracketed;
    if (cx.keep_reports.empty()) {
        req.discard_outputs = true;
    } else {
        char name[32];
        // Five digits at least, padded with zeros: case 7 gets the folder case-00007, and case
        // 123456 gets case-123456.
        std::snprintf(name, sizeof name, "case-%05lld", static_cast<long long>(c.number));
        req.out_dir = (fs::path(cx.keep_reports) / name).string();
        req.on_end = write_result_files;
    }
    // Every case writes to streams of its own, so cases running side by side do not mix their
    // messages. The input stream is empty: a run that reads from it meets the end of input at
    // once.
    std::ostringstream errors, console;
    req.error_out = &errors;
    std::istringstream no_input;
    const int status = run_program(*st, req, no_input, console);

    const RunResult& r = st->result;
    RunStatus s = r.status;
    // A run that ended without setting a status in its result gets one from its exit code.
    if (s == RunStatus::none) s = run_status_of(status, Ending::unspecified);
    std::string message = r.message;
    // The message is looked for in the result first, then in the error stream, then on the
    // console; the first text that is not empty wins.
    if (message.empty()) message = message_of(errors.str());
    if (message.empty()) message = message_of(console.str());
    // A flight flown to its end keeps its numbers; it is a result only when
    // the run ended well (it meets the trip range).
    const bool flown = is_flight_status(s) && r.has_trajectory && (status == exit_orderly || status == exit_no_result);
    const bool result = flown && status == exit_orderly;
    return make_row(cx.base, c, status_name(s), message, flown ? &r : nullptr, result);
}

bool read_whole(const std::string& path, std::string& text) {
    std::error_code ec;
    // A directory is turned down by name, since on some systems opening one as a file succeeds and
    // only the reading fails.
    if (path.empty() || fs::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    // Device and inode are compared instead of the names, so another spelling of the path or a
    // link to the file is recognised too. A file that does not exist yet matches nothing.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string seconds_text(double s) {
    if (!std::isfinite(s) || s < 0) return "?";
    // Rounding comes before the choice of format: 3599.6 becomes 3600 and prints as 1:00:00, not
    // 59:60. 75 gives 1:15 and 3725 gives 1:02:05.
    const long long t = static_cast<long long>(std::llround(s));
    char b[32];
    if (t >= 3600)
        std::snprintf(b, sizeof b, "%lld:%02lld:%02lld", t / 3600, t / 60 % 60, t % 60);
    else
        std::snprintf(b, sizeof b, "%lld:%02lld", t / 60, t % 60);
    return b;
}

}  // namespace

bool check_base_text(const std::string& name, const std::string& text, std::string& error) {
    const GeneralText g(text);
    const std::string r1 = g.columns(1, 1, 4);
    int32_t itable = 0;
    if (g.records() < 1 || !parse_int_field(r1, itable)) {
        error = "read error in file '" + name + "', record 1, columns 1-4: found '" + r1 +
                "': not an integer";
        return false;
    }
    // This is tested before the number of records, so an input that reads its table back is told
    // about the option and not about records it lacks.
    if (itable != 0) {
        error = "the general input '" + name + "' reads its cruise table back (first run option " +
                std::to_string(itable) +
                " in columns 1-4 of record 1); a sweep computes the cruise table: its base must have option 0 and "
                "records 2 and 3 (costs and cruise weights)";
        return false;
    }
    if (g.records() < 5) {
        error = "the general input '" + name + "' has " + std::to_string(g.records()) +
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
    if (given_text != nullptr) {
        // For a mission the text was made from the mission file, and o.general then only names the
        // base in messages.
        text = *given_text;
    } else if (!read_whole(o.general, text)) {
        error = "cannot read the general input file '" + o.general + "'";
        return false;
    }
    if (!check_base_text(o.general, text, error)) return false;
    for (const auto& [path, role] : {std::pair{o.wind, "wind data file"}, std::pair{o.engine, "engine data file"}}) {
        std::string unused;
        // The content is thrown away: reading it here reports an unreadable file once, before the
        // output is touched, instead of in the row of every case.
        if (!read_whole(path, unused)) {
            error = "cannot read the " + std::string(role) + " '" + path + "'";
            return false;
        }
    }
    return true;
}

bool make_cases(const SweepOptions& o, CaseList& list, std::string& error) {
    bool any_grid = false;
    for (const std::string& g : o.grids) any_grid = any_grid || !g.empty();
    if (!o.cases.empty()) {
        // A cases file and grids exclude each other; with a cases file, no grid gets past this
        // point.
        if (any_grid) {
            error = "--cases gives the list of cases: it does not go with --range, --takeoff-weight, --time-cost, "
                    "--cost-index, --fuel-cost, --temp-dev or --heading";
            return false;
        }
        std::string text;
        if (!read_whole(o.cases, text)) {
            error = "cannot read the cases file '" + o.cases + "'";
            return false;
        }
        return CaseList::from_csv(text, o.cases, list, error);
    }
    // Either of the two sets the time cost, so grids for both would give one case two values for
    // it.
    if (!o.grids[static_cast<size_t>(Input::time_cost)].empty() &&
        !o.grids[static_cast<size_t>(Input::cost_index)].empty()) {
        error = "--time-cost and --cost-index both give the time cost; give one of them";
        return false;
    }
    std::array<std::vector<Decimal>, kInputs> grids;
    for (Input in : kAllInputs) {
        const std::string& g = o.grids[static_cast<size_t>(in)];
        if (g.empty()) continue;
        std::string why;
        // The limit is passed to the parser, so it applies to each single grid here; from_grids is
        // given it again for the list as a whole.
        if (!parse_grid(g, grids[static_cast<size_t>(in)], why, static_cast<size_t>(kMaxCases))) {
            error = "--" + std::string(option_name(in)) + ": " + why;
            return false;
        }
    }
    return CaseList::from_grids(grids, kMaxCases, list, error);
}

}  // namespace

std::string csv_header() {
    std::string h = "case";
    for (Input in : kAllInputs) h += std::string(",") + column_name(in);
    for (const char* c : kValueColumns) h += std::string(",") + c;
    return h;
}

int64_t run_cases(const SweepInputs& in, const CaseList& list, const std::vector<int64_t>& numbers, int threads,
                  const std::string& keep_reports, const std::function<void(int64_t, SweepRow&&)>& emit,
                  const std::function<void(int64_t)>& idle) {
    const GeneralText base(in.general_text);
    // Without kept reports every case's report, log and table keep only
    // their count of lines, and so do the seeds.
    SeedCache seeds(in.general, in.wind, in.engine, in.wind_text, in.engine_text, !keep_reports.empty());
    // All takers are counted before the first case starts. Otherwise an early case could take a
    // seed, bring the count to zero and have the entry dropped, and the next case of the group
    // would compute it again.
    for (int64_t n : numbers) {
        const Case c = with_time_cost(base, list.at(n), in.base_cost_index);
        if (c.error.empty()) seeds.expect(GeneralText(case_general(base, c)).head(3));
    }
    const Context cx{in, keep_reports, base, seeds};
    run_in_order<SweepRow>(
        static_cast<int64_t>(numbers.size()), threads,
        [&](int64_t i) {
            const int64_t n = numbers[static_cast<size_t>(i)];
            // The case is built by the same call as in the counting loop above. A difference
            // between the two could change records 1 to 3, and the key asked for would no longer
            // be the one expected.
            SweepRow row = run_case(cx, with_time_cost(base, list.at(n), in.base_cost_index));
            // The row carries the case's number in the full list, while emit is given its position
            // in numbers; in a shard the two differ.
            row.number = n;
            return row;
        },
        [&](int64_t i, SweepRow&& row) { emit(i, std::move(row)); }, [&](int64_t done) { idle(done); });
    return seeds.computed();
}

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
    std::string mission_text;
    if (!o.mission.empty()) {
        if (!o.general.empty() || !o.wind.empty() || !o.engine.empty())
            return fail(exit_read_error, "--mission names the base and its wind and engine data files: it does not go "
                                         "with --general, --wind or --engine");
        try {
            const mission::Mission m = mission::read_mission(o.mission);
            mission_text = mission::to_general_input(m);
            mission::check_files(m);
            // check_base_text would refuse this base as well, but by record and column; here the
            // message can name the key and, when it is known, the line of the mission file.
            if (m.reads_table_back()) {
                const int32_t line = m.line_of(*mission::find_key("read_cruise_table"));
                return fail(exit_read_error, o.mission + (line > 0 ? ", line " + std::to_string(line) : "") +
                                                 ", key options.read_cruise_table: the mission reads its cruise "
                                                 "table back; a sweep computes the cruise table: its base must "
                                                 "have read_cruise_table = 0");
            }
            const mission::MissionFiles files = mission::files_of(m);
            // From here on the mission file stands in for the general input, so messages name it
            // and the comparison with the output path covers it.
            o.general = o.mission;
            o.wind = files.wind;
            o.engine = files.engine;
            base_cost_index = m.cost_index();
            o.bracketed = o.bracketed || m.bracketed();
        } catch (const mission::MissionError& e) {
            return fail(exit_read_error, e.what());
        }
    } else if (o.general.empty() || o.wind.empty() || o.engine.empty()) {
        return fail(exit_read_error, "a sweep needs a base: --mission MISSION.toml, or --general, --wind and --engine");
    }
    std::string base_text, error;
    if (!check_base(o, o.mission.empty() ? nullptr : &mission_text, base_text, error))
        return fail(exit_read_error, error);
    CaseList list;
    if (!make_cases(o, list, error)) return fail(exit_read_error, error);
    Shard shard;
    if (!o.shard.empty() && !parse_shard(o.shard, shard, error)) return fail(exit_read_error, error);
    if (o.threads < 0) return fail(exit_read_error, "-j: the number of threads must be positive");
    const int threads = o.threads == 0 ? default_threads() : o.threads;

    // This has to come before the output is opened, since opening it with trunc empties the file.
    // An unset path, such as the cases file of a grid sweep, is passed over.
    for (const std::string* in : {&o.general, &o.wind, &o.engine, &o.cases})
        if (!in->empty() && same_file(o.out, *in))
            return fail(exit_file_clash, "the output '" + o.out + "' is the input file '" + *in +
                                             "', which the sweep would replace");
    std::ofstream out(o.out, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out) return fail(exit_no_output, "cannot create the output '" + o.out + "'");
    out << csv_header() << '\n';
    // Flushing the header brings out a write error now, before any case has been flown.
    out.flush();
    if (!out) return fail(exit_no_output, "cannot write the output '" + o.out + "'");
    if (!o.keep_reports.empty()) {
        std::error_code ec;
        fs::create_directories(o.keep_reports, ec);
        if (!fs::is_directory(o.keep_reports, ec))
            return fail(exit_no_output, "cannot create the reports folder '" + o.keep_reports + "'");
    }

    std::vector<int64_t> numbers;
    // Case numbers start at 1 and run over the whole list, so a shard's rows keep the numbers they
    // have in the full sweep.
    for (int64_t n = 1; n <= list.size(); ++n)
        if (shard.has(n)) numbers.push_back(n);
    SweepInputs inputs;
    inputs.general = o.general;
    inputs.wind = o.wind;
    inputs.engine = o.engine;
    inputs.general_text = base_text;
    inputs.base_cost_index = base_cost_index;
    inputs.bracketed = o.bracketed;

    const int64_t total = static_cast<int64_t>(numbers.size());
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto last_progress = start;
    const auto progress = [&](int64_t done, bool force) {
        if (!o.progress) return;
        const auto now = std::chrono::steady_clock::now();
        // At most one update per 200 ms, unless forced, however fast the rows arrive.
        if (!force && now - last_progress < std::chrono::milliseconds(200)) return;
        last_progress = now;
        const double t = elapsed();
        const double rate = t > 0 ? static_cast<double>(done) / t : 0.0;
        err << "\rquorvel sweep: " << done << "/" << total << " cases, ";
        if (done > 0) {
            char b[32];
            std::snprintf(b, sizeof b, "%.1f", rate);
            // With 30 of 120 cases done in 15 s the rate is 2.0 cases/s and 90 / 2 = 45 s are
            // left, shown as 0:45. A rate of 0 makes the quotient infinite or not a number, which
            // seconds_text shows as "?".
            err << b << " cases/s, " << seconds_text(static_cast<double>(total - done) / rate) << " left";
        } else {
            err << "starting";
        }
        // The line is rewritten in place after the carriage return; this sequence erases what a
        // longer earlier text would leave behind.
        err << "\033[K";
        err.flush();
    };

    progress(0, true);
    int64_t with_result = 0;
    int64_t tables = 0;
    std::map<std::string, int64_t> without;
    bool write_failed = false;
    try {
        // Both callbacks run on this thread, so the stream, the counters and the progress text
        // need no lock.
        tables = run_cases(
            inputs, list, numbers, threads, o.keep_reports,
            [&](int64_t i, SweepRow&& row) {
                out << row.line << '\n';
                if (row.has_result)
                    ++with_result;
                else
                    ++without[row.status];
                // Flushed every 64 rows and after the last one: with 100 cases, after rows 64 and
                // 100. Rows in between may sit in the buffer for a while.
                if ((i + 1) % 64 == 0 || i + 1 == total) out.flush();
                if (!out) {
                    write_failed = true;
                    // Throwing is the way to stop the sweep early: run_in_order hands out no more
                    // jobs, waits for the running ones and throws this on. The flag tells it apart
                    // from a fault in a case.
                    throw std::runtime_error("write");
                }
                progress(i + 1, false);
            },
            [&](int64_t done) { progress(done, false); });
    } catch (const std::exception&) {
        // The workers have been joined by now. A failed write goes on to the common test after the
        // close; any other exception ends the sweep here, and the rows already written stay in the
        // file.
        if (!write_failed) {
            if (o.progress) err << "\r\033[K";
            return fail(exit_fault, "internal fault while running the cases");
        }
    }
    out.flush();
    out.close();
    if (o.progress) err << "\r\033[K";
    // Tested after the close, because the last buffered rows may fail to reach the file only then.
    if (write_failed || out.fail()) return fail(exit_no_output, "cannot write the output '" + o.out + "'");

    const double t = elapsed();
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.1f s, %.1f cases/s", t, t > 0 ? static_cast<double>(total) / t : 0.0);
    err << "quorvel sweep: " << total << " cases";
    if (!o.shard.empty()) err << " (shard " << shard.k << "/" << shard.n << " of " << list.size() << ")";
    // The pool starts no more threads than there are cases, so 16 threads for 3 cases are reported
    // as 3. An empty shard is reported as 1.
    err << " in " << rate << " on " << std::min<int64_t>(threads, std::max<int64_t>(total, 1)) << " threads, "
        << tables << " cruise tables computed: " << with_result << " with a result";
    if (!without.empty()) {
        int64_t n = 0;
        std::string kinds;
        // The map is ordered by status name, so the kinds come out in the same order whichever
        // case failed first.
        for (const auto& [status, count] : without) {
            n += count;
            kinds += (kinds.empty() ? "" : ", ") + status + " " + std::to_string(count);
        }
        err << ", " << n << " without (" << kinds << ")";
    }
    err << "; rows in " << o.out << '\n';
    err.flush();
    // One case without a result is enough for exit_no_result, although the file is complete; an
    // empty shard counts as orderly.
    return without.empty() ? exit_orderly : exit_no_result;
}

}  // namespace quorvel::sweep
