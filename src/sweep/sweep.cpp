#include "sweep/sweep.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "driver/cruise_seed.h"
#include "driver/run.h"
#include "io/channel.h"
#include "io/file.h"
#include "io/output_file.h"
#include "io/reader.h"
#include "io/stop.h"
#include "mission/mission.h"
#include "results/number.h"
#include "results/outputs.h"
#include "state/result.h"
#include "state/state.h"
#include "sweep/memo_pool.h"
#include "sweep/pool.h"
#include "sweep/schedule.h"
#include "sweep/rows.h"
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

// A CSV cell: control characters and bytes that are not UTF-8 escaped as
// in messages (\xNN), quoted when it holds a comma or a quote.
std::string cell(std::string_view raw) {
    const std::string s = printable(raw);
    if (s.find_first_of(",\"") == std::string::npos) return s;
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
        if (!parse_decimal(*t, d)) return trimmed(*t);
        std::string text = decimal_text(d);
        if (text.back() == '.') text.pop_back();
        return text;
    }
    float time = 0, fuel = 0;
    if (!parse_real_field(field_of_case(base, c, Input::time_cost), 2, time) ||
        !parse_real_field(field_of_case(base, c, Input::fuel_cost), 2, fuel) || fuel == 0.0f)
        return {};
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
    l = std::to_string(c.number);
    for (Input in : kAllInputs)
        add(cell(in == Input::cost_index ? cost_index_of_case(base, c) : input_value(field_of_case(base, c, in))));
    add(cell(status));
    add(cell(message));
    if (r == nullptr) {
        for (size_t k = 2; k < std::size(kValueColumns); ++k) l += ",";
        return row;
    }
    const TrajectoryResult& t = r->trajectory;
    for (float x : {t.total.distance, t.total.fuel, t.total.time, t.total.cost}) add(num(x));
    for (const SegmentResult* s : {&t.climb, &t.cruise, &t.descent})
        for (float x : {s->fuel, s->time, s->distance}) add(num(x));
    for (float x : {t.cruise_start.altitude, t.cruise_start.mach, t.cruise_end.altitude, t.cruise_end.mach,
                    t.landing_weight, t.pc})
        add(num(x));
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
    std::string m = text.substr(0, text.find('\n'));
    const std::string prefix = "quorvel: ";
    if (m.rfind(prefix, 0) == 0) m.erase(0, prefix.size());
    return m;
}

// How a sweep's cases run (plan_cases): each case's cruise table, whether
// its flight and its table share their evaluations, and the chunks of cases
// the threads take.
struct Plan {
    std::vector<int32_t> table_of;
    int32_t tables = 0;
    std::vector<bool> shared_flight;  // by case: its flight is worth a memo
    std::vector<bool> shares_trims;   // by case: its table is one of several that differ only in the time cost
    bool tables_to_share = false;     // twice as many tables as threads or more: a thread computes several
    std::vector<std::vector<int64_t>> chunks;
};

struct Context {
    const SweepInputs& in;
    const std::string& keep_reports;
    const GeneralText& base;
    SeedCache& seeds;
    MemoPool& memos;
    const Plan& plan;
};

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

    auto st = std::make_unique<State>();
    RunRequest req;
    req.memo = shared_flight ? memo : nullptr;
    req.trim_memo = memo;
    req.given = true;
    req.general = cx.in.general;
    req.wind = cx.in.wind;
    req.engine = cx.in.engine;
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
    if (message.empty()) message = message_of(errors.str());
    if (message.empty()) message = message_of(console.str());
    // A flight flown to its end keeps its numbers; it is a result only when
    // the run ended well (it meets the trip range).
    const bool flown = is_flight_status(s) && r.has_trajectory && (status == exit_orderly || status == exit_no_result);
    const bool result = flown && status == exit_orderly;
    return make_row(cx.base, c, status_name(s), message, flown ? &r : nullptr, result);
}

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
        if (traits::eq_int_type(c, traits::eof())) break;
        text.push_back(traits::to_char_type(c));
        if (c == '\n') {
            ++line;
            line_length = 0;
        } else if (++line_length > kMaxRecordLength + 1) {
            error = "read error in file '" + shown(path) + "', record " + std::to_string(line) + ": record longer than " +
                    std::to_string(kMaxRecordLength) + " characters";
            return false;
        }
    }
    if (in.error() != 0) {
        error = "read error in file '" + shown(path) + "': cannot read the file: " + system_reason(in.error());
        return false;
    }
    return true;
}

std::string seconds_text(double s) {
    if (!std::isfinite(s) || s < 0) return "?";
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
        text = *given_text;
    } else if (!read_records(o.general, "general input file", 5, text, error)) {
        return false;
    }
    if (!check_base_text(o.general, text, error)) return false;
    for (const auto& [path, role] : {std::pair{o.wind, "wind data file"}, std::pair{o.engine, "engine data file"}}) {
        // Read by each case's run (bounded as a run reads); here only opened.
        const int fd = path.empty() ? -1 : open_input(path, Access::read);
        if (fd < 0) {
            error = cannot_open(role, path, path.empty() ? ENOENT : errno);
            return false;
        }
        ::close(fd);
    }
    return true;
}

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
        if (in.error() != 0) {
            error = "cannot read the cases file '" + shown(o.cases) + "': " + system_reason(in.error());
            return false;
        }
        return ok;
    }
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

namespace {

// Blocks SIGINT, SIGTERM and SIGHUP for the sweep's threads (those it starts
// inherit the mask), so that one of them stays pending until the calling
// thread takes it with poll() and ends the sweep in order; the mask is put
// back at the end, or by let_go() once the rows are safe (a second signal
// then has its usual effect).
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&set_);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set_, s);
        blocked_ = ::pthread_sigmask(SIG_BLOCK, &set_, &old_) == 0;
    }
    ~StopSignals() { let_go(); }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    // The signal that came, or 0.
    int poll() {
        if (!blocked_) return 0;
        const timespec now{0, 0};
        const int s = ::sigtimedwait(&set_, nullptr, &now);
        return s > 0 ? s : 0;
    }
    void let_go() {
        if (blocked_) ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
        blocked_ = false;
    }

private:
    sigset_t set_{}, old_{};
    bool blocked_ = false;
};

const char* signal_name(int s) {
    switch (s) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

// The cruise table of each case, numbered from 0 in the order of the tables'
// first cases: cases whose records 1 to 3 agree share one; a case whose own
// value cannot be written runs none and is a group of its own. The cases are
// sorted by a hash of those records and each run of equal hashes is split by
// the records' text itself, so that the grouping takes some bytes a case
// however many tables there are. Returns the number of groups.
//
//
// By flight, the groups are those of the cases that agree in every input but
// the trip range (their whole general input but that field): they fly the
// same climbs and descents at the cost percentages they share. By table but
// time cost, those whose records 1 to 3 agree but for the time cost: their
// cruise tables share most of their trims.
enum class Grouping { table, flight, table_but_time_cost };

int32_t group_cases(const GeneralText& base, int64_t cases, const std::function<Case(size_t)>& case_at,
                    std::vector<int32_t>& group_of, Grouping by = Grouping::table) {
    const size_t n = static_cast<size_t>(cases);
    const auto key_of = [&](size_t i, bool& runs) {
        Case c = case_at(i);
        runs = c.error.empty();
        if (!runs) return std::string();
        if (by == Grouping::flight) {
            c.text[static_cast<size_t>(Input::range)].reset();
            return case_general(base, c);
        }
        if (by == Grouping::table_but_time_cost) {
            c.text[static_cast<size_t>(Input::time_cost)].reset();
            c.text[static_cast<size_t>(Input::cost_index)].reset();
        }
        return GeneralText(case_general(base, c)).head(3);
    };
    std::vector<std::pair<uint64_t, uint32_t>> by_hash(n);
    std::vector<uint32_t> first(n);  // each case's group, as its first case
    for (size_t i = 0; i < n; ++i) {
        bool runs = false;
        const std::string key = key_of(i, runs);
        by_hash[i] = {runs ? std::hash<std::string>{}(key) : 0, static_cast<uint32_t>(i)};
        first[i] = static_cast<uint32_t>(i);
    }
    std::sort(by_hash.begin(), by_hash.end());
    for (size_t a = 0; a < n;) {
        size_t b = a + 1;
        while (b < n && by_hash[b].first == by_hash[a].first) ++b;
        if (b - a > 1) {
            std::map<std::string, uint32_t> seen;  // one entry unless hashes collide
            for (size_t k = a; k < b; ++k) {
                const uint32_t i = by_hash[k].second;
                bool runs = false;
                const std::string key = key_of(i, runs);
                if (runs) first[i] = seen.emplace(key, i).first->second;
            }
        }
        a = b;
    }
    std::vector<std::pair<uint64_t, uint32_t>>().swap(by_hash);
    group_of.assign(n, 0);
    int32_t groups = 0;
    for (size_t i = 0; i < n; ++i) group_of[i] = first[i] == i ? groups++ : group_of[first[i]];
    return groups;
}

// The fewest cases of a flight whose engine and atmosphere evaluations are
// worth keeping for one another: the first case of a flight on a thread
// pays for keeping them, and the cases after it gain.
constexpr int64_t kFlightToShare = 4;

// By case: whether its cruise table is one of several that differ only in
// the time cost.
std::vector<bool> tables_sharing_trims(const GeneralText& base, int64_t cases,
                                       const std::function<Case(size_t)>& case_at,
                                       const std::vector<int32_t>& table_of) {
    std::vector<int32_t> group_of;
    const int32_t groups = group_cases(base, cases, case_at, group_of, Grouping::table_but_time_cost);
    std::vector<int32_t> first_table(static_cast<size_t>(groups), -1);
    std::vector<bool> several(static_cast<size_t>(groups), false);
    for (size_t i = 0; i < group_of.size(); ++i) {
        int32_t& t = first_table[static_cast<size_t>(group_of[i])];
        if (t < 0) t = table_of[i];
        else if (t != table_of[i]) several[static_cast<size_t>(group_of[i])] = true;
    }
    std::vector<bool> shares(group_of.size());
    for (size_t i = 0; i < group_of.size(); ++i) shares[i] = several[static_cast<size_t>(group_of[i])];
    return shares;
}

// The order in which the cases start, in chunks (sweep/schedule.h): the
// cases of one cruise table are kept close together, so that a table is let
// go soon after its first case has computed it. The tables are numbered in
// order of their first case and taken `threads` at a time; within such a
// batch (and at most kReorderSpan cases at a time, so that the rows waiting
// to be written in case order stay few) each flight's cases, in case order,
// are cut into chunks of at most `chunk` cases, and the chunks start the
// first of every flight first, then the second of every flight, and so on:
// the batch's tables compute side by side on the threads, and each thread
// goes on with the cases of its flight.
constexpr int64_t kReorderSpan = 4096;

std::vector<std::vector<int64_t>> run_chunks(const std::vector<int32_t>& table_of, int32_t tables,
                                             const std::vector<int32_t>& flight_of, int32_t threads) {
    const int64_t n = static_cast<int64_t>(table_of.size());
    const int32_t window = std::max(threads, 1);
    const int32_t batches = tables / window + 1;
    std::vector<int64_t> count(static_cast<size_t>(batches) + 1, 0);
    for (int32_t t : table_of) ++count[static_cast<size_t>(t / window) + 1];
    for (size_t b = 1; b < count.size(); ++b) count[b] += count[b - 1];
    std::vector<int64_t> order(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        order[static_cast<size_t>(count[static_cast<size_t>(table_of[static_cast<size_t>(i)] / window)]++)] = i;

    // Enough chunks for every thread twice over, of at most 64 cases.
    const int64_t chunk = std::clamp<int64_t>((n + 2 * window - 1) / (2 * window), 1, 64);
    std::vector<std::vector<int64_t>> chunks;
    std::vector<std::vector<int64_t>> flights;  // the cases of each flight of the span, in order
    std::map<int32_t, size_t> flight_at;
    for (int64_t a = 0; a < n;) {
        const int32_t batch = table_of[static_cast<size_t>(order[static_cast<size_t>(a)])] / window;
        int64_t b = a;
        while (b < n && b - a < kReorderSpan &&
               table_of[static_cast<size_t>(order[static_cast<size_t>(b)])] / window == batch)
            ++b;
        flights.clear();
        flight_at.clear();
        for (int64_t k = a; k < b; ++k) {
            const int64_t i = order[static_cast<size_t>(k)];
            const auto [it, added] = flight_at.emplace(flight_of[static_cast<size_t>(i)], flights.size());
            if (added) flights.emplace_back();
            flights[it->second].push_back(i);
        }
        for (size_t start = 0;; start += static_cast<size_t>(chunk)) {
            bool any = false;
            for (const std::vector<int64_t>& f : flights) {
                if (start >= f.size()) continue;
                any = true;
                const size_t end = std::min(f.size(), start + static_cast<size_t>(chunk));
                chunks.emplace_back(f.begin() + static_cast<std::ptrdiff_t>(start),
                                    f.begin() + static_cast<std::ptrdiff_t>(end));
            }
            if (!any) break;
        }
        a = b;
    }
    return chunks;
}

// The plan of `cases` cases on `threads` threads; each case that runs is
// expected by the seed of its table.
Plan plan_cases(const GeneralText& base, int64_t cases, const std::function<Case(size_t)>& case_at, int threads,
                SeedCache& seeds) {
    Plan p;
    const int32_t window = std::max(threads, 1);
    p.tables = group_cases(base, cases, case_at, p.table_of);
    for (size_t i = 0; i < static_cast<size_t>(cases); ++i)
        if (case_at(i).error.empty()) seeds.expect(p.table_of[i]);
    std::vector<int32_t> flight_of;
    const int32_t flight_count = group_cases(base, cases, case_at, flight_of, Grouping::flight);
    std::vector<int64_t> flights(static_cast<size_t>(flight_count), 0);  // cases of each flight
    for (int32_t f : flight_of) ++flights[static_cast<size_t>(f)];
    p.shared_flight.resize(flight_of.size());
    for (size_t i = 0; i < flight_of.size(); ++i)
        p.shared_flight[i] = flights[static_cast<size_t>(flight_of[i])] >= kFlightToShare;
    p.shares_trims = tables_sharing_trims(base, cases, case_at, p.table_of);
    p.tables_to_share = p.tables >= 2 * window;
    p.chunks = run_chunks(p.table_of, p.tables, flight_of, window);
    return p;
}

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

}  // namespace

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
    const Context cx{in, keep_reports, base, seeds, memos, plan};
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
            return true;
        },
        [&] {
            idle(rows.next());
            return true;
        });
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
            if (m.reads_table_back()) {
                const int32_t line = m.line_of(*mission::find_key("read_cruise_table"));
                return fail(exit_read_error, o.mission + (line > 0 ? ", line " + std::to_string(line) : "") +
                                                 ", key options.read_cruise_table: the mission reads its cruise "
                                                 "table back; a sweep computes the cruise table: its base must "
                                                 "have read_cruise_table = 0");
            }
            const mission::MissionFiles files = mission::files_of(m);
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
    if (o.threads < 0) return fail(exit_read_error, "-j: the number of threads must be positive");
    int threads = o.threads == 0 ? default_threads() : o.threads;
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
    for (const std::string* in : {&o.general, &o.wind, &o.engine, &o.cases})
        if (!in->empty() && same_file(o.out, *in))
            return fail(exit_file_clash, "the output '" + out_name + "' is the input file '" + shown(*in) +
                                             "', which the sweep would replace");

    // From here a signal ends the sweep in order.
    StopSignals signals;
    // Both outputs are checked before either is made: a failing reports
    // folder leaves an earlier output as it was.
    OutputFile out_file;
    if (!out_file.open(o.out, Place::replace)) return fail(exit_no_output, out_file.error());
    if (!o.keep_reports.empty()) {
        std::error_code ec;
        fs::create_directories(o.keep_reports, ec);
        if (!fs::is_directory(o.keep_reports, ec))
            return fail(exit_no_output, "cannot create the reports folder '" + shown(o.keep_reports) + "'" +
                                            (ec ? ": " + ec.message() : std::string()));
        if (::access(o.keep_reports.c_str(), W_OK | X_OK) != 0)
            return fail(exit_no_output,
                        "cannot write in the reports folder '" + shown(o.keep_reports) + "': " + system_reason(errno));
    }
    const std::string partial = o.out + ".partial";

    std::vector<int64_t> numbers;
    for (int64_t n = 1; n <= list.size(); ++n)
        if (shard.has(n)) numbers.push_back(n);
    SweepInputs inputs;
    inputs.general = o.general;
    inputs.wind = o.wind;
    inputs.engine = o.engine;
    inputs.general_text = base_text;
    inputs.base_cost_index = base_cost_index;
    inputs.bracketed = o.bracketed;
    const GeneralText base(base_text);
    const int64_t total = static_cast<int64_t>(numbers.size());
    SeedCache seeds(inputs.general, inputs.wind, inputs.engine, inputs.wind_text, inputs.engine_text,
                    !o.keep_reports.empty());
    const auto case_at = [&](size_t i) { return with_time_cost(base, list.at(numbers[i]), base_cost_index); };
    const Plan plan = plan_cases(base, total, case_at, threads, seeds);
    CaseSchedule schedule(plan.chunks);
    // The grouping's passing strings (a million cases' records) go back to
    // the system rather than staying in the heap for the whole sweep.
    ::malloc_trim(0);
    MemoPool memos;
    const Context cx{inputs, o.keep_reports, base, seeds, memos, plan};

    RowSink sink(out_file.release(), total, fs::path(o.out).parent_path().string());
    if (!sink.header(csv_header()))
        return fail(exit_no_output, "cannot write the file '" + out_name + "': " + sink.reason());

    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto last_progress = start;
    const auto progress = [&](int64_t done, bool force) {
        if (!o.progress) return;
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - last_progress < std::chrono::milliseconds(200)) return;
        last_progress = now;
        const double t = elapsed();
        const double rate = t > 0 ? static_cast<double>(done) / t : 0.0;
        err << "\rquorvel sweep: " << done << "/" << total << " cases, ";
        if (done > 0) {
            char b[32];
            std::snprintf(b, sizeof b, "%.1f", rate);
            err << b << " cases/s, " << seconds_text(static_cast<double>(total - done) / rate) << " left";
        } else {
            err << "starting";
        }
        err << "\033[K";
        err.flush();
    };
    const auto clear_progress = [&] {
        if (o.progress) err << "\r\033[K";
    };

    // The rows so far, put where a reader cannot take them for the whole sweep.
    std::string kept_in;
    const auto keep_rows = [&] {
        sink.close();
        if (!out_file.replacing()) {
            kept_in = out_name;
            out_file.commit();
        } else if (out_file.commit_as(partial)) {
            kept_in = shown(partial);
        }
    };

    progress(0, true);
    int64_t with_result = 0;
    std::map<std::string, int64_t> without;
    int stopped_by = 0;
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
        run_scheduled(
            total, threads, schedule, [&](size_t i) { return run_case(cx, case_at(i), i); },
            [&](int64_t i, SweepRow&& row) {
                if (row.has_result)
                    ++with_result;
                else
                    ++without[row.status];
                if (!sink.put(i, std::move(row.line))) return false;
                progress(sink.written(), false);
                return watch();
            },
            [&] {
                progress(sink.written(), false);
                return watch();
            });
    } catch (const ThreadStartError& e) {
        fault = e.what();
    } catch (const std::exception& e) {
        fault = std::string("internal fault while running the cases: ") + e.what();
    }
    clear_progress();
    const int64_t rows = sink.written();
    const std::string of_rows = std::to_string(rows) + " of " + std::to_string(total) + " rows written";
    if (stopped_by != 0) {
        err << "quorvel sweep: stopped by " << signal_name(stopped_by) << ": " << of_rows;
        if (!kept_in.empty()) err << "; the rows so far are in " << kept_in;
        err << '\n';
        err.flush();
        return 128 + stopped_by;
    }
    if (!fault.empty() || sink.failed()) {
        const bool write_failed = fault.empty();
        const std::string why =
            write_failed ? "cannot write the file '" + out_name + "': " + sink.reason() : fault;
        keep_rows();
        return fail(write_failed ? exit_no_output : exit_fault,
                    why + " (" + of_rows + (kept_in.empty() ? "" : "; the rows so far are in " + kept_in) + ")");
    }
    if (!sink.close())
        return fail(exit_no_output, "cannot write the file '" + out_name + "': " + sink.reason());
    if (!out_file.commit()) return fail(exit_no_output, out_file.error());

    const double t = elapsed();
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.1f s, %.1f cases/s", t, t > 0 ? static_cast<double>(total) / t : 0.0);
    err << "quorvel sweep: " << total << " cases";
    if (!o.shard.empty()) err << " (shard " << shard.k << "/" << shard.n << " of " << list.size() << ")";
    err << " in " << rate << " on " << std::min<int64_t>(threads, std::max<int64_t>(total, 1)) << " threads, "
        << seeds.computed() << " cruise tables computed: " << with_result << " with a result";
    if (!without.empty()) {
        int64_t n = 0;
        std::string kinds;
        for (const auto& [status, count] : without) {
            n += count;
            kinds += (kinds.empty() ? "" : ", ") + status + " " + std::to_string(count);
        }
        err << ", " << n << " without (" << kinds << ")";
    }
    err << "; rows in " << out_name << '\n';
    err.flush();
    // A kept report that could not be written is an output of the sweep.
    if (without.count(status_name(RunStatus::output_error))) return exit_no_output;
    return without.empty() ? exit_orderly : exit_no_result;
}

}  // namespace quorvel::sweep
