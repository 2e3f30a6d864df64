/*
 * Turns a run's result into indented JSON text, appending to one string as it goes instead of
 * building a document tree. result_json_text opens the root object and writes its members in
 * document order, handing larger sections to the put_ helpers, which share its Writer. The Writer
 * remembers the open objects and arrays and whether a key still waits for its value, so calls must
 * follow the document: in an object a key, then exactly one value, and an end for each begin. An
 * optional part the run lacks, such as the trajectory or the read error, keeps its key and gets
 * null.
 */
#include "results/json.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/version.h"
#include "results/number.h"
#include "results/profile.h"

namespace quorvel {

namespace {

using Json = nlohmann::ordered_json;

// |a| <= 2^53: a double holds the integer exactly.
bool exact_in_double(__int128 a) { return (a < 0 ? -a : a) <= (static_cast<__int128>(1) << 53); }

// Euclid's rule on absolute values, so the result is never negative and the signs stay in the
// caller's numbers. For 4 and 10 the first pass only swaps them, then the remainders 2 and 0 give
// 2. When one argument is zero the other's absolute value comes back.
__int128 gcd128(__int128 a, __int128 b) {
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) {
        const __int128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// time / (100 fuel) for the costs as typed: the exact quotient of two
// integers, rounded once by the division when both fit a double, so that
// 1850 $/hr at 0.37 $/lb is 185000 / 3700 = 50 exactly. Without a typed form
// (or past the integers a double holds), the quotient of the values read.
std::optional<double> cost_index(const InputsResult& in) {
    // A typed fuel cost of zero must not reach the integer division; it drops through to the
    // quotient of the values read, which has its own zero test.
    if (in.has_typed_costs && in.fuel_cost_typed.digits != 0) {
        // Each typed cost counts as digits times a power of ten, so the quotient is the ratio of
        // the digits times 10^p, the 2 taken off being the factor 100. For 1850 with exponent 0
        // over 37 with exponent -2, p = 0 + 2 - 2 = 0 and the result is 1850 / 37 = 50.
        const int32_t p = in.time_cost_typed.exponent - in.fuel_cost_typed.exponent - 2;
        // The limit keeps the scaled product inside __int128: even a 64-bit digit count times
        // 10^18 stays below about 9.3e36, against a top near 1.7e38.
        if (p >= -18 && p <= 18) {
            __int128 scale = 1;
            for (int32_t i = 0; i < (p < 0 ? -p : p); ++i) scale *= 10;
            __int128 n = in.time_cost_typed.digits, d = in.fuel_cost_typed.digits;
            // The power of ten goes on whichever side keeps both numbers whole, so nothing is
            // rounded yet. For 1850 with exponent 0 over 4 with exponent -1, p = -1 and the
            // denominator becomes 40; reduced by 10 this is 185 / 4 = 46.25.
            if (p > 0) n *= scale; else d *= scale;
            // Reducing comes before the size test because it can bring large numbers back under
            // 2^53: 20000000000000000 over 4 is too large as it stands, but becomes
            // 5000000000000000 over 1, which fits. The denominator is not zero here, so g is at
            // least 1.
            const __int128 g = gcd128(n, d);
            if (g > 1) {
                n /= g;
                d /= g;
            }
            if (exact_in_double(n) && exact_in_double(d)) return static_cast<double>(n) / static_cast<double>(d);
        }
    }
    const double fuel_cents = 100.0 * static_cast<double>(in.fuel_cost);
    // No index exists for free fuel. The empty result makes put_inputs write null, where a
    // division would give infinity or NaN.
    if (fuel_cents == 0.0) return std::nullopt;
    return static_cast<double>(in.time_cost) / fuel_cents;
}

// The text of quorvel.json written as it is made, member by member: two
// spaces an indent, "key": value, members and elements one a line, an empty
// object or array as {} or []. Strings go through the library's escaping,
// with any invalid UTF-8 replaced, so that writing never fails on a file
// name or a text read from an input.
class Writer {
public:
    // Only a reference to the string is kept, so the string must outlive the Writer. Text is
    // appended to whatever the string already holds.
    explicit Writer(std::string& out) : out_(out) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    // The next member's key (plain identifiers only), with the separator
    // and indent before it, in one append.
    Writer& key(std::string_view k) {
        // Room for the longest one-append key: a separator of 2 + 16 characters, the opening
        // quote, 48 of key and the 3 of the closing quote, colon and blank make 70, and the array
        // holds 72.
        char text[kMaxKey + 2 * kMaxDepth + 8];
        size_t n = 0;
        if (!keyed_ && !levels_.empty() && k.size() <= kMaxKey && levels_.size() <= kMaxDepth) {
            Level& l = levels_.back();
            n = separator(text, l.empty, levels_.size());
            l.empty = false;
        } else {
            // The long way lets next() put the separator straight into the output, so n is still 0
            // and the text array starts with the quote.
            next();
        }
        text[n++] = '"';
        if (k.size() <= kMaxKey) {
            std::memcpy(text + n, k.data(), k.size());
            n += k.size();
            std::memcpy(text + n, "\": ", 3);
            out_.append(text, n + 3);
        } else {
            out_.append(text, n);
            out_ += k;
            out_ += "\": ";
        }
        // Tells the next value that its separator is already written. Without it the value would
        // start on a new line after a comma.
        keyed_ = true;
        return *this;
    }

    // A single-precision value as the shortest decimal that reads back as
    // that float; a value computed in double (real) as that double.
    void number(float x) {
        next();
        // JSON has no form for infinity or NaN, so these become null. next() has already run by
        // then, which keeps the separator and the key state right in both cases.
        if (std::isfinite(x)) append_result_number(out_, x); else out_ += "null";
    }
    void real(double x) {
        next();
        if (std::isfinite(x)) append_result_number(out_, x); else out_ += "null";
    }
    // An already written number (result_number's text) of a finite value,
    // null otherwise.
    void number_text(float x, std::string_view text) {
        next();
        // The float only decides between text and null; it is not formatted here, so the caller
        // must pass the text that belongs to the same value.
        if (std::isfinite(x)) out_ += text; else out_ += "null";
    }
    void integer(int64_t v) {
        next();
        out_ += std::to_string(v);
    }
    void boolean(bool v) {
        next();
        out_ += v ? "true" : "false";
    }
    void null() {
        next();
        out_ += "null";
    }
    // A text of printable ASCII without a quote or backslash is written as
    // it is, between quotes, as the library writes it; any other through the
    // library's escaping.
    void string(std::string_view v) {
        next();
        bool plain = true;
        for (const char ch : v)
            if (const auto c = static_cast<unsigned char>(ch); c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
                plain = false;
                break;
            }
        if (plain) {
            out_ += '"';
            out_ += v;
            out_ += '"';
        } else {
            // The arguments ask for compact output with non-ASCII characters left as UTF-8. The
            // replace handler puts U+FFFD for invalid bytes, where the library's default handler
            // would throw. The dumped text already includes its quotes.
            out_ += Json(std::string(v)).dump(-1, ' ', false, Json::error_handler_t::replace);
        }
    }

    // key: number, or null when the value is not there.
    void number_or_null(std::string_view k, bool there, float x) {
        key(k);
        if (there) number(x); else null();
    }

private:
    struct Level {
        char close;
        // True until the first member or element is written. It decides whether a comma comes
        // before the next one, and whether the closing bracket goes on a line of its own or
        // directly behind the opening one.
        bool empty;
    };

    // Keys and depths the one-append key takes (every key of the file is
    // shorter, and the file nests 5 deep at most); others take the long way.
    static constexpr size_t kMaxKey = 48;
    // The separator's blanks and the stack arrays are sized from this depth. Raising it also needs
    // more blanks in kLead, which the static_assert enforces.
    static constexpr size_t kMaxDepth = 8;

    // ",\n" (or "\n" before the first value) and two blanks a level, at p
    // (room for 2 + 2 depth); the length returned.
    static size_t separator(char* p, bool first, size_t depth) {
        // A comma, a newline and 16 blanks, enough for 8 levels. At depth 2 the first member
        // copies 1 + 4 = 5 characters starting at the newline, and a later one 2 + 4 = 6 starting
        // at the comma. No terminating zero is copied, so callers use the returned length.
        static constexpr char kLead[] = ",\n                ";
        static_assert(sizeof kLead - 3 >= 2 * kMaxDepth);
        const char* from = first ? kLead + 1 : kLead;
        const size_t n = (first ? 1 : 2) + 2 * depth;
        std::memcpy(p, from, n);
        return n;
    }

    // Before a value: after a key nothing; in an object or array, the
    // separator and the indent of a new line.
    void next() {
        if (keyed_) {
            keyed_ = false;
            return;
        }
        // The root value has nothing around it, so it gets neither separator nor indent.
        if (levels_.empty()) return;
        Level& l = levels_.back();
        if (levels_.size() <= kMaxDepth) {
            char text[2 * kMaxDepth + 2];
            out_.append(text, separator(text, l.empty, levels_.size()));
        } else {
            out_ += l.empty ? "\n" : ",\n";
            out_.append(2 * levels_.size(), ' ');
        }
        l.empty = false;
    }
    void open(char c) {
        // This must come before the push: the separator and indent of the new object or array
        // belong to the level around it, and that level is the one to be marked as no longer
        // empty.
        next();
        out_ += c;
        levels_.push_back({c == '{' ? '}' : ']', true});
    }
    void close(char c) {
        // At least one level must be open. The flag is read before the pop, and the indent is
        // taken after it, so the closing bracket lines up with the line that opened it.
        const bool empty = levels_.back().empty;
        levels_.pop_back();
        if (!empty) {
            out_ += '\n';
            out_.append(2 * levels_.size(), ' ');
        }
        out_ += c;
    }

    std::string& out_;
    std::vector<Level> levels_;
    // True only between a key and its value; next() clears it and then writes no separator.
    bool keyed_ = false;
};

void put_segment(Writer& w, std::string_view k, const SegmentResult& s) {
    w.key(k).begin_object();
    w.key("fuel_lb").number(s.fuel);
    w.key("time_s").number(s.time);
    w.key("distance_nm").number(s.distance);
    w.key("cost_usd").number(s.cost);
    w.key("cost_usd_per_nm").number(s.cost_per_nm);
    w.end_object();
}

void put_cruise_point(Writer& w, std::string_view k, const CruisePointResult& p) {
    w.key(k).begin_object();
    w.key("weight_lb").number(p.weight);
    w.key("altitude_ft").number(p.altitude);
    w.key("energy_ft").number(p.energy);
    w.key("mach").number(p.mach);
    w.key("ktas").number(p.ktas);
    w.key("kias").number(p.kias);
    w.key("ground_speed_kt").number(p.ground_speed);
    w.key("cost_usd_per_nm").number(p.cost_per_nm);
    w.end_object();
}

// Writes no key of its own, so it serves both as an array element and as the value after a key.
// Without with_rows the "rows" member is left out altogether, not written as an empty array.
void put_cruise_weight(Writer& w, const CruiseWeightResult& cw, bool with_rows) {
    w.begin_object();
    w.key("weight_lb").number(cw.weight);
    w.key("altitude_ft").number(cw.altitude);
    w.key("mach").number(cw.mach);
    w.key("ktas").number(cw.ktas);
    w.key("epr").number(cw.epr);
    w.key("cost_usd_per_nm").number(cw.cost_per_nm);
    w.key("fuel_flow_lb_per_hr").number(cw.fuel_flow);
    w.key("energy_ft").number(cw.energy);
    if (with_rows) {
        w.key("rows").begin_array();
        for (const CruiseRowResult& row : cw.rows) {
            w.begin_object();
            w.key("altitude_ft").number(row.altitude);
            w.key("energy_ft").number(row.energy);
            w.key("cost_usd_per_nm").number(row.cost_per_nm);
            w.key("fuel_flow_lb_per_hr").number(row.fuel_flow);
            w.end_object();
        }
        w.end_array();
    }
    w.end_object();
}

void put_profile_rows(Writer& w, std::string_view k, const std::vector<ProfileRowResult>& rows, bool descent) {
    w.key(k).begin_array();
    for (const ProfileRowResult& p : rows) {
        w.begin_object();
        w.key("energy_ft").number(p.energy);
        w.key("altitude_ft").number(p.altitude);
        w.key("mach").number(p.mach);
        w.key("kias").number(p.kias);
        w.key("ktas").number(p.ktas);
        w.key("edot_ft_per_s").number(p.edot);
        w.key("path_angle_deg").number(p.path_angle);
        w.key("time_s").number(p.time);
        w.key("distance_nm").number(p.distance);
        w.key("fuel_lb").number(p.fuel);
        w.key("idle").boolean(p.idle);
        w.key("epr");
        // An idle row has no engine pressure value to show, so its key is followed by null
        // whatever the field holds.
        if (p.idle) w.null(); else w.number(p.epr);
        w.key("cost_usd_per_energy_ft").number(p.cost_per_energy);
        if (descent) w.key("sum_cost_usd_per_energy_ft").number(p.sum_cost_per_energy);
        w.key("fuel_flow_lb_per_hr").number(p.fuel_flow);
        // Ground speed less true airspeed, so a tailwind is positive: 480 kt over the ground at
        // 450 kt true gives 30.
        w.key("wind_along_track_kt").number(p.ground_speed - p.ktas);
        w.end_object();
    }
    w.end_array();
}

void put_inputs(Writer& w, const InputsResult& in) {
    w.key("inputs").begin_object();
    w.key("options");
    if (in.has_options) {
        w.begin_object();
        w.key("itable").integer(in.itable);
        w.key("itrace").integer(in.itrace);
        w.key("vpi").integer(in.vpi_flag);
        w.key("wind").integer(in.wind_flag);
        w.key("fuel_model").integer(in.fuel_model);
        w.key("iprint").integer(in.iprint);
        w.key("kias250").integer(in.kias250);
        w.end_object();
    } else {
        w.null();
    }
    w.number_or_null("fuel_cost_usd_per_lb", in.has_costs, in.fuel_cost);
    w.number_or_null("time_cost_usd_per_hr", in.has_costs, in.time_cost);
    w.key("cost_index");
    // The costs are looked at only when they were read. An empty result here covers both missing
    // costs and a zero fuel cost, and both are written as null.
    const std::optional<double> index = in.has_costs ? cost_index(in) : std::nullopt;
    if (index) w.real(*index); else w.null();
    w.number_or_null("temp_dev_k", in.has_costs, in.temp_dev);
    w.number_or_null("heading_deg", in.has_costs, in.heading);
    w.key("cruise_weights");
    if (in.has_weights) {
        w.begin_object();
        w.key("max_lb").number(in.max_weight);
        w.key("min_lb").number(in.min_weight);
        w.key("step_lb").number(in.weight_step);
        w.end_object();
    } else {
        w.null();
    }
    w.number_or_null("takeoff_weight_lb", in.has_mission, in.takeoff_weight);
    w.number_or_null("range_nm", in.has_mission, in.range);
    // The string literals decay to const char*, so both tuples have one type and can share the
    // list. Without a mission both keys are still written, each with null.
    for (const auto& [k, alt, kias] : {std::tuple{"initial", in.h_init, in.kias_init}, std::tuple{"final", in.h_final, in.kias_final}}) {
        w.key(k);
        if (in.has_mission) {
            w.begin_object();
            w.key("altitude_ft").number(alt);
            w.key("kias").number(kias);
            w.end_object();
        } else {
            w.null();
        }
    }
    w.key("files").begin_object();
    w.key("general").string(in.general);
    w.key("wind").string(in.wind);
    w.key("cruise_table").string(in.table);
    w.key("engine").string(in.engine);
    w.end_object();
    w.key("cruise_table_from");
    if (in.table_from.empty()) w.null(); else w.string(in.table_from);
    w.key("bracketed").boolean(in.bracketed);
    w.key("iteration").string(iteration_choice_name(in.iteration));
    w.end_object();
}

// The refinement after the cost iteration; null when the run asked for none.
void put_refinement(Writer& w, const RefinementResult& f) {
    w.key("refinement");
    if (f.mode == RefineMode::off) {
        w.null();
        return;
    }
    // An empty skip text means the refinement was carried out. Otherwise the results further down
    // are null, while the candidates and the flight count are still written.
    const bool made = f.skipped.empty();
    w.begin_object();
    w.key("mode").string(refine_mode_name(f.mode));
    w.key("skipped");
    if (made) w.null(); else w.string(f.skipped);
    w.key("candidates").begin_array();
    for (const RefineCandidateResult& c : f.candidates) {
        w.begin_object();
        w.key("pc").number(c.pc);
        w.key("planning_time_cost_usd_per_hr").number(c.planning_time_cost);
        w.number_or_null("distance_nm", c.has_totals, c.distance);
        w.number_or_null("fuel_lb", c.has_totals, c.fuel);
        w.number_or_null("time_s", c.has_totals, c.time);
        w.number_or_null("cost_usd", c.has_totals, c.cost);
        w.key("iteration").boolean(c.iteration);
        w.key("candidate").boolean(c.candidate);
        w.key("why_not");
        if (c.candidate) w.null(); else w.string(c.why_not);
        w.end_object();
    }
    w.end_array();
    w.key("iteration");
    if (made) w.integer(0); else w.null();
    w.key("chosen");
    if (made) w.integer(f.chosen); else w.null();
    w.number_or_null("gain_usd", made, f.gain_usd);
    w.number_or_null("gain_pct", made, f.gain_pct);
    w.key("best_on_bound");
    if (made) w.boolean(f.best_on_bound); else w.null();
    w.key("stop");
    if (made) w.string(f.stop); else w.null();
    w.key("flights").integer(f.flights);
    w.end_object();
}

}  // namespace

std::string result_json_text(const RunResult& r, const TrackText& track) {
    std::string out;
    // An estimate that saves reallocations, not a limit: 100 rows and points in all reserve 4096 +
    // 25600 = 29696 characters, and the string grows past that when needed.
    out.reserve(4096 + 256 * (r.trajectory.climb_rows.size() + r.trajectory.descent_rows.size() + r.climb_rows.size() +
                              r.descent_rows.size() + track.points.size()));
    Writer w(out);
    w.begin_object();
    w.key("schema_version").integer(result_schema_version);
    w.key("status").string(status_name(r.status));
    w.key("message").string(r.message);
    w.key("warnings").begin_array();
    for (const WarningResult& x : r.warnings) {
        w.begin_object();
        w.key("code").string(x.code);
        w.key("key");
        if (x.key.empty()) w.null(); else w.string(x.key);
        w.key("value");
        if (x.has_value) w.number(x.value); else w.null();
        w.key("message").string(x.message);
        w.end_object();
    }
    w.end_array();
    w.key("read_error");
    if (r.has_read_error) {
        w.begin_object();
        w.key("file").string(r.read_error.file);
        w.key("record").integer(r.read_error.record);
        w.key("first_column").integer(r.read_error.first_column);
        w.key("last_column").integer(r.read_error.last_column);
        w.key("text").string(r.read_error.text);
        w.end_object();
    } else {
        w.null();
    }
    w.number_or_null("range_nm", r.inputs.has_mission, r.inputs.range);
    w.number_or_null("distance_nm", r.has_trajectory, r.trajectory.total.distance);
    w.key("range_met");
    if (r.has_trajectory) w.boolean(r.range_met()); else w.null();
    // The arguments are evaluated even without a trajectory, so range_error() must be harmless to
    // call then; its result is simply dropped.
    w.number_or_null("range_error_nm", r.has_trajectory, r.range_error());
    w.key("exit_status").integer(r.exit_status);
    w.key("iteration_used").string(iteration_choice_name(r.iteration_used));
    w.key("iteration_turn");
    if (r.iteration_turn.empty()) w.null(); else w.string(r.iteration_turn);
    w.key("distance_jump");
    if (r.has_jump) {
        w.begin_object();
        w.key("long_pc").number(r.jump.long_pc);
        w.key("long_distance_nm").number(r.jump.long_distance);
        w.key("short_pc").number(r.jump.short_pc);
        w.key("short_distance_nm").number(r.jump.short_distance);
        w.end_object();
    } else {
        w.null();
    }
    w.key("no_cruise");
    if (r.has_no_cruise) {
        w.begin_object();
        w.key("energy_ft").number(r.no_cruise.energy);
        w.key("shortest_with_cruise_nm").number(r.no_cruise.shortest_with_cruise);
        w.end_object();
    } else {
        w.null();
    }
    w.key("program").begin_object();
    w.key("name").string(program_name);
    w.key("version").string(program_version);
    w.end_object();
    put_inputs(w, r.inputs);

    w.key("cruise_table").begin_object();
    w.key("weights").begin_array();
    for (const CruiseWeightResult& cw : r.cruise_table.weights) put_cruise_weight(w, cw, true);
    w.end_array();
    w.key("start_of_cruise");
    if (r.cruise_table.has_start) put_cruise_weight(w, r.cruise_table.start_of_cruise, false); else w.null();
    w.end_object();

    w.key("iterations").begin_array();
    for (const IterationResult& it : r.iterations) {
        w.begin_object();
        w.key("pc").number(it.pc);
        w.key("distance_nm").number(it.distance);
        w.key("fuel_lb").number(it.fuel);
        w.key("time_s").number(it.time);
        w.key("cost_usd").number(it.cost);
        w.key("step").string(iteration_step_name(it.step));
        w.end_object();
    }
    w.end_array();
    put_refinement(w, r.refinement);

    w.key("trajectory");
    if (r.has_trajectory) {
        const TrajectoryResult& t = r.trajectory;
        w.begin_object();
        put_segment(w, "climb", t.climb);
        put_segment(w, "cruise", t.cruise);
        put_segment(w, "descent", t.descent);
        put_segment(w, "total", t.total);
        put_cruise_point(w, "cruise_start", t.cruise_start);
        put_cruise_point(w, "cruise_end", t.cruise_end);
        w.key("landing_weight_lb").number(t.landing_weight);
        w.key("cruise_efficiency_lb_per_nm").number(t.cruise_efficiency);
        w.key("overall_efficiency_lb_per_nm").number(t.overall_efficiency);
        w.key("pc").number(t.pc);
        w.key("iterations");
        if (t.taken) w.integer(t.iterations); else w.null();
        w.end_object();
    } else {
        w.null();
    }
    // With a trajectory its own rows are written, otherwise those kept directly on the result, so
    // the rows are an array in either case and never null.
    put_profile_rows(w, "climb_rows", r.has_trajectory ? r.trajectory.climb_rows : r.climb_rows, false);
    put_profile_rows(w, "descent_rows", r.has_trajectory ? r.trajectory.descent_rows : r.descent_rows, true);

    w.key("profile").begin_array();
    for (size_t i = 0; i < track.points.size(); ++i) {
        const TrackPoint& p = track.points[i];
        w.begin_object();
        w.key("segment").string(p.segment);
        // The order must match track_columns from its second entry on and the columns of
        // track.number, because these values only decide which texts turn into null. A list that
        // is too short would still compile, with zeros filling the rest.
        const float values[kTrackNumbers] = {p.distance,  p.time,      p.altitude,   p.mach,     p.kias,
                                             p.ktas,      p.ground_speed, p.weight,  p.fuel_used, p.fuel_flow,
                                             p.epr,       p.path_angle, p.wind_along_track};
        for (size_t c = 0; c < kTrackNumbers; ++c)
            w.key(track_columns[c + 1]).number_text(values[c], track.number(i, c));
        w.end_object();
    }
    w.end_array();
    w.end_object();
    out += '\n';
    return out;
}

// Makes the track text from the same result. The temporary lives until the call returns, and the
// returned string keeps no reference to it.
std::string result_json_text(const RunResult& r) { return result_json_text(r, track_text(r)); }

}  // namespace quorvel
