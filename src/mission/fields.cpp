/*
 * Holds one constant table of the mission-file keys and answers lookups in it by field, by name,
 * by table and key, or by record and column. Three constexpr helpers fill the rows: option for
 * 4-column integers, real for 10-column reals and other for keys with no place in the general
 * input. The lookups are linear scans that hand out references or pointers to the rows, which stay
 * valid for the whole run. For a name that matches nothing, nearest_key gives the row closest by
 * edit distance.
 */
#include "mission/fields.h"

#include <algorithm>
#include <vector>

namespace quorvel::mission {

namespace {

using F = Field;
using K = KeyKind;

// The braces fill KeySpec by position, here and in the two helpers below, so a change in the order
// of its members must be made in all three.
constexpr KeySpec option(F f, const char* key, int32_t column, const char* meaning, const char* json,
                         const char* def) {
    return {K::field, "options", key, "", meaning, json, def, f, 1, column, 4, 0, true, false, 0, 0, false};
}

// A row that leaves out bounded gets no range. positive is separate from the bounds because they
// include their ends, so a low bound of 0 would let 0 itself through.
constexpr KeySpec real(F f, const char* table, const char* key, const char* unit, int32_t record, int32_t column,
                       const char* meaning, const char* json, const char* def, bool bounded = false, double low = 0,
                       double high = 0, bool positive = false) {
    return {K::field, table, key, unit, meaning, json, def, f, record, column, 10, 2, false, bounded, low, high,
            positive};
}

// These rows carry read_cruise_table as a filler field, with record and column 0. A search by
// field must therefore test kind first, as key_of does.
constexpr KeySpec other(K kind, const char* table, const char* key, const char* unit, const char* meaning,
                        const char* json, const char* def) {
    return {kind, table, key, unit, meaning, json, def, F::read_cruise_table, 0, 0, 0, 0, false, false, 0, 0, false};
}

// The weights, range, altitudes, speeds, temperature and costs outside which
// a value is almost certainly a typing error.
constexpr double kWeightLow = 50000, kWeightHigh = 300000;
constexpr double kAltitudeLow = -2000, kAltitudeHigh = 45000;
constexpr double kSpeedLow = 100, kSpeedHigh = 450;

// The size must equal the number of rows: 20 fields and 8 other keys. A surplus row fails to
// compile, while a missing one leaves a last row of null pointers that the string comparisons
// below would read. Rows follow the mission file, not the Field order (takeoff_weight_lb of record
// 4 stands before temp_dev_k of record 2), so a Field value is no index into the table.
const std::array<KeySpec, kFields + 8> kKeys = {{
    option(F::read_cruise_table, "read_cruise_table", 1,
           "0 = compute the cruise table and write the cruise table file; nonzero = read it back from that file",
           "inputs.options.itable", "0"),
    option(F::trace, "trace", 5,
           "nonzero = the minimisers and bound searches trace their work and a read-back table is printed "
           "(with read_cruise_table nonzero only)",
           "inputs.options.itrace", "0"),
    option(F::optimise_power, "optimise_power", 9,
           "0 = optimise over speed only; nonzero = over speed and power setting", "inputs.options.vpi", "0"),
    option(F::wind_run, "wind_run", 13, "0 = no wind; nonzero = fly in the wind of the wind data file",
           "inputs.options.wind", "0"),
    option(F::fuel_model, "fuel_model", 17,
           "1 = the engine maker's curves; 2 = the tabulated TSFC chart; any other value prints no fuel-flow line",
           "inputs.options.fuel_model", "1"),
    option(F::engine_echo, "engine_echo", 21, "0 = no echo; nonzero = print every section of the engine data file",
           "inputs.options.iprint", "0"),
    option(F::limit_250_kias, "limit_250_kias", 25,
           "nonzero = in the climb below 10,000 ft the speed is limited to 250 knots indicated",
           "inputs.options.kias250", "1"),
    other(K::bracketed, "options", "bracketed", "", "true = the bracketed cost iteration (like --bracketed)", "",
          "false"),
    other(K::iteration, "options", "iteration", "",
          "the cost iteration: fitted, bracketed or auto (like --iteration)", "inputs.iteration", "\"auto\""),
    other(K::refine, "options", "refine", "",
          "true = the cheapest flight over the climb and descent's cost percentage (like --refine); \"wide\" = "
          "also over the time cost the flight is planned with (like --refine=wide)",
          "", "false"),
    other(K::strict, "options", "strict", "", "true = any warning is an input error, nothing run (like --strict)", "",
          "false"),
    real(F::fuel_cost, "costs", "fuel_cost_usd_per_lb", "$/lb", 2, 1, "fuel cost", "inputs.fuel_cost_usd_per_lb",
         "0.37", true, 0, 10, true),
    real(F::time_cost, "costs", "time_cost_usd_per_hr", "$/hr", 2, 11, "time cost", "inputs.time_cost_usd_per_hr",
         "2500.0", true, 0, 100000, true),
    other(K::cost_index, "costs", "cost_index", "",
          "in place of the time cost: time cost = cost_index x fuel cost in cents per lb", "inputs.cost_index",
          nullptr),
    real(F::takeoff_weight, "mission", "takeoff_weight_lb", "lb", 4, 1, "take-off weight",
         "inputs.takeoff_weight_lb", nullptr, true, kWeightLow, kWeightHigh),
    real(F::range, "mission", "range_nm", "NM", 4, 11, "trip range", "inputs.range_nm", nullptr, true, 50, 6000,
         true),
    real(F::temp_dev, "mission", "temp_dev_k", "K", 2, 21,
         "temperature deviation from the standard atmosphere, added at every altitude", "inputs.temp_dev_k", "0.0",
         true, -40, 40),
    real(F::heading, "mission", "heading_deg", "deg", 2, 31, "aircraft heading (used only in a wind run)",
         "inputs.heading_deg", "0.0", true, 0, 360),
    real(F::initial_altitude, "mission", "initial_altitude_ft", "ft", 5, 1, "initial altitude (start of climb)",
         "inputs.initial.altitude_ft", "1500.0", true, kAltitudeLow, kAltitudeHigh),
    real(F::initial_kias, "mission", "initial_kias", "KIAS", 5, 11, "initial speed, knots indicated",
         "inputs.initial.kias", "250.0", true, kSpeedLow, kSpeedHigh),
    real(F::final_altitude, "mission", "final_altitude_ft", "ft", 5, 21, "final altitude (end of descent)",
         "inputs.final.altitude_ft", "1500.0", true, kAltitudeLow, kAltitudeHigh),
    real(F::final_kias, "mission", "final_kias", "KIAS", 5, 31, "final speed, knots indicated", "inputs.final.kias",
         "250.0", true, kSpeedLow, kSpeedHigh),
    real(F::max_weight, "cruise", "max_lb", "lb", 3, 1, "first (heaviest) cruise weight",
         "inputs.cruise_weights.max_lb", "190000.0", true, kWeightLow, kWeightHigh),
    real(F::min_weight, "cruise", "min_lb", "lb", 3, 11, "lowest cruise weight", "inputs.cruise_weights.min_lb",
         "120000.0", true, kWeightLow, kWeightHigh),
    real(F::weight_step, "cruise", "step_lb", "lb", 3, 21, "cruise weight step", "inputs.cruise_weights.step_lb",
         "10000.0", true, 0, kWeightHigh - kWeightLow),
    other(K::file, "files", "wind", "", "wind data file (opened in every run, read in a wind run)",
          "inputs.files.wind", "\"wind.dat\""),
    other(K::file, "files", "cruise_table", "",
          "cruise table file: written by a run that computes it, else read back", "inputs.files.cruise_table",
          "the mission file's name with .table in place of its extension"),
    other(K::file, "files", "engine", "", "engine data file", "inputs.files.engine", "\"engine.dat\""),
}};

// Levenshtein distance, for the hint of an unknown key.
size_t distance(std::string_view a, std::string_view b) {
    // One row of the edit-distance table is kept: row[j] is the distance between the first i
    // characters of a and the first j of b. It starts at i = 0, where j insertions are needed.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // diag keeps the previous row's entry for j - 1, which the loop overwrites before it is
        // needed.
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            // The three candidates drop a character of a, insert one of b, or pair the two
            // characters at cost 0 or 1; "rnge" against "range" ends at 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

}  // namespace

std::span<const KeySpec> key_table() { return kKeys; }

const KeySpec& key_of(Field f) {
    for (const KeySpec& k : kKeys)
        if (k.kind == KeyKind::field && k.field == f) return k;
    return kKeys[0];  // every field has its key
}

// A dotted name is split at its first dot and searched in that table only; a second dot stays in
// the key and matches nothing. A bare name takes the first row with that key, which is unambiguous
// only while keys are unique across tables.
const KeySpec* find_key(std::string_view name) {
    const size_t dot = name.find('.');
    if (dot != std::string_view::npos) return find_key(name.substr(0, dot), name.substr(dot + 1));
    for (const KeySpec& k : kKeys)
        if (name == k.key) return &k;
    return nullptr;
}

const KeySpec* find_key(std::string_view table, std::string_view key) {
    for (const KeySpec& k : kKeys)
        if (table == k.table && key == k.key) return &k;
    return nullptr;
}

std::string full_name(const KeySpec& k) { return std::string(k.table) + "." + k.key; }

// Each edit counts 2 and a different table 1, so the table only decides between keys at equal
// distance. rnge_nm under costs scores 2 + 1 = 3 for mission.range_nm, ahead of a costs key two
// edits away at 4. On a tie the earlier row stays, and a suggestion comes back however far off the
// name is.
std::string nearest_key(std::string_view table, std::string_view key) {
    const KeySpec* best = nullptr;
    size_t best_d = 0;
    for (const KeySpec& k : kKeys) {
        // A key in another table than the one written counts a little more.
        const size_t d = distance(key, k.key) * 2 + (table == k.table ? 0 : 1);
        if (best == nullptr || d < best_d) {
            best = &k;
            best_d = d;
        }
    }
    return full_name(*best);
}

// Matches only the column where a field starts: record 2, column 11 is the time cost, while column
// 12 gives nullptr.
const KeySpec* field_at(int32_t record, int32_t first_column) {
    for (const KeySpec& k : kKeys)
        if (k.kind == KeyKind::field && k.record == record && k.first_column == first_column) return &k;
    return nullptr;
}

}  // namespace quorvel::mission
