/*
 * Turns the result of a run into an ordered JSON document and writes that document as indented
 * text. result_json builds the tree from small helpers, one for each kind of record, and json_text
 * then walks it recursively through write_value. Floating values sit in the tree as doubles, so
 * whether one is printed with a float's or a double's digits is settled only while writing, from
 * the value and from the key it stands under. Single values and objects the run did not produce
 * are null under their usual key, while lists are left empty. The functions share no changing
 * state, so the text depends on the result alone.
 */
#include "results/json.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>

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

// The writer asks the public function at the end of the file, so it and outside callers go by one
// list of keys.
bool holds_double(std::string_view key) { return json_holds_double(key); }

// |a| <= 2^53: a double holds the integer exactly.
bool exact_in_double(__int128 a) { return (a < 0 ? -a : a) <= (static_cast<__int128>(1) << 53); }

// Euclid's algorithm on absolute values, so the result is never negative. If one argument is 0 it
// returns the size of the other. For 1850 and 37 the first remainder is 0 and the answer is 37.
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
    // A typed fuel cost of zero would become a zero denominator, so it goes to the fallback, which
    // has its own test for zero.
    if (in.has_typed_costs && in.fuel_cost_typed.digits != 0) {
        // The power of ten left over once both costs are integers; the 2 comes from the 100 cents
        // in a dollar. With 1850 (exponent 0) and 0.37 held as 37 (exponent -2), p is 0 + 2 - 2 =
        // 0 and the quotient is simply 1850 / 37 = 50.
        const int32_t p = in.time_cost_typed.exponent - in.fuel_cost_typed.exponent - 2;
        // The bound keeps the products below within 128 bits: 10^18 times even a full 64-bit
        // integer is under 10^37, while the type reaches about 1.7 x 10^38.
        if (p >= -18 && p <= 18) {
            __int128 scale = 1;
            for (int32_t i = 0; i < (p < 0 ? -p : p); ++i) scale *= 10;
            __int128 n = in.time_cost_typed.digits, d = in.fuel_cost_typed.digits;
            // The scale multiplies whichever side keeps both numbers whole. For 600 $/hr at 0.5
            // $/lb, held as 5 with exponent -1, p is -1, so d becomes 50 and the result is 600 /
            // 50 = 12.
            if (p > 0) n *= scale; else d *= scale;
            const __int128 g = gcd128(n, d);
            // Reducing first lets more pairs pass the exactness test, since scaling may have
            // pushed both past 2^53 although their lowest terms are small.
            if (g > 1) {
                n /= g;
                d /= g;
            }
            // With both operands exact, the division is the only rounding step. A pair still too
            // large falls through to the quotient below.
            if (exact_in_double(n) && exact_in_double(d)) return static_cast<double>(n) / static_cast<double>(d);
        }
    }
    // This quotient carries the rounding of the single-precision inputs: 0.37 as a float is
    // slightly above 0.37, so 1850 $/hr gives about 49.9999994 here instead of 50.
    const double fuel_cents = 100.0 * static_cast<double>(in.fuel_cost);
    // A zero fuel cost has no cost index, so the value is null and no division takes place.
    if (fuel_cents == 0.0) return Json(nullptr);
    return static_cast<double>(in.time_cost) / fuel_cents;
}

// An object of the members in their order, put straight into the object's
// member list: a brace list of key-value pairs would first build each pair
// as a two-element array and copy it.
Json object_of(std::initializer_list<std::pair<const char*, Json>> members) {
    // The explicit object type makes an empty member list give {} where a default Json would be
    // null. Keep the parentheses, as braces can make the library build an array.
    Json j(nlohmann::ordered_json::value_t::object);
    auto& list = j.get_ref<Json::object_t&>();
    list.reserve(members.size());
    // emplace_back appends without looking for an equal key, so callers must pass distinct ones.
    // Elements of an initializer list are const, so each value is copied here, even one the caller
    // moved into the list.
    for (const auto& [key, value] : members) list.emplace_back(key, value);
    return j;
}

// totals_of in python/module.cpp gives Python the same five keys, so a change to a name or unit
// belongs in both places.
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
    // Without rows the key is absent altogether, as for the start of cruise; a weight that has
    // none but was asked for them gets an empty array.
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
        // An idle row keeps its `epr` key but with null, whatever number the row holds, so readers
        // should test `idle` or null before using it.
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
        // Only descent rows have this key, and it comes last because the object keeps insertion
        // order.
        if (descent) j["sum_cost_usd_per_energy_ft"] = num(p.sum_cost_per_energy);
        out.push_back(std::move(j));
    }
    return out;
}

// Each group of inputs has its own flag, since a run may stop before all of them are read. A group
// not read gives null under the same keys, so readers can rely on the keys being there.
Json inputs(const InputsResult& in) {
    Json j;
    j["options"] = in.has_options ? object_of({{"itable", in.itable},         {"itrace", in.itrace},
                                         {"vpi", in.vpi_flag},          {"wind", in.wind_flag},
                                         {"fuel_model", in.fuel_model}, {"iprint", in.iprint},
                                         {"kias250", in.kias250}})
                                  : Json(nullptr);
    // A Json null rather than a bare nullptr gives both arms of the conditionals below the same
    // type.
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
    // An empty key counts as plain, since all_of is true on an empty range, and is written as "".
    const bool plain = std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (plain) {
        out += '"';
        out += key;
        out += '"';
    } else {
        // The replace handler swaps invalid UTF-8 for the replacement character, where the
        // library's default would throw.
        out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

// The caller has already written the indentation and key in front of the value, and no line end is
// added after it. `depth` is the level of the line the value starts on, which is also where its
// closing bracket goes.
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
                // The comma goes in front of each member but the first, so none trails after the
                // last, which JSON forbids.
                if (!first) out += ",\n";
                first = false;
                indent(depth + 1);
                write_key(out, it.key());
                out += ": ";
                // The key decides the precision of its direct value only; members of a nested
                // object are judged by their own keys.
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
                // Array elements take the default, so numbers in an array under a double key would
                // still be tested for single precision.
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
            // The range test must come before the cast, because narrowing a double beyond the
            // float range is undefined. `as_double` is needed since a computed double may happen
            // to equal a float: 0.10000000149011612 would otherwise be written as 0.1 and read
            // back as another number.
            const bool single = !as_double && std::fabs(x) <= std::numeric_limits<float>::max() &&
                                static_cast<double>(static_cast<float>(x)) == x;
            // JSON has no spelling for infinity or NaN. A NaN fails the range test above, so it is
            // not taken for a float either.
            if (!std::isfinite(x)) out += "null";
            else if (single) append_result_number(out, static_cast<float>(x));
            else append_result_number(out, x);
            return;
        }
        default:
            // Strings, integers, booleans and null are left to the library, again replacing bytes
            // that are not UTF-8 so that an odd message or file name cannot make the dump throw.
            out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
            return;
    }
}

}  // namespace

// Assignment order is the order of keys in the written text, so moving a statement changes the
// output even though the data stays the same.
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
    // The range comes from the inputs and the distance from the trajectory, so a run that stopped
    // in between has the first and null for the second.
    j["distance_nm"] = r.has_trajectory ? num(r.trajectory.total.distance) : none;
    j["range_met"] = r.has_trajectory ? Json(r.range_met()) : none;
    j["range_error_nm"] = r.has_trajectory ? num(r.range_error()) : none;
    j["exit_status"] = r.exit_status;
    j["program"] = object_of({{"name", program_name}, {"version", program_version}});
    j["inputs"] = inputs(r.inputs);

    // A run without a cruise table leaves this an empty array; only the start of cruise turns
    // null.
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

    if (r.has_trajectory) {
        const TrajectoryResult& t = r.trajectory;
        // The inner `iterations` is null unless `taken` is set, and is separate from the list of
        // the same name at the top level.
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
    // Chosen by the same flag as the climb rows, so both lists come from the same source. The true
    // adds the running cost sum to each row.
    j["descent_rows"] = profile_rows(r.has_trajectory ? r.trajectory.descent_rows : r.descent_rows, true);

    // The points come from track_points, as do the columns of profile_of in python/module.cpp, but
    // fuel flow, EPR, path angle and wind along track are left out here.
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

// Accepts any Json value, not just a whole result, and ends the text with one line end.
std::string json_text(const Json& v) {
    std::string out;
    write_value(out, v, 0);
    out += '\n';
    return out;
}

bool json_holds_double(std::string_view key) {
    // The match is on the exact key name at whatever depth it occurs. A new key holding a computed
    // double belongs in the list, or values that happen to equal a float lose digits.
    return std::find(std::begin(double_keys), std::end(double_keys), key) != std::end(double_keys);
}

}  // namespace quorvel
