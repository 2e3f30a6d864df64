#include "results/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "io/version.h"
#include "results/number.h"
#include "results/profile.h"

namespace quorvel {

namespace {

using Json = nlohmann::ordered_json;

// Room for the file of a run with a computed cruise table of eight weights
// (about 215 KB) without regrowing.
constexpr size_t kTypicalJsonSize = 256 * 1024;

Json num(float x) { return static_cast<double>(x); }

Json segment(const SegmentResult& s) {
    return Json{{"fuel_lb", num(s.fuel)},
                {"time_s", num(s.time)},
                {"distance_nm", num(s.distance)},
                {"cost_usd", num(s.cost)},
                {"cost_usd_per_nm", num(s.cost_per_nm)}};
}

Json cruise_point(const CruisePointResult& p) {
    return Json{{"weight_lb", num(p.weight)}, {"altitude_ft", num(p.altitude)},
                {"energy_ft", num(p.energy)}, {"mach", num(p.mach)},
                {"ktas", num(p.ktas)},        {"kias", num(p.kias)},
                {"ground_speed_kt", num(p.ground_speed)}, {"cost_usd_per_nm", num(p.cost_per_nm)}};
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
            rows.push_back(Json{{"altitude_ft", num(row.altitude)},
                                {"energy_ft", num(row.energy)},
                                {"cost_usd_per_nm", num(row.cost_per_nm)},
                                {"fuel_flow_lb_per_hr", num(row.fuel_flow)}});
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
    j["options"] = in.has_options ? Json{{"itable", in.itable},         {"itrace", in.itrace},
                                         {"vpi", in.vpi_flag},          {"wind", in.wind_flag},
                                         {"fuel_model", in.fuel_model}, {"iprint", in.iprint},
                                         {"kias250", in.kias250}}
                                  : Json(nullptr);
    const Json none(nullptr);
    j["fuel_cost_usd_per_lb"] = in.has_costs ? num(in.fuel_cost) : none;
    j["time_cost_usd_per_hr"] = in.has_costs ? num(in.time_cost) : none;
    // $/hr over cents/lb: the cost index of fleets that count fuel in pounds.
    const double fuel_cents = 100.0 * static_cast<double>(in.fuel_cost);
    j["cost_index"] = in.has_costs && fuel_cents != 0.0 ? Json(static_cast<double>(in.time_cost) / fuel_cents) : none;
    j["temp_dev_k"] = in.has_costs ? num(in.temp_dev) : none;
    j["heading_deg"] = in.has_costs ? num(in.heading) : none;
    j["cruise_weights"] = in.has_weights ? Json{{"max_lb", num(in.max_weight)},
                                                {"min_lb", num(in.min_weight)},
                                                {"step_lb", num(in.weight_step)}}
                                         : none;
    j["takeoff_weight_lb"] = in.has_mission ? num(in.takeoff_weight) : none;
    j["range_nm"] = in.has_mission ? num(in.range) : none;
    j["initial"] = in.has_mission ? Json{{"altitude_ft", num(in.h_init)}, {"kias", num(in.kias_init)}} : none;
    j["final"] = in.has_mission ? Json{{"altitude_ft", num(in.h_final)}, {"kias", num(in.kias_final)}} : none;
    j["files"] = Json{{"general", in.general}, {"wind", in.wind}, {"cruise_table", in.table}, {"engine", in.engine}};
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

void write_value(std::string& out, const Json& v, int depth) {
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
                write_value(out, it.value(), depth + 1);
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
            const double x = v.get<double>();
            out += std::isfinite(x) ? result_number(x) : "null";
            return;
        }
        default:
            out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
            return;
    }
}

// The text of quorvel.json written straight from the result, in the layout
// json_text gives the tree of result_json: two blanks of indentation per
// level, one member or element a line, "key": value, {} and [] for empty
// ones. Numbers and plain strings are appended in place; a string with
// anything to escape or an invalid byte goes through the library, so both
// ways write the same bytes.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    // The separator, the indentation and "k": in one append (the keys of
    // this file are short identifiers; a longer one goes piece by piece).
    JsonWriter& key(std::string_view k) {
        after_key_ = true;
        char buf[128];
        const size_t indent = 2 * static_cast<size_t>(depth_);
        if (indent + k.size() + 6 > sizeof buf) {
            item();
            out_ += '"';
            out_ += k;
            out_ += "\": ";
            return *this;
        }
        size_t n = 0;
        if (count_[depth_]++ != 0) buf[n++] = ',';
        buf[n++] = '\n';
        std::memset(buf + n, ' ', indent);
        n += indent;
        buf[n++] = '"';
        std::memcpy(buf + n, k.data(), k.size());
        n += k.size();
        buf[n++] = '"';
        buf[n++] = ':';
        buf[n++] = ' ';
        out_.append(buf, n);
        return *this;
    }
    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    void number(double x) {
        value();
        if (std::isfinite(x)) append_result_number(out_, x);
        else out_ += "null";
    }
    void number(float x) { number(static_cast<double>(x)); }
    void integer(int64_t v) {
        value();
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out_.append(buf, r.ptr);
    }
    void boolean(bool b) {
        value();
        out_ += b ? "true" : "false";
    }
    void null() {
        value();
        out_ += "null";
    }
    void string(std::string_view s) {
        value();
        const bool plain = std::all_of(s.begin(), s.end(), [](char c) {
            return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
        });
        if (plain) {
            out_ += '"';
            out_ += s;
            out_ += '"';
        } else {
            out_ += Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
        }
    }

private:
    static constexpr int kMaxDepth = 16;  // the file nests six deep

    // Before a value: inside an array it is the next element; after a key
    // its place is already written.
    void value() {
        if (after_key_) after_key_ = false;
        else if (depth_ > 0) item();
    }
    // The separator and indentation of the next member or element.
    void item() {
        out_ += count_[depth_]++ == 0 ? "\n" : ",\n";
        out_.append(2 * static_cast<size_t>(depth_), ' ');
    }
    void open(char c) {
        value();
        out_ += c;
        ++depth_;
        count_[depth_] = 0;
    }
    void close(char c) {
        if (count_[depth_] != 0) {
            out_ += '\n';
            out_.append(2 * static_cast<size_t>(depth_ - 1), ' ');
        }
        --depth_;
        out_ += c;
    }

    std::string& out_;
    int depth_ = 0;
    int count_[kMaxDepth + 1] = {};
    bool after_key_ = false;
};

void put_segment(JsonWriter& w, const SegmentResult& s) {
    w.begin_object();
    w.key("fuel_lb").number(s.fuel);
    w.key("time_s").number(s.time);
    w.key("distance_nm").number(s.distance);
    w.key("cost_usd").number(s.cost);
    w.key("cost_usd_per_nm").number(s.cost_per_nm);
    w.end_object();
}

void put_cruise_point(JsonWriter& w, const CruisePointResult& p) {
    w.begin_object();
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

void put_cruise_weight(JsonWriter& w, const CruiseWeightResult& c, bool with_rows) {
    w.begin_object();
    w.key("weight_lb").number(c.weight);
    w.key("altitude_ft").number(c.altitude);
    w.key("mach").number(c.mach);
    w.key("ktas").number(c.ktas);
    w.key("epr").number(c.epr);
    w.key("cost_usd_per_nm").number(c.cost_per_nm);
    w.key("fuel_flow_lb_per_hr").number(c.fuel_flow);
    w.key("energy_ft").number(c.energy);
    if (with_rows) {
        w.key("rows").begin_array();
        for (const CruiseRowResult& row : c.rows) {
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

void put_profile_rows(JsonWriter& w, const std::vector<ProfileRowResult>& rows, bool descent) {
    w.begin_array();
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
        if (p.idle) w.key("epr").null();
        else w.key("epr").number(p.epr);
        w.key("cost_usd_per_energy_ft").number(p.cost_per_energy);
        if (descent) w.key("sum_cost_usd_per_energy_ft").number(p.sum_cost_per_energy);
        w.end_object();
    }
    w.end_array();
}

void put_inputs(JsonWriter& w, const InputsResult& in) {
    w.begin_object();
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
    const auto cost = [&](std::string_view k, float v) {
        if (in.has_costs) w.key(k).number(v);
        else w.key(k).null();
    };
    cost("fuel_cost_usd_per_lb", in.fuel_cost);
    cost("time_cost_usd_per_hr", in.time_cost);
    // $/hr over cents/lb: the cost index of fleets that count fuel in pounds.
    const double fuel_cents = 100.0 * static_cast<double>(in.fuel_cost);
    if (in.has_costs && fuel_cents != 0.0) w.key("cost_index").number(static_cast<double>(in.time_cost) / fuel_cents);
    else w.key("cost_index").null();
    cost("temp_dev_k", in.temp_dev);
    cost("heading_deg", in.heading);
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
    const auto mission = [&](std::string_view k, float v) {
        if (in.has_mission) w.key(k).number(v);
        else w.key(k).null();
    };
    mission("takeoff_weight_lb", in.takeoff_weight);
    mission("range_nm", in.range);
    const auto end_point = [&](std::string_view k, float h, float kias) {
        w.key(k);
        if (!in.has_mission) {
            w.null();
            return;
        }
        w.begin_object();
        w.key("altitude_ft").number(h);
        w.key("kias").number(kias);
        w.end_object();
    };
    end_point("initial", in.h_init, in.kias_init);
    end_point("final", in.h_final, in.kias_final);
    w.key("files").begin_object();
    w.key("general").string(in.general);
    w.key("wind").string(in.wind);
    w.key("cruise_table").string(in.table);
    w.key("engine").string(in.engine);
    w.end_object();
    w.end_object();
}

}  // namespace

Json result_json(const RunResult& r) {
    const Json none(nullptr);
    Json j;
    j["schema_version"] = result_schema_version;
    j["status"] = status_name(r.status);
    j["message"] = r.message;
    j["read_error"] = r.has_read_error ? Json{{"file", r.read_error.file},
                                              {"record", r.read_error.record},
                                              {"first_column", r.read_error.first_column},
                                              {"last_column", r.read_error.last_column},
                                              {"text", r.read_error.text}}
                                       : none;
    j["range_nm"] = r.inputs.has_mission ? num(r.inputs.range) : none;
    j["distance_nm"] = r.has_trajectory ? num(r.trajectory.total.distance) : none;
    j["exit_status"] = r.exit_status;
    j["program"] = Json{{"name", program_name}, {"version", program_version}};
    j["inputs"] = inputs(r.inputs);

    Json weights = Json::array();
    for (const CruiseWeightResult& w : r.cruise_table.weights) weights.push_back(cruise_weight(w, true));
    j["cruise_table"] = Json{{"weights", std::move(weights)},
                             {"start_of_cruise", r.cruise_table.has_start
                                                     ? cruise_weight(r.cruise_table.start_of_cruise, false)
                                                     : none}};

    Json iterations = Json::array();
    for (const IterationResult& it : r.iterations)
        iterations.push_back(Json{{"pc", num(it.pc)},
                                  {"distance_nm", num(it.distance)},
                                  {"fuel_lb", num(it.fuel)},
                                  {"time_s", num(it.time)},
                                  {"cost_usd", num(it.cost)}});
    j["iterations"] = std::move(iterations);

    if (r.has_trajectory) {
        const TrajectoryResult& t = r.trajectory;
        j["trajectory"] = Json{{"climb", segment(t.climb)},
                               {"cruise", segment(t.cruise)},
                               {"descent", segment(t.descent)},
                               {"total", segment(t.total)},
                               {"cruise_start", cruise_point(t.cruise_start)},
                               {"cruise_end", cruise_point(t.cruise_end)},
                               {"landing_weight_lb", num(t.landing_weight)},
                               {"cruise_efficiency_lb_per_nm", num(t.cruise_efficiency)},
                               {"overall_efficiency_lb_per_nm", num(t.overall_efficiency)},
                               {"pc", num(t.pc)},
                               {"iterations", t.taken ? Json(t.iterations) : none}};
    } else {
        j["trajectory"] = none;
    }
    // The profiles of the last printed trajectory; before one, the last flown.
    j["climb_rows"] = profile_rows(r.has_trajectory ? r.trajectory.climb_rows : r.climb_rows, false);
    j["descent_rows"] = profile_rows(r.has_trajectory ? r.trajectory.descent_rows : r.descent_rows, true);

    Json profile = Json::array();
    for (const TrackPoint& p : track_points(r))
        profile.push_back(Json{{"segment", p.segment},
                               {"distance_nm", num(p.distance)},
                               {"time_s", num(p.time)},
                               {"altitude_ft", num(p.altitude)},
                               {"mach", num(p.mach)},
                               {"kias", num(p.kias)},
                               {"ktas", num(p.ktas)},
                               {"ground_speed_kt", num(p.ground_speed)},
                               {"weight_lb", num(p.weight)},
                               {"fuel_used_lb", num(p.fuel_used)}});
    j["profile"] = std::move(profile);
    return j;
}

std::string json_text(const Json& v) {
    std::string out;
    write_value(out, v, 0);
    out += '\n';
    return out;
}

std::string result_json_text(const RunResult& r) {
    std::string out;
    out.reserve(kTypicalJsonSize);
    JsonWriter w(out);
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
    if (r.inputs.has_mission) w.key("range_nm").number(r.inputs.range);
    else w.key("range_nm").null();
    if (r.has_trajectory) w.key("distance_nm").number(r.trajectory.total.distance);
    else w.key("distance_nm").null();
    w.key("exit_status").integer(r.exit_status);
    w.key("program").begin_object();
    w.key("name").string(program_name);
    w.key("version").string(program_version);
    w.end_object();
    w.key("inputs");
    put_inputs(w, r.inputs);

    w.key("cruise_table").begin_object();
    w.key("weights").begin_array();
    for (const CruiseWeightResult& c : r.cruise_table.weights) put_cruise_weight(w, c, true);
    w.end_array();
    w.key("start_of_cruise");
    if (r.cruise_table.has_start) put_cruise_weight(w, r.cruise_table.start_of_cruise, false);
    else w.null();
    w.end_object();

    w.key("iterations").begin_array();
    for (const IterationResult& it : r.iterations) {
        w.begin_object();
        w.key("pc").number(it.pc);
        w.key("distance_nm").number(it.distance);
        w.key("fuel_lb").number(it.fuel);
        w.key("time_s").number(it.time);
        w.key("cost_usd").number(it.cost);
        w.end_object();
    }
    w.end_array();

    w.key("trajectory");
    if (r.has_trajectory) {
        const TrajectoryResult& t = r.trajectory;
        w.begin_object();
        w.key("climb");
        put_segment(w, t.climb);
        w.key("cruise");
        put_segment(w, t.cruise);
        w.key("descent");
        put_segment(w, t.descent);
        w.key("total");
        put_segment(w, t.total);
        w.key("cruise_start");
        put_cruise_point(w, t.cruise_start);
        w.key("cruise_end");
        put_cruise_point(w, t.cruise_end);
        w.key("landing_weight_lb").number(t.landing_weight);
        w.key("cruise_efficiency_lb_per_nm").number(t.cruise_efficiency);
        w.key("overall_efficiency_lb_per_nm").number(t.overall_efficiency);
        w.key("pc").number(t.pc);
        if (t.taken) w.key("iterations").integer(t.iterations);
        else w.key("iterations").null();
        w.end_object();
    } else {
        w.null();
    }
    w.key("climb_rows");
    put_profile_rows(w, r.has_trajectory ? r.trajectory.climb_rows : r.climb_rows, false);
    w.key("descent_rows");
    put_profile_rows(w, r.has_trajectory ? r.trajectory.descent_rows : r.descent_rows, true);

    w.key("profile").begin_array();
    for (const TrackPoint& p : track_points(r)) {
        w.begin_object();
        w.key("segment").string(p.segment);
        w.key("distance_nm").number(p.distance);
        w.key("time_s").number(p.time);
        w.key("altitude_ft").number(p.altitude);
        w.key("mach").number(p.mach);
        w.key("kias").number(p.kias);
        w.key("ktas").number(p.ktas);
        w.key("ground_speed_kt").number(p.ground_speed);
        w.key("weight_lb").number(p.weight);
        w.key("fuel_used_lb").number(p.fuel_used);
        w.end_object();
    }
    w.end_array();
    w.end_object();
    out += '\n';
    return out;
}

}  // namespace quorvel
