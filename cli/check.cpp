/*
 * Reads a general input field by field from its fixed columns, lists the fields and warns about
 * doubtful values. The input comes from a file or from text made out of a mission file. Each field
 * keeps its place, its text and its value, and the judging functions append to one shared list of
 * warnings. For a mission the warnings are first worded by record and column, then reworded to
 * keys and lines by matching how they begin. Engine and wind files are read into scratch States to
 * find read errors. A read error ends the check, while warnings change only the exit status.
 */
#include "cli/check.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "cli/command.h"
#include "engine/engine_data.h"
#include "io/channel.h"
#include "io/reader.h"
#include "io/stop.h"
#include "mission/fields.h"
#include "mission/mission.h"
#include "state/state.h"
#include "wind/wind.h"

namespace quorvel::cli {

namespace {

using Kind = FieldKind;

// The order of entries in the tables below is the column layout: read_record gives each field the
// columns that follow the one before, with a width set by its kind. Inserting or reordering an
// entry therefore moves the fields after it.
struct FieldSpec {
    const char* name;
    const char* unit;
    Kind kind;
};

constexpr int int_width = 4;
constexpr int real_width = 10;
// A real written without a point has its last two digits taken as decimals, so 170000 reads as
// 1700.00. judge_field warns about this.
constexpr int implied_decimals = 2;
constexpr int max_cruise_weights = 10;  // the cruise optimiser computes at most ten weights

// The first option decides whether records 2 and 3 are present at all, so it must stay the first
// field.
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
// judge_cruise_weights finds these three by offset from the first, so their order must stay first,
// lowest, step.
constexpr FieldSpec record3[] = {
    {"first (heaviest) cruise weight", "lb", Kind::weight},
    {"lowest cruise weight", "lb", Kind::weight},
    {"cruise weight step", "lb", Kind::step},
};
// The take-off weight must stay first here, because check_channel passes its index as the start of
// this record.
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

// Bounds outside which a value is almost certainly a typing error.
struct Bounds {
    // A kind without an entry in the table, such as option, heading or step, gets no range check.
    Kind kind;
    double low, high;
};
constexpr Bounds bounds[] = {
    {Kind::weight, 50000.0, 300000.0}, {Kind::range, 50.0, 6000.0},      {Kind::altitude, -2000.0, 45000.0},
    {Kind::speed, 100.0, 450.0},       {Kind::temp_dev, -40.0, 40.0},    {Kind::fuel_cost, 0.0, 10.0},
    {Kind::time_cost, 0.0, 100000.0},
};

// A value as the run holds it (single precision), in its shortest form.
std::string number(double v) {
    // Converting to float first gives the shortest text that reads back as the same float: 0.37,
    // not the longer digits of its double value. Fixed notation avoids exponents, and 64
    // characters are enough, as the largest float has 39 digits.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::string where(const GeneralField& f) {
    std::string w = "record " + std::to_string(f.record);
    if (f.line != f.record) w += " (line " + std::to_string(f.line) + ")";
    return w + ", columns " + std::to_string(f.col_first) + "-" + std::to_string(f.col_last) + ", " + f.name;
}

std::string with_unit(double v, const GeneralField& f) { return number(v) + (f.unit.empty() ? "" : " " + f.unit); }

void read_record(InChannel& in, int record_no, std::span<const FieldSpec> specs, std::vector<GeneralField>& out) {
    Record r = in.next();
    for (const FieldSpec& s : specs) {
        GeneralField f;
        f.record = record_no;
        f.line = r.number();
        // The column and the text are taken before the value is read, because reading moves the
        // record on to the next field.
        f.col_first = r.column();
        f.kind = s.kind;
        f.name = s.name;
        f.unit = s.unit;
        const int width = f.integer() ? int_width : real_width;
        f.col_last = f.col_first + width - 1;
        const std::string& line = r.line();
        const size_t first = static_cast<size_t>(f.col_first - 1);
        // substr throws when its start lies past the end of the string, so a field beyond the end
        // of a short line gets empty text.
        f.text = first < line.size() ? line.substr(first, static_cast<size_t>(width)) : "";
        f.value = f.integer() ? static_cast<double>(r.integer(width))
                            : static_cast<double>(r.real(width, implied_decimals));
        out.push_back(f);
    }
}

// True for "170000", false for "170000." and for a blank field, where no digits could have been
// shifted by the implied point.
bool has_digits_without_point(const std::string& text) {
    bool digit = false;
    for (char c : text) {
        if (c == '.') return false;
        if (c >= '0' && c <= '9') digit = true;
    }
    return digit;
}

void judge_field(const GeneralField& f, std::vector<std::string>& warnings) {
    const Kind k = f.kind;
    const bool measured = k == Kind::weight || k == Kind::step || k == Kind::range || k == Kind::altitude ||
                          k == Kind::speed;
    // Multiplying by 100 undoes the two implied decimals: 170000 is read as 1700, and the message
    // proposes "170000." for 170000 lb. Zero is left out because the implied point does not change
    // it.
    if (measured && f.value != 0.0 && has_digits_without_point(f.text))
        warnings.push_back(where(f) + ": \"" + f.text + "\" has no decimal point, so its last two digits are " +
                           "decimals: read as " + with_unit(f.value, f) + " (write a point, as in \"" +
                           number(f.value * 100.0) + ".\", for " + with_unit(f.value * 100.0, f) + ")");
    const bool positive = k == Kind::range || k == Kind::fuel_cost || k == Kind::time_cost;
    // Returning here keeps a range of 0 from being reported a second time as outside 50 to 6000.
    if (positive && f.value <= 0.0) {
        warnings.push_back(where(f) + ": " + with_unit(f.value, f) + " is zero or below");
        return;
    }
    // The limits themselves are accepted; a warning needs a value strictly outside them.
    for (const Bounds& b : bounds)
        if (b.kind == k && (f.value < b.low || f.value > b.high))
            warnings.push_back(where(f) + ": " + with_unit(f.value, f) + " is outside " + number(b.low) + " to " +
                               number(b.high) + (f.unit.empty() ? "" : " " + f.unit));
}

// Lightest weight the cruise optimiser computes, in its own arithmetic: from
// the first weight down by the step while not below the lowest, at most ten.
float lightest_cruise_weight(float first, float lowest, float step) {
    // The first weight counts as one of the ten, so the loop makes at most nine steps. From 170000
    // down to 150000 by 8000 the weights are 170000, 162000 and 154000; 146000 is below the
    // lowest, so 154000 is returned. A step of 0 returns the first weight.
    float w = first;
    float last = first;
    for (int n = 1; n < max_cruise_weights; ++n) {
        w -= step;
        if (w < lowest) break;
        last = w;
    }
    return last;
}

void judge_cruise_weights(const std::vector<GeneralField>& fields, size_t r3, size_t r4,
                          std::vector<std::string>& warnings) {
    // r3 and r4 are indices into fields: the first field of record 3 and the first of record 4.
    const GeneralField& first = fields[r3];
    const GeneralField& lowest = fields[r3 + 1];
    const GeneralField& step = fields[r3 + 2];
    const GeneralField& takeoff = fields[r4];
    // name_by_key looks for this same opening text; if the two differ, a mission's warnings keep
    // the record wording.
    const std::string rec = "record 3, cruise weights: ";
    if (!(first.value > lowest.value))
        warnings.push_back(rec + "the first weight " + with_unit(first.value, first) +
                           " is not above the lowest weight " + with_unit(lowest.value, lowest) +
                           ": the weights must fall from the maximum to the minimum");
    // This branch also keeps a zero step away from the fmod below.
    if (!(step.value > 0.0)) {
        warnings.push_back(rec + "the weight step " + with_unit(step.value, step) +
                           " is not above zero: the cruise optimiser runs into its ten-weight limit");
    } else if (first.value > lowest.value) {
        const double span = first.value - lowest.value;
        const double rest = std::fmod(span, step.value);
        const double tol = 1e-6 * step.value;
        // Rounding can leave the remainder just above zero or just below a whole step, so both
        // ends count as dividing. A span of 20000 with a step of 8000 leaves 4000, far from either
        // end, and is warned about.
        if (rest > tol && step.value - rest > tol)
            warnings.push_back(rec + "the weight step " + with_unit(step.value, step) + " does not divide the span " +
                               number(first.value) + " - " + number(lowest.value) + " = " + with_unit(span, step));
    }
    // This runs even after the warnings above. With a zero step the take-off weight is compared
    // with the first weight.
    const float lightest = lightest_cruise_weight(static_cast<float>(first.value), static_cast<float>(lowest.value),
                                                  static_cast<float>(step.value));
    if (takeoff.value < lightest)
        warnings.push_back(where(takeoff) + ": " + with_unit(takeoff.value, takeoff) +
                           " is below the lightest cruise weight " + with_unit(lightest, first));
}

void list_field(std::ostream& out, const GeneralField& f) {
    const std::string cols = std::to_string(f.col_first) + "-" + std::to_string(f.col_last);
    char buf[256];
    // The field widths match the heading that run_check prints above the list; change both
    // together.
    std::snprintf(buf, sizeof buf, "%6d %7s  %-58s %-5s %12s  \"%s\"", f.record, cols.c_str(), f.name.c_str(),
                  f.unit.c_str(), number(f.value).c_str(), f.text.c_str());
    out << buf << '\n';
}

// Reads one of the other input files into a scratch State whose report is
// thrown away; ReadError as in a run.
template <typename Read>
int32_t read_input(const std::string& name, const char* role, InChannel Units::*channel, Read read) {
    auto st = std::make_unique<State>();
    std::ostringstream discard;
    st->units.report.attach(discard);
    st->units.log.attach(discard);
    // The channel opened here must be the one that the read function takes its records from, so
    // callers pass the two as a matching pair.
    if (!(st->units.*channel).open(name, name))
        throw std::runtime_error("cannot open the " + std::string(role) + " '" + name + "' for input");
    read(*st);
    return (st->units.*channel).records_read();
}

}  // namespace

namespace {

CheckResult check_channel(InChannel& in) {
    // All records are read before any field is judged, so a read error leaves by exception with no
    // warnings made.
    CheckResult res;
    read_record(in, 1, record1, res.fields);
    // Any value but 0 means the table is read back; records 2 and 3 are then not expected and
    // record 4 comes next.
    const bool computes = res.fields[0].value == 0.0;
    size_t r3 = 0;
    if (computes) {
        read_record(in, 2, record2, res.fields);
        r3 = res.fields.size();
        read_record(in, 3, record3, res.fields);
    }
    // This is 14 when the table is computed (7 + 4 + 3 fields come before) and 7 when it is read
    // back.
    const size_t r4 = res.fields.size();
    read_record(in, 4, record4, res.fields);
    read_record(in, 5, record5, res.fields);

    for (const GeneralField& f : res.fields) judge_field(f, res.warnings);
    if (computes) judge_cruise_weights(res.fields, r3, r4, res.warnings);
    return res;
}

}  // namespace

std::string field_location(const GeneralField& f) { return where(f); }

CheckResult check_general(const std::string& name) {
    InChannel in;
    if (!in.open(name, name)) throw std::runtime_error("cannot open the general input file '" + name + "' for input");
    return check_channel(in);
}

CheckResult check_general_text(const std::string& text, const std::string& name) {
    std::istringstream is(text);
    InChannel in;
    in.attach(is, name);
    return check_channel(in);
}

namespace {

// Where a field of a mission's general input comes from: "m.toml, line 7,
// key mission.range_nm"; a field the mission left to its default says so,
// a time cost made from a cost index names the cost index.
std::string mission_location(const mission::Mission& m, const GeneralField& f) {
    const mission::KeySpec* k = mission::field_at(f.record, f.col_first);
    // A field without a mission key keeps its record and column wording.
    if (k == nullptr) return field_location(f);
    if (k->field == mission::Field::time_cost && m.cost_index()) {
        const mission::KeySpec& ci = *mission::find_key("cost_index");
        return m.name() + ", line " + std::to_string(m.line_of(ci)) + ", key " + mission::full_name(ci) +
               " (the time cost it makes)";
    }
    // A line number of 0 or below is taken to mean that the mission file does not give the key.
    const int32_t line = m.line_of(*k);
    return m.name() + (line > 0 ? ", line " + std::to_string(line) : std::string()) + ", key " +
           mission::full_name(*k) + (line > 0 ? "" : " (not given: its default)");
}

// The check of a mission names keys and lines of the mission file, not the
// records and columns of the general input it stands for.
void name_by_key(const mission::Mission& m, CheckResult& res) {
    for (std::string& w : res.warnings) {
        const std::string weights = "record 3, cruise weights: ";
        if (w.rfind(weights, 0) == 0) {
            // These warnings weigh the three values against each other, so all three keys are
            // named, each with its line or "default".
            std::string keys = m.name() + ", keys";
            for (const char* key : {"max_lb", "min_lb", "step_lb"}) {
                const mission::KeySpec& k = *mission::find_key("cruise", key);
                const int32_t line = m.line_of(k);
                keys += std::string(std::string_view(key) == "max_lb" ? " " : ", ") + mission::full_name(k) + " (" +
                        (line > 0 ? "line " + std::to_string(line) : std::string("default")) + ")";
            }
            w = keys + ": " + w.substr(weights.size());
            continue;
        }
        for (const GeneralField& f : res.fields) {
            // The colon makes the match cover the whole field name. It is kept when the front is
            // replaced, since substr starts at size() - 1.
            const std::string at = field_location(f) + ":";
            if (w.rfind(at, 0) == 0) {
                w = mission_location(m, f) + w.substr(at.size() - 1);
                break;
            }
        }
    }
    // The names may change only after the warnings are reworded, because field_location builds the
    // text to match from the old names.
    for (GeneralField& f : res.fields)
        if (const mission::KeySpec* k = mission::field_at(f.record, f.col_first)) f.name = mission::full_name(*k);
}

}  // namespace

int run_check(const CheckRequest& given, std::ostream& out, std::ostream& err) {
    // A copy is needed because a mission fills in the engine and wind names below.
    CheckRequest req = given;
    mission::Mission m;
    std::string general;
    if (!req.mission.empty()) {
        try {
            m = mission::read_mission(req.mission);
            general = mission::to_general_input(m);
            mission::check_files(m);
        } catch (const mission::MissionError& e) {
            err << "quorvel check: " << e.what() << '\n';
            return exit_read_error;
        }
        // The mission names the engine and wind data files a run of it reads.
        const mission::MissionFiles files = mission::files_of(m);
        req.engine = files.engine;
        req.wind = files.wind;
    }
    CheckResult res;
    try {
        if (req.mission.empty()) {
            res = check_general(req.general);
            out << "general input file " << req.general << '\n';
        } else {
            res = check_general_text(general, req.mission);
            // Renaming comes before the listing, so that the list shows the mission's keys as
            // well.
            name_by_key(m, res);
            out << "mission file " << req.mission << ", as the general input it stands for\n";
        }
        out << "record columns  field                                                      unit         value  "
               "as written\n";
        for (const GeneralField& f : res.fields) list_field(out, f);
        if (!req.engine.empty()) {
            const int32_t n = read_input(req.engine, "engine data file", &Units::engine,
                                         [](State& st) { engine::cpmep1(st, 0); });
            out << "engine data file " << req.engine << ": " << n << " records read\n";
        }
        if (!req.wind.empty()) {
            const int32_t n = read_input(req.wind, "wind data file", &Units::wind, [](State& st) { windin(st); });
            out << "wind data file " << req.wind << ": " << n << " records read\n";
        }
    } catch (const std::exception& e) {
        // Flushing puts the part of the listing already written ahead of the error message when
        // both streams go to the same place.
        out.flush();
        err << "quorvel check: " << e.what() << '\n';
        return exit_read_error;
    }
    // Warnings are printed only once all the files have been read; after a read error those
    // already collected are not shown.
    for (const std::string& w : res.warnings) out << "warning: " << w << '\n';
    out << (res.warnings.empty() ? std::string("no warnings") : std::to_string(res.warnings.size()) + " warning" +
                                                                    (res.warnings.size() == 1 ? "" : "s"))
        << '\n';
    return res.warnings.empty() ? exit_orderly : exit_check_warned;
}

void add_check_command(CLI::App& app, Action& chosen) {
    // The request is shared because the parser's callback and the stored action both use it after
    // this function has returned.
    auto req = std::make_shared<CheckRequest>();
    CLI::App* sub = app.add_subcommand(
        "check", "Reads the input files as a run would, lists the general input's fields and warns about doubtful values");
    sub->add_option("MISSION", req->mission,
                    "mission file (its engine and wind data files are read too); in place of --general");
    sub->add_option("--general", req->general, "general input file");
    sub->add_option("--engine", req->engine, "engine data file");
    sub->add_option("--wind", req->wind, "wind data file");
    sub->footer("Exit status: 0 clean, 2 read error, 6 warned.");
    // The callback only checks the combination of arguments and stores the action; the caller runs
    // it later. chosen is held by reference, so it must outlive the parsing.
    sub->callback([req, &chosen, sub] {
        // The two tests are equal both when neither is given and when both are, so one comparison
        // rejects either case.
        if (req->mission.empty() == req->general.empty())
            throw CLI::ValidationError("check", "give a mission file or --general, one of them");
        // count() asks whether the option was given at all, so even an empty name beside a mission
        // is rejected.
        if (!req->mission.empty() && (sub->count("--engine") > 0 || sub->count("--wind") > 0))
            throw CLI::ValidationError("check", "a mission file names its engine and wind data files itself");
        chosen = [req](std::ostream& out, std::ostream& err) { return run_check(*req, out, err); };
    });
}

}  // namespace quorvel::cli
