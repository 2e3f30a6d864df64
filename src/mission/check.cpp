#include "mission/check.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <span>
#include <sstream>
#include <stdexcept>

#include "io/channel.h"
#include "io/reader.h"
#include "mission/fields.h"
#include "mission/mission.h"

namespace quorvel::mission {

namespace {

using Kind = FieldKind;

struct FieldSpec {
    const char* name;
    const char* unit;
    Kind kind;
};

constexpr int int_width = 4;
constexpr int real_width = 10;
constexpr int implied_decimals = 2;
constexpr int max_cruise_weights = 10;  // the cruise optimiser computes at most ten weights
constexpr size_t fuel_model_field = 4;  // its place in record 1

// A record's line as read, for the text after its last field.
struct RecordText {
    int record = 0, line = 0;
    int last_column = 0;  // last column of its last field
    std::string text;
};

constexpr FieldSpec record1[] = {
    {"cruise table option (0 = compute, else read back)", "", Kind::option},
    {"trace printing (0 = off)", "", Kind::option},
    {"optimisation scheme (0 = speed only, else speed and power)", "", Kind::option},
    {"wind run (0 = no wind)", "", Kind::option},
    {"fuel-flow model (1 = maker's curves, 2 = tabulated)", "", Kind::option},
    {"engine data echo print code (0 = no echo)", "", Kind::option},
    {"250-knot limit below 10,000 ft (0 = off)", "", Kind::option},
};
constexpr FieldSpec record2[] = {
    {"fuel cost", "$/lb", Kind::fuel_cost},
    {"time cost", "$/hr", Kind::time_cost},
    {"temperature deviation", "K", Kind::temp_dev},
    {"aircraft heading", "deg", Kind::heading},
};
constexpr FieldSpec record3[] = {
    {"first (heaviest) cruise weight", "lb", Kind::weight},
    {"lowest cruise weight", "lb", Kind::weight},
    {"cruise weight step", "lb", Kind::step},
};
constexpr FieldSpec record4[] = {
    {"take-off weight", "lb", Kind::weight},
    {"trip range", "NM", Kind::range},
};
constexpr FieldSpec record5[] = {
    {"initial altitude", "ft", Kind::altitude},
    {"initial speed", "KIAS", Kind::speed},
    {"final altitude", "ft", Kind::altitude},
    {"final speed", "KIAS", Kind::speed},
};

// The bounds of a field, from the key table: outside them a value is almost
// certainly a typing error (the reasons are in docs/input-format.md).
const KeySpec* bounds_of(const GeneralField& f) {
    const KeySpec* k = field_at(f.record, f.col_first);
    return k != nullptr && (k->bounded || k->positive) ? k : nullptr;
}

// A value as the run holds it (single precision), in its shortest form.
std::string number(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::string columns_text(int first, int last) { return std::to_string(first) + "-" + std::to_string(last); }

std::string where(const GeneralField& f) {
    std::string w = "record " + std::to_string(f.record);
    if (f.line != f.record) w += " (line " + std::to_string(f.line) + ")";
    return w + ", columns " + columns_text(f.col_first, f.col_last) + ", " + f.name;
}

std::string with_unit(double v, const GeneralField& f) { return number(v) + (f.unit.empty() ? "" : " " + f.unit); }

// The field's columns of its line, padded with blanks to the field's width.
std::string padded(const GeneralField& f) {
    std::string t = f.text;
    t.resize(static_cast<size_t>(f.col_last - f.col_first + 1), ' ');
    return t;
}

void read_record(InChannel& in, int record_no, std::span<const FieldSpec> specs, std::vector<GeneralField>& out,
                 std::vector<RecordText>& records) {
    Record r = in.next();
    RecordText rt;
    rt.record = record_no;
    rt.line = r.number();
    rt.text = r.line();
    for (const FieldSpec& s : specs) {
        GeneralField f;
        f.record = record_no;
        f.line = r.number();
        f.col_first = r.column();
        f.kind = s.kind;
        f.name = s.name;
        f.unit = s.unit;
        const int width = f.integer() ? int_width : real_width;
        f.col_last = f.col_first + width - 1;
        f.text = std::string(r.columns(f.col_first, width));
        f.value = f.integer() ? static_cast<double>(r.integer(width))
                            : static_cast<double>(r.real(width, implied_decimals));
        out.push_back(f);
    }
    rt.last_column = out.back().col_last;
    records.push_back(rt);
}

bool has_digits_without_point(const std::string& text) {
    bool digit = false;
    for (char c : text) {
        if (c == '.') return false;
        if (c >= '0' && c <= '9') digit = true;
    }
    return digit;
}

// What looks wrong with one field, before the words are put to it.
struct Doubt {
    bool pointless = false;      // a real with digits, no point, not zero
    bool out_of_bounds = false;  // outside its physical bounds, or not above zero where it must be
    bool left_blank_gap = false; // an integer option with blanks after its digits
    bool joined_prev = false;    // its text and the previous field's meet across their boundary
    bool joined_next = false;
    bool text_after = false;     // the last field of its record, with text after it
    bool looks_wrong() const {
        return pointless || out_of_bounds || left_blank_gap || joined_prev || joined_next || text_after;
    }
};

bool out_of_bounds(const GeneralField& f) {
    const KeySpec* k = bounds_of(f);
    if (k == nullptr) return false;
    if (k->positive && f.value <= 0.0) return true;
    return k->bounded && (f.value < k->low || f.value > k->high);
}

bool blank(char c) { return c == ' '; }

// Where the non-blank text after a record's last field starts (0-based), or
// npos when there is none.
size_t text_after_start(const RecordText& r) {
    const size_t after = static_cast<size_t>(r.last_column);
    if (r.text.size() <= after) return std::string::npos;
    const size_t first = r.text.find_first_not_of(' ', after);
    return first;
}

std::vector<Doubt> doubts_of(const std::vector<GeneralField>& fields, const std::vector<RecordText>& records) {
    std::vector<Doubt> d(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const GeneralField& f = fields[i];
        const std::string t = padded(f);
        if (f.integer()) {
            const size_t last = t.find_last_not_of(' ');
            d[i].left_blank_gap = last != std::string::npos && last + 1 < t.size();
        } else {
            d[i].pointless = f.value != 0.0 && has_digits_without_point(f.text);
        }
        d[i].out_of_bounds = out_of_bounds(f);
        if (i > 0 && fields[i - 1].record == f.record) {
            const std::string prev = padded(fields[i - 1]);
            if (!blank(prev.back()) && !blank(t.front())) d[i].joined_prev = d[i - 1].joined_next = true;
        }
        const bool last_of_record = i + 1 == fields.size() || fields[i + 1].record != f.record;
        if (last_of_record)
            for (const RecordText& r : records)
                if (r.record == f.record && text_after_start(r) != std::string::npos) d[i].text_after = true;
    }
    return d;
}

// The hint of a field that looks wrong: a shifted column when a neighbour
// in its record looks wrong too, else the field's own likely fix.
bool neighbour_looks_wrong(const std::vector<GeneralField>& fields, const std::vector<Doubt>& d, size_t i) {
    if (d[i].joined_prev || d[i].joined_next || d[i].text_after) return true;
    for (size_t j : {i - 1, i + 1})
        if (j < fields.size() && fields[j].record == fields[i].record && d[j].looks_wrong()) return true;
    return false;
}

const char* const shifted_hint =
    " (likely a shifted column: a value typed a column or more to the left or right runs into its neighbour; "
    "line the fields up with their columns)";

// Pounds in a kilogram, for a weight typed in kg.
constexpr double lb_per_kg = 2.2046;
// Below these a value reads as another unit: a time cost as a cost index
// (time cost over fuel cost in cents per lb, tens to hundreds), an altitude
// as a flight level (hundreds of feet); above it a fuel cost as cents.
constexpr double least_time_cost = 100.0;    // $/hr
constexpr double least_altitude = 100.0;     // ft
constexpr double dearest_fuel_cost = 5.0;    // $/lb

// What the judging knows besides the fields: a mission file has no columns
// (no hint about them), and may give its time cost as a cost index.
struct Form {
    bool mission = false;
    bool cost_index_given = false;
};

// The warnings as they are found.
struct Found {
    std::vector<CheckWarning>& out;
    void add(const char* code, int32_t field, std::string text) const { out.push_back({code, field, std::move(text)}); }
};

// The index of the first field of kind k, -1 when none was read.
int32_t field_of_kind(const std::vector<GeneralField>& fields, Kind k) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].kind == k) return static_cast<int32_t>(i);
    return -1;
}

// A fuel cost that reads as cents: " (a fuel cost in cents? 37 cents is
// 0.37 $/lb: write 0.37)".
std::string cents_hint(double v) {
    return " (a fuel cost in cents? " + number(v) + " cents is " + number(v / 100.0) + " $/lb: write " +
           number(v / 100.0) + ")";
}

void judge_fields(const std::vector<GeneralField>& fields, const std::vector<RecordText>& records, Form form,
                  Found found) {
    const std::vector<Doubt> d = doubts_of(fields, records);
    for (size_t i = 0; i < fields.size(); ++i) {
        const GeneralField& f = fields[i];
        const auto at = static_cast<int32_t>(i);
        const bool shifted = !form.mission && neighbour_looks_wrong(fields, d, i);
        if (d[i].joined_next) {
            const GeneralField& g = fields[i + 1];
            found.add("fields_meet", at,
                      "record " + std::to_string(f.record) + ", columns " + columns_text(f.col_last, g.col_first) +
                          ", " + f.name + " and " + g.name + ": \"" + padded(f) + "\" and \"" + padded(g) +
                          "\" meet across the boundary of their fields, so one number may be split between them" +
                          shifted_hint);
        }
        if (d[i].left_blank_gap)
            found.add("not_right_justified", at,
                      where(f) + ": \"" + padded(f) + "\" is not right-justified in its columns, so read as " +
                          number(f.value) +
                          " (likely an extra blank before it, which shifts every option after it one column "
                          "to the right; write each option in the last columns of its four)");
        if (d[i].pointless) {
            const double meant = f.value * 100.0;
            found.add("no_decimal_point", at,
                      where(f) + ": \"" + f.text + "\" has no decimal point, so its last two digits are " +
                          "decimals: read as " + with_unit(f.value, f) + "; with a point (\"" + number(meant) +
                          ".\") it would be " + with_unit(meant, f) +
                          (shifted ? shifted_hint : " (likely a missing decimal point: write it)"));
        }
        const bool cents = f.kind == Kind::fuel_cost && f.value > dearest_fuel_cost;
        if (d[i].out_of_bounds) {
            const KeySpec& k = *bounds_of(f);
            std::string w = where(f) + ": " + with_unit(f.value, f);
            if (k.positive && f.value <= 0.0)
                w += " is zero or below";
            else
                w += " is outside " + number(k.low) + " to " + number(k.high) + (f.unit.empty() ? "" : " " + f.unit);
            if (cents) w += cents_hint(f.value);
            else if (shifted && !d[i].pointless) w += shifted_hint;
            found.add(cents ? "fuel_cost_in_cents" : "out_of_bounds", at, w);
        } else if (cents) {
            found.add("fuel_cost_in_cents", at,
                      where(f) + ": " + with_unit(f.value, f) + " is above " + number(dearest_fuel_cost) +
                          " $/lb, dear for jet fuel" + cents_hint(f.value));
        }
        if (f.kind == Kind::time_cost && f.value > 0.0 && f.value < least_time_cost) {
            std::string w = where(f) + ": " + with_unit(f.value, f) + " is below " + number(least_time_cost) +
                            " $/hr, little for an hour of a transport's crew and ownership";
            const int32_t fc = field_of_kind(fields, Kind::fuel_cost);
            const double fuel = fc >= 0 ? fields[static_cast<size_t>(fc)].value : 0.0;
            if (form.cost_index_given) {
                w += " (the cost index makes a time cost of cost index x fuel cost in cents per lb: "
                     "the cost index is likely too small)";
            } else {
                w += form.mission ? ": did you mean cost_index = " + number(f.value) + "?"
                                  : ": did you mean a cost index of " + number(f.value) + "?";
                if (fuel > 0.0)
                    w += " (at " + number(fuel) + " $/lb that is a time cost of " +
                         number(f.value * 100.0 * fuel) + " $/hr)";
            }
            found.add("time_cost_as_cost_index", at, w);
        }
        if (f.kind == Kind::altitude && f.value > 0.0 && f.value < least_altitude) {
            char level[16];
            std::snprintf(level, sizeof level, "%03ld", std::lround(f.value));
            found.add("altitude_as_flight_level", at,
                      where(f) + ": " + with_unit(f.value, f) + " is below " + number(least_altitude) +
                          " ft: a flight level? flight level " + level + " is " + number(f.value * 100.0) +
                          " ft (altitudes are in feet)");
        }
    }
    for (const RecordText& r : records) {
        const size_t first = text_after_start(r);
        if (first == std::string::npos) continue;
        const int col = static_cast<int>(first) + 1;
        std::string w = "record " + std::to_string(r.record);
        if (r.line != r.record) w += " (line " + std::to_string(r.line) + ")";
        w += ", columns " + columns_text(col, static_cast<int>(r.text.size())) + ": \"" + r.text.substr(first) +
             "\" after the last field (which ends in column " + std::to_string(r.last_column) +
             "), ignored by the run" + shifted_hint;
        found.add("text_after_fields", -1, w);
    }
}

// Lightest weight the cruise optimiser computes, in its own arithmetic: from
// the first weight down by the step while not below the lowest, at most ten.
float lightest_cruise_weight(float first, float lowest, float step) {
    float w = first;
    float last = first;
    for (int n = 1; n < max_cruise_weights; ++n) {
        w -= step;
        if (w < lowest) break;
        last = w;
    }
    return last;
}

// A take-off weight that reads as kilograms of a weight within the cruise
// weights: " (a weight in kg? 78018 kg is 172000 lb, within the cruise
// weights 120000 to 190000 lb: give it in lb)"; "" when it does not.
std::string kg_hint(double w, double lightest, double heaviest) {
    const double lb = w * lb_per_kg;
    if (!(w < lightest) || lb < lightest || lb > heaviest) return {};
    return " (a weight in kg? " + number(w) + " kg is " + number(std::round(lb)) + " lb, within the cruise weights " +
           number(lightest) + " to " + number(heaviest) + " lb: give it in lb)";
}

void judge_cruise_weights(const std::vector<GeneralField>& fields, size_t r3, size_t r4, Found found) {
    const GeneralField& first = fields[r3];
    const GeneralField& lowest = fields[r3 + 1];
    const GeneralField& step = fields[r3 + 2];
    const GeneralField& takeoff = fields[r4];
    const std::string rec = "record 3, cruise weights: ";
    if (!(first.value > lowest.value))
        found.add("cruise_weights_order", static_cast<int32_t>(r3),
                  rec + "the first weight " + with_unit(first.value, first) + " is not above the lowest weight " +
                      with_unit(lowest.value, lowest) + ": the weights must fall from the maximum to the minimum");
    if (!(step.value > 0.0)) {
        found.add("cruise_weight_step", static_cast<int32_t>(r3 + 2),
                  rec + "the weight step " + with_unit(step.value, step) +
                      " is not above zero: the cruise optimiser runs into its ten-weight limit");
    } else if (first.value > lowest.value) {
        const double span = first.value - lowest.value;
        const double rest = std::fmod(span, step.value);
        const double tol = 1e-6 * step.value;
        if (rest > tol && step.value - rest > tol)
            found.add("cruise_weight_step", static_cast<int32_t>(r3 + 2),
                      rec + "the weight step " + with_unit(step.value, step) + " does not divide the span " +
                          number(first.value) + " - " + number(lowest.value) + " = " + with_unit(span, step));
    }
    if (takeoff.value > first.value) {
        found.add("takeoff_above_cruise_weights", static_cast<int32_t>(r4),
                  where(takeoff) + ": " + with_unit(takeoff.value, takeoff) + " is above the heaviest cruise weight " +
                      with_unit(first.value, first) +
                      " (record 3): the climb fuel estimate then looks outside its table of cruise weights, "
                      "and the run may stop without a result (raise the first cruise weight to at least the "
                      "take-off weight)");
        return;
    }
    const float lightest = lightest_cruise_weight(static_cast<float>(first.value), static_cast<float>(lowest.value),
                                                  static_cast<float>(step.value));
    if (takeoff.value < lightest) {
        const std::string kg = kg_hint(takeoff.value, lightest, first.value);
        found.add(kg.empty() ? "takeoff_below_cruise_weights" : "weight_in_kg", static_cast<int32_t>(r4),
                  where(takeoff) + ": " + with_unit(takeoff.value, takeoff) + " is below the lightest cruise weight " +
                      with_unit(lightest, first) + kg);
    }
}

CheckResult check_channel(InChannel& in, Form form) {
    CheckResult res;
    std::vector<RecordText> records;
    read_record(in, 1, record1, res.fields, records);
    const bool computes = res.fields[0].value == 0.0;
    size_t r3 = 0;
    if (computes) {
        read_record(in, 2, record2, res.fields, records);
        r3 = res.fields.size();
        read_record(in, 3, record3, res.fields, records);
    }
    const size_t r4 = res.fields.size();
    read_record(in, 4, record4, res.fields, records);
    read_record(in, 5, record5, res.fields, records);

    const Found found{res.warnings};
    judge_fields(res.fields, records, form, found);
    const GeneralField& model = res.fields[fuel_model_field];
    if (model.value != 1.0 && model.value != 2.0)
        found.add("no_fuel_model", static_cast<int32_t>(fuel_model_field),
                  where(model) + ": " + number(model.value) +
                      " is no fuel-flow model (1 or 2): the run stops when it needs the fuel flow");
    if (computes) judge_cruise_weights(res.fields, r3, r4, found);
    return res;
}

CheckResult check_text(const std::string& text, const std::string& name, Form form) {
    std::istringstream is(text);
    InChannel in;
    in.attach(is, name);
    return check_channel(in, form);
}

// Where a field of a mission's general input comes from: "m.toml, line 7,
// key mission.range_nm"; a field the mission left to its default says so,
// a time cost made from a cost index names the cost index.
std::string mission_location(const Mission& m, const GeneralField& f) {
    const KeySpec* k = field_at(f.record, f.col_first);
    if (k == nullptr) return where(f);
    if (k->field == Field::time_cost && m.cost_index()) {
        const KeySpec& ci = *find_key("cost_index");
        return m.name() + ", line " + std::to_string(m.line_of(ci)) + ", key " + full_name(ci) +
               " (the time cost it makes)";
    }
    // A value set by name (in Python) has no line, but is given.
    const int32_t line = m.line_of(*k);
    const bool given = line > 0 || m.given(k->field).has_value();
    return m.name() + (line > 0 ? ", line " + std::to_string(line) : std::string()) + ", key " + full_name(*k) +
           (given ? "" : " (not given: its default)");
}

// The check of a mission names keys and lines of the mission file, not the
// records and columns of the general input it stands for.
void name_by_key(const Mission& m, CheckResult& res) {
    for (CheckWarning& cw : res.warnings) {
        std::string& w = cw.text;
        const std::string weights = "record 3, cruise weights: ";
        if (w.rfind(weights, 0) == 0) {
            std::string keys = m.name() + ", keys";
            for (const char* key : {"max_lb", "min_lb", "step_lb"}) {
                const KeySpec& k = *find_key("cruise", key);
                const int32_t line = m.line_of(k);
                keys += std::string(std::string_view(key) == "max_lb" ? " " : ", ") + full_name(k) + " (" +
                        (line > 0 ? "line " + std::to_string(line) : std::string("default")) + ")";
            }
            w = keys + ": " + w.substr(weights.size());
            continue;
        }
        for (const GeneralField& f : res.fields) {
            const std::string at = where(f) + ":";
            if (w.rfind(at, 0) == 0) {
                w = mission_location(m, f) + w.substr(at.size() - 1);
                break;
            }
        }
    }
    for (GeneralField& f : res.fields)
        if (const KeySpec* k = field_at(f.record, f.col_first)) f.name = full_name(*k);
}

}  // namespace

std::string field_location(const GeneralField& f) { return where(f); }

CheckResult check_general(const std::string& name) {
    InChannel in;
    if (!in.open(name, name)) throw std::runtime_error("cannot open the general input file '" + shown(name) + "' for input");
    return check_channel(in, Form{});
}

CheckResult check_general_text(const std::string& text, const std::string& name) {
    return check_text(text, name, Form{});
}

CheckResult check_mission(const Mission& m, const std::string& general) {
    CheckResult res = check_text(general, m.name(), Form{true, m.cost_index().has_value()});
    name_by_key(m, res);
    return res;
}

std::vector<WarningResult> warning_results(const CheckResult& c) {
    std::vector<WarningResult> out;
    out.reserve(c.warnings.size());
    for (const CheckWarning& w : c.warnings) {
        WarningResult r;
        r.code = w.code;
        r.message = w.text;
        if (w.field >= 0 && static_cast<size_t>(w.field) < c.fields.size()) {
            const GeneralField& f = c.fields[static_cast<size_t>(w.field)];
            if (const KeySpec* k = field_at(f.record, f.col_first)) r.key = k->key;
            r.has_value = true;
            r.value = static_cast<float>(f.value);
        }
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace quorvel::mission
