#include "sweep/csv_row.h"

#include <iterator>
#include <string>
#include <string_view>

#include "io/reader.h"
#include "results/number.h"

namespace quorvel::sweep {

namespace {

// The columns after the case number and the five inputs.
constexpr const char* kValueColumns[] = {
    "status", "message",
    "distance_nm", "fuel_lb", "time_s", "cost_usd",
    "climb_fuel_lb", "climb_time_s", "climb_distance_nm",
    "cruise_fuel_lb", "cruise_time_s", "cruise_distance_nm",
    "descent_fuel_lb", "descent_time_s", "descent_distance_nm",
    "cruise_start_altitude_ft", "cruise_start_mach", "cruise_end_altitude_ft", "cruise_end_mach",
    "landing_weight_lb", "pc", "iterations", "range_met", "range_error_nm",
    "refine_gain_pct", "refine_flights", "warnings", "iteration_used",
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

}  // namespace

SweepRow make_row(const GeneralText& base, const Case& c, const std::string& status, const std::string& message,
                  const RunResult* r, bool has_result, const std::vector<WarningResult>* warnings) {
    const bool ran = warnings != nullptr;
    // How many warnings the case has (its quorvel.json, with --keep-reports,
    // says which): a number in every row of a case that ran.
    const std::string count = std::to_string(ran ? warnings->size() : 0);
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
        for (size_t k = 2; k + 2 < std::size(kValueColumns); ++k) l += ",";
        add(ran ? count : std::string());
        add(std::string());  // iteration_used: no flight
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
    // The refinement's gain when it weighed its flights, and the flights it
    // flew when the run asked for one; empty otherwise.
    const RefinementResult& f = r->refinement;
    add(f.mode != RefineMode::off && f.skipped.empty() ? num(f.gain_pct) : std::string());
    add(f.mode != RefineMode::off ? std::to_string(f.flights) : std::string());
    add(count);
    add(iteration_choice_name(r->iteration_used));
    return row;
}

std::string csv_header() {
    std::string h = "case";
    for (Input in : kAllInputs) h += std::string(",") + column_name(in);
    for (const char* c : kValueColumns) h += std::string(",") + c;
    return h;
}

}  // namespace quorvel::sweep
