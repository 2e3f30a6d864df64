// The keys of a mission file: every field of the general input by the name
// and unit of quorvel.json's `inputs`, with its place in the fixed columns,
// its default and the range outside which `quorvel check` warns, and the
// keys that stand beside the fields (the cost index, the bracketed
// iteration, the three file names).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::mission {

// The fields of the general input, in file order.
enum class Field : int32_t {
    read_cruise_table = 0,  // record 1
    trace,
    optimise_power,
    wind_run,
    fuel_model,
    engine_echo,
    limit_250_kias,
    fuel_cost,  // record 2
    time_cost,
    temp_dev,
    heading,
    max_weight,  // record 3
    min_weight,
    weight_step,
    takeoff_weight,  // record 4
    range,
    initial_altitude,  // record 5
    initial_kias,
    final_altitude,
    final_kias,
};
inline constexpr size_t kFields = 20;

enum class KeyKind {
    field,       // a field of the general input
    cost_index,  // [costs] cost_index: the time cost as a multiple of the fuel cost
    bracketed,   // [options] bracketed: the bracketed cost iteration (not a field)
    iteration,   // [options] iteration: fitted, bracketed or auto (not a field)
    refine,      // [options] refine: the refinement of the flight, true or "wide" (not a field)
    strict,      // [options] strict: any warning an input error (not a field)
    file,        // [files]: a file name, relative to the mission file's folder
};

struct KeySpec {
    KeyKind kind;
    const char* table;  // "options", "costs", "mission", "cruise", "files"
    const char* key;    // unique over all tables: "range_nm"
    const char* unit;   // "NM"; "" for an option, a count or a name
    const char* meaning;
    const char* json;   // where quorvel.json's inputs hold it: "inputs.range_nm"; "" for none
    // The value a mission takes when it does not give the key, as written in
    // a mission file; nullptr when the key must be given (the take-off
    // weight and the range) or, for cost_index, has no default.
    const char* default_value;
    // Fields only: the place of the field in the general input.
    Field field = Field::read_cruise_table;
    int32_t record = 0;            // 1 to 5
    int32_t first_column = 0;      // 1-based
    int32_t width = 0;             // 4 for an integer field, 10 for a real one
    int32_t implied_decimals = 0;  // 2 for a real field
    bool integer = false;
    // The range `quorvel check` accepts without a warning (the bounds
    // themselves included); `positive`: a value of zero or below is warned.
    bool bounded = false;
    double low = 0, high = 0;
    bool positive = false;
};

// Every key in the order a mission file lists them.
std::span<const KeySpec> key_table();

// The key of a field.
const KeySpec& key_of(Field f);

// The key named `name`, either bare ("range_nm") or with its table
// ("mission.range_nm"); nullptr when there is none.
const KeySpec* find_key(std::string_view name);
// The key `key` of table `table`; nullptr when that table has no such key.
const KeySpec* find_key(std::string_view table, std::string_view key);

// "table.key", as messages name a key.
std::string full_name(const KeySpec& k);

// The known "table.key" nearest to `name` (table and key as written, the
// table possibly empty), for the hint of a message about an unknown key.
std::string nearest_key(std::string_view table, std::string_view key);

// The field (if any) that starts at `first_column` of `record`.
const KeySpec* field_at(int32_t record, int32_t first_column);

}  // namespace quorvel::mission
