#include "results/json.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>
#include <tuple>
#include <vector>

#include "io/version.h"
#include "results/number.h"
#include "results/profile.h"
#include "trajectory/pccomp.h"

namespace quorvel {

namespace {

using Json = nlohmann::ordered_json;

// A single-precision value, held as the double it widens to: json_text
// writes it back as the float's shortest decimal.
Json num(float x) { return static_cast<double>(x); }

// The values computed in double, which json_text writes in their shortest
// double form: the keys that hold them.
constexpr std::string_view double_keys[] = {"cost_index"};

bool holds_double(std::string_view key) { return json_holds_double(key); }

// |a| <= 2^53: a double holds the integer exactly.
bool exact_in_double(__int128 a) { return (a < 0 ? -a : a) <= (static_cast<__int128>(1) << 53); }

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
Json cost_index(const InputsResult& in) {
    if (in.has_typed_costs && in.fuel_cost_typed.digits != 0) {
        const int32_t p = in.time_cost_typed.exponent - in.fuel_cost_typed.exponent - 2;
        if (p >= -18 && p <= 18) {
            __int128 scale = 1;
            for (int32_t i = 0; i < (p < 0 ? -p : p); ++i) scale *= 10;
            __int128 n = in.time_cost_typed.digits, d = in.fuel_cost_typed.digits;
            if (p > 0) n *= scale; else d *= scale;
            const __int128 g = gcd128(n, d);
            if (g > 1) {
                n /= g;
                d /= g;
            }
            if (exact_in_double(n) && exact_in_double(d)) return static_cast<double>(n) / static_cast<double>(d);
        }
    }
    const double fuel_cents = 100.0 * static_cast<double>(in.fuel_cost);
    if (fuel_cents == 0.0) return Json(nullptr);
    return static_cast<double>(in.time_cost) / fuel_cents;
}

// An object of the members in their order, put straight into the object's
// member list: a brace list of key-value pairs would first build each pair
// as a two-element array and copy it.
Json object_of(std::initializer_list<std::pair<const char*, Json>> members) {
    Json j(nlohmann::ordered_json::value_t::object);
    auto& list = j.get_ref<Json::object_t&>();
    list.reserve(members.size());
    for (const auto& [key, value] : members) list.emplace_back(key, value);
    return j;
}

Json segment(const SegmentResult& s) {
    return object_of({{"fuel_lb", num(s.fuel)},
                {"time_s", num(s.time)},
                {"distance_nm", num(s.distance)},
                {"cost_usd", num(s.cost)},
                {"cost_usd_per_nm", num(s.cost_per_nm)}});
}

Json cruise_point(const CruisePointResult& p) {
    return object_of({{"weight_lb", num(p.weight)}, {"altitude_ft", num(p.altitude)},
                {"energy_ft", num(p.energy)}, {"mach", num(p.mach)},
                {"ktas", num(p.ktas)},        {"kias", num(p.kias)},
                {"ground_speed_kt", num(p.ground_speed)}, {"cost_usd_per_nm", num(p.cost_per_nm)}});
}

Json cruise_weight(const CruiseWeightResult& w, bool with_rows) {
    Json j{{"weight_lb", num(w.weight)},
           {"altitude_ft", num(w.altitude)},
           {"mach", num(w.mach)},
           {"ktas", num(w.ktas)},
           {"epr", num(w.epr)},
           {"cost_usd_per_nm", num(w.cost_per_nm)},
           {"fuel_flow_lb_per_hr", num(w.fuel_flow)},
           {"energy_ft", num(w.energy)}};
    if (with_rows) {
        Json rows = Json::array();
        for (const CruiseRowResult& row : w.rows)
            rows.push_back(object_of({{"altitude_ft", num(row.altitude)},
                                {"energy_ft", num(row.energy)},
                                {"cost_usd_per_nm", num(row.cost_per_nm)},
                                {"fuel_flow_lb_per_hr", num(row.fuel_flow)}}));
        j["rows"] = std::move(rows);
    }
    return j;
}

Json profile_rows(const std::vector<ProfileRowResult>& rows, bool descent) {
    Json out = Json::array();
    for (const ProfileRowResult& p : rows) {
        Json j{{"energy_ft", num(p.energy)},
               {"altitude_ft", num(p.altitude)},
               {"mach", num(p.mach)},
               {"kias", num(p.kias)},
               {"ktas", num(p.ktas)},
               {"edot_ft_per_s", num(p.edot)},
               {"path_angle_deg", num(p.path_angle)},
               {"time_s", num(p.time)},
               {"distance_nm", num(p.distance)},
               {"fuel_lb", num(p.fuel)},
               {"idle", p.idle},
               {"epr", p.idle ? Json(nullptr) : num(p.epr)},
               {"cost_usd_per_energy_ft", num(p.cost_per_energy)}};
        if (descent) j["sum_cost_usd_per_energy_ft"] = num(p.sum_cost_per_energy);
        out.push_back(std::move(j));
    }
    return out;
}

Json inputs(const InputsResult& in) {
    Json j;
    j["options"] = in.has_options ? object_of({{"itable", in.itable},         {"itrace", in.itrace},
                                         {"vpi", in.vpi_flag},          {"wind", in.wind_flag},
                                         {"fuel_model", in.fuel_model}, {"iprint", in.iprint},
                                         {"kias250", in.kias250}})
                                  : Json(nullptr);
    const Json none(nullptr);
    j["fuel_cost_usd_per_lb"] = in.has_costs ? num(in.fuel_cost) : none;
    j["time_cost_usd_per_hr"] = in.has_costs ? num(in.time_cost) : none;
    // $/hr over cents/lb: the cost index of fleets that count fuel in pounds.
    j["cost_index"] = in.has_costs ? cost_index(in) : none;
    j["temp_dev_k"] = in.has_costs ? num(in.temp_dev) : none;
    j["heading_deg"] = in.has_costs ? num(in.heading) : none;
    j["cruise_weights"] = in.has_weights ? object_of({{"max_lb", num(in.max_weight)},
                                                {"min_lb", num(in.min_weight)},
                                                {"step_lb", num(in.weight_step)}})
                                         : none;
    j["takeoff_weight_lb"] = in.has_mission ? num(in.takeoff_weight) : none;
    j["range_nm"] = in.has_mission ? num(in.range) : none;
    j["initial"] = in.has_mission ? object_of({{"altitude_ft", num(in.h_init)}, {"kias", num(in.kias_init)}}) : none;
    j["final"] = in.has_mission ? object_of({{"altitude_ft", num(in.h_final)}, {"kias", num(in.kias_final)}}) : none;
    j["files"] = object_of({{"general", in.general}, {"wind", in.wind}, {"cruise_table", in.table}, {"engine", in.engine}});
    j["bracketed"] = in.bracketed;
    return j;
}

// A key as a JSON string: the keys of this file are plain identifiers,
// written as they are; any other goes through the library's escaping.
void write_key(std::string& out, const std::string& key) {
    const bool plain = std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (plain) {
        out += '"';
        out += key;
        out += '"';
    } else {
        out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

void write_value(std::string& out, const Json& v, int depth, bool as_double = false) {
    const auto indent = [&out](int d) { out.append(2 * static_cast<size_t>(d), ' '); };
    switch (v.type()) {
        case Json::value_t::object: {
            if (v.empty()) {
                out += "{}";
                return;
            }
            out += "{\n";
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += ",\n";
                first = false;
                indent(depth + 1);
                write_key(out, it.key());
                out += ": ";
                write_value(out, it.value(), depth + 1, holds_double(it.key()));
            }
            out += '\n';
            indent(depth);
            out += '}';
            return;
        }
        case Json::value_t::array: {
            if (v.empty()) {
                out += "[]";
                return;
            }
            out += "[\n";
            bool first = true;
            for (const Json& e : v) {
                if (!first) out += ",\n";
                first = false;
                indent(depth + 1);
                write_value(out, e, depth + 1);
            }
            out += '\n';
            indent(depth);
            out += ']';
            return;
        }
        case Json::value_t::number_float: {
            // A single-precision value widens to a double that narrows back
            // to it exactly; a value computed in double is written as one.
            const double x = v.get<double>();
            const bool single = !as_double && std::fabs(x) <= std::numeric_limits<float>::max() &&
                                static_cast<double>(static_cast<float>(x)) == x;
            if (!std::isfinite(x)) out += "null";
            else if (single) append_result_number(out, static_cast<float>(x));
            else append_result_number(out, x);
            return;
        }
        default:
            out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
            return;
    }
}

// The text of quorvel.json written as it is made, member by member, in the
// layout json_text gives the tree of result_json: two spaces an indent,
// "key": value, members and elements one a line, an empty object or array
// as {} or []. Strings go through the library's escaping.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    // The next member's key (plain identifiers only).
    Writer& key(const char* k) {
        next();
        out_ += '"';
        out_ += k;
        out_ += "\": ";
        keyed_ = true;
        return *this;
    }

    // A single-precision value as the shortest decimal that reads back as
    // that float; a value computed in double (real) as that double.
    void number(float x) {
        next();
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
    void string(const std::string& v) {
        next();
        out_ += Json(v).dump(-1, ' ', false, Json::error_handler_t::replace);
    }

    // key: number, or null when the value is not there.
    void number_or_null(const char* k, bool there, float x) {
        key(k);
        if (there) number(x); else null();
    }

private:
    struct Level {
        char close;
        bool empty;
    };

    // Before a value: after a key nothing; in an object or array, the
    // separator and the indent of a new line.
    void next() {
        if (keyed_) {
            keyed_ = false;
            return;
        }
        if (levels_.empty()) return;
        Level& l = levels_.back();
        out_ += l.empty ? "\n" : ",\n";
        l.empty = false;
        out_.append(2 * levels_.size(), ' ');
    }
    void open(char c) {
        next();
        out_ += c;
        levels_.push_back({c == '{' ? '}' : ']', true});
    }
    void close(char c) {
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
    bool keyed_ = false;
};

void put_segment(Writer& w, const char* k, const SegmentResult& s) {
    w.key(k).begin_object();
    w.key("fuel_lb").number(s.fuel);
    w.key("time_s").number(s.time);
    w.key("distance_nm").number(s.distance);
    w.key("cost_usd").number(s.cost);
    w.key("cost_usd_per_nm").number(s.cost_per_nm);
    w.end_object();
}

void put_cruise_point(Writer& w, const char* k, const CruisePointResult& p) {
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

void put_profile_rows(Writer& w, const char* k, const std::vector<ProfileRowResult>& rows, bool descent) {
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
        if (p.idle) w.null(); else w.number(p.epr);
        w.key("cost_usd_per_energy_ft").number(p.cost_per_energy);
        if (descent) w.key("sum_cost_usd_per_energy_ft").number(p.sum_cost_per_energy);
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
    const Json index = in.has_costs ? cost_index(in) : Json(nullptr);
    if (index.is_number()) w.real(index.get<double>()); else w.null();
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
    w.key("bracketed").boolean(in.bracketed);
    w.end_object();
}

}  // namespace

// The refinement after the cost iteration; null when the run asked for none.
void put_refinement(Writer& w, const RefinementResult& f) {
    w.key("refinement");
    if (f.mode == RefineMode::off) {
        w.null();
        return;
    }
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

std::string result_json_text(const RunResult& r, const TrackText& track) {
    std::string out;
    out.reserve(4096 + 256 * (r.trajectory.climb_rows.size() + r.trajectory.descent_rows.size() + r.climb_rows.size() +
                              r.descent_rows.size() + track.points.size()));
    Writer w(out);
    w.begin_object();
    w.key("schema_version").integer(result_schema_version);
    w.key("status").string(status_name(r.status));
    w.key("message").string(r.message);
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
    w.number_or_null("range_error_nm", r.has_trajectory, r.range_error());
    w.key("exit_status").integer(r.exit_status);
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
    put_profile_rows(w, "climb_rows", r.has_trajectory ? r.trajectory.climb_rows : r.climb_rows, false);
    put_profile_rows(w, "descent_rows", r.has_trajectory ? r.trajectory.descent_rows : r.descent_rows, true);

    w.key("profile").begin_array();
    for (size_t i = 0; i < track.points.size(); ++i) {
        const TrackPoint& p = track.points[i];
        w.begin_object();
        w.key("segment").string(p.segment);
        const float values[9] = {p.distance, p.time, p.altitude, p.mach, p.kias, p.ktas, p.ground_speed, p.weight, p.fuel_used};
        for (size_t c = 0; c < 9; ++c) w.key(track_columns[c + 1]).number_text(values[c], track.number(i, c));
        w.end_object();
    }
    w.end_array();
    w.end_object();
    out += '\n';
    return out;
}

std::string result_json_text(const RunResult& r) { return result_json_text(r, track_text(r)); }

Json result_json(const RunResult& r) {
    const Json none(nullptr);
    Json j;
    j["schema_version"] = result_schema_version;
    j["status"] = status_name(r.status);
    j["message"] = r.message;
    j["read_error"] = r.has_read_error ? object_of({{"file", r.read_error.file},
                                              {"record", r.read_error.record},
                                              {"first_column", r.read_error.first_column},
                                              {"last_column", r.read_error.last_column},
                                              {"text", r.read_error.text}})
                                       : none;
    j["range_nm"] = r.inputs.has_mission ? num(r.inputs.range) : none;
    j["distance_nm"] = r.has_trajectory ? num(r.trajectory.total.distance) : none;
    j["range_met"] = r.has_trajectory ? Json(r.range_met()) : none;
    j["range_error_nm"] = r.has_trajectory ? num(r.range_error()) : none;
    j["exit_status"] = r.exit_status;
    j["program"] = object_of({{"name", program_name}, {"version", program_version}});
    j["inputs"] = inputs(r.inputs);

    Json weights = Json::array();
    for (const CruiseWeightResult& w : r.cruise_table.weights) weights.push_back(cruise_weight(w, true));
    j["cruise_table"] = object_of({{"weights", std::move(weights)},
                             {"start_of_cruise", r.cruise_table.has_start
                                                     ? cruise_weight(r.cruise_table.start_of_cruise, false)
                                                     : none}});

    Json iterations = Json::array();
    for (const IterationResult& it : r.iterations)
        iterations.push_back(object_of({{"pc", num(it.pc)},
                                  {"distance_nm", num(it.distance)},
                                  {"fuel_lb", num(it.fuel)},
                                  {"time_s", num(it.time)},
                                  {"cost_usd", num(it.cost)},
                                  {"step", iteration_step_name(it.step)}}));
    j["iterations"] = std::move(iterations);
    {
        // The refinement as the streamed writer writes it.
        std::string text;
        Writer w(text);
        w.begin_object();
        put_refinement(w, r.refinement);
        w.end_object();
        j["refinement"] = Json::parse(text)["refinement"];
    }

    if (r.has_trajectory) {
        const TrajectoryResult& t = r.trajectory;
        j["trajectory"] = object_of({{"climb", segment(t.climb)},
                               {"cruise", segment(t.cruise)},
                               {"descent", segment(t.descent)},
                               {"total", segment(t.total)},
                               {"cruise_start", cruise_point(t.cruise_start)},
                               {"cruise_end", cruise_point(t.cruise_end)},
                               {"landing_weight_lb", num(t.landing_weight)},
                               {"cruise_efficiency_lb_per_nm", num(t.cruise_efficiency)},
                               {"overall_efficiency_lb_per_nm", num(t.overall_efficiency)},
                               {"pc", num(t.pc)},
                               {"iterations", t.taken ? Json(t.iterations) : none}});
    } else {
        j["trajectory"] = none;
    }
    // The profiles of the last printed trajectory; before one, the last flown.
    j["climb_rows"] = profile_rows(r.has_trajectory ? r.trajectory.climb_rows : r.climb_rows, false);
    j["descent_rows"] = profile_rows(r.has_trajectory ? r.trajectory.descent_rows : r.descent_rows, true);

    Json profile = Json::array();
    for (const TrackPoint& p : track_points(r))
        profile.push_back(object_of({{"segment", p.segment},
                               {"distance_nm", num(p.distance)},
                               {"time_s", num(p.time)},
                               {"altitude_ft", num(p.altitude)},
                               {"mach", num(p.mach)},
                               {"kias", num(p.kias)},
                               {"ktas", num(p.ktas)},
                               {"ground_speed_kt", num(p.ground_speed)},
                               {"weight_lb", num(p.weight)},
                               {"fuel_used_lb", num(p.fuel_used)}}));
    j["profile"] = std::move(profile);
    return j;
}

std::string json_text(const Json& v) {
    std::string out;
    write_value(out, v, 0);
    out += '\n';
    return out;
}

bool json_holds_double(std::string_view key) {
    return std::find(std::begin(double_keys), std::end(double_keys), key) != std::end(double_keys);
}

}  // namespace quorvel
