// A mission by name: the general input's fields as named keys with units,
// read from a TOML mission file or set one by one, and turned into the
// general input text a run reads (and back).
//
//   Mission m = read_mission("flights/m1.toml");     // MissionError on any fault
//   std::string general = to_general_input(m);       // the fixed-column text
//   MissionFiles f = files_of(m);                    // wind, table, engine paths
//
//   Mission k;                                       // every default
//   k.set("takeoff_weight_lb", 160000.0);
//   k.set("range_nm", int64_t{2200});
//   k.set("cost_index", 45.0);
//   std::string toml = to_toml(k);
//
// A value is kept as the exact decimal it was typed as (a double by its
// shortest text), and written into its field with its decimal point, so the
// run reads what the mission says. What a mission does not give takes the
// default of its key (mission/fields.h); the take-off weight and the range
// must be given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "mission/decimal.h"
#include "mission/fields.h"
#include "state/result.h"

namespace quorvel::mission {

// A fault in a mission: the file (as named by the caller), the line (1-based;
// 0 when it concerns no line, as a missing key or a file that cannot be
// opened), the key ("mission.range_nm"; empty for a fault of no key, as a
// TOML syntax error), the value found (as written, shown printable; empty
// when none) and what is wrong. what() puts them on one line:
//   "m1.toml, line 7, key mission.range_nm: found "2200 NM": a string where a number (NM) is wanted"
class MissionError : public std::runtime_error {
public:
    MissionError(std::string file, int32_t line, std::string key, std::string found, std::string reason);
    const std::string& file() const { return file_; }
    int32_t line() const { return line_; }
    const std::string& key() const { return key_; }
    const std::string& found() const { return found_; }
    const std::string& reason() const { return reason_; }

private:
    std::string file_;
    int32_t line_;
    std::string key_, found_, reason_;
};

// A value given for a key: a TOML value or a keyword argument.
using Value = std::variant<bool, int64_t, double, std::string>;

class Mission {
public:
    Mission() = default;

    // Sets the key `name` ("range_nm" or "mission.range_nm") to v.
    // MissionError naming the key (and `line` and the mission's name) when
    // there is no such key, when v is of the wrong type for it, or when it
    // does not fit its field (a real field is 10 columns with its decimal
    // point, an integer field 4); a cost index together with a time cost is
    // an error too. `line` is the mission file's line the value was read
    // from (0 for none), kept for messages and `quorvel check`.
    void set(std::string_view name, const Value& v, int32_t line = 0);

    // The value of a field as given; nullopt when not given.
    const std::optional<Decimal>& given(Field f) const { return values_[static_cast<size_t>(f)]; }
    // The value a run reads: as given, else the default; for the time cost,
    // the one a cost index makes (see time_cost_of_index). nullopt for a
    // required field that is not given.
    std::optional<Decimal> value(Field f) const;
    const std::optional<Decimal>& cost_index() const { return cost_index_; }
    bool bracketed() const { return bracketed_; }
    // The cost iteration as given by `iteration` ("fitted", "bracketed",
    // "auto"); empty when not given.
    const std::string& iteration() const { return iteration_; }
    // The cost iteration a run of the mission flies: `iteration` when
    // given, else the bracketed one for bracketed = true, else auto.
    IterationChoice iteration_choice() const {
        IterationChoice c = bracketed_ ? IterationChoice::bracketed : IterationChoice::automatic;
        iteration_choice_of(iteration_, c);  // an empty or unknown name leaves c as it is
        return c;
    }
    // [options] refine: false (or not given), true, or "wide".
    enum class Refine : int32_t { off = 0, percentage, wide };
    Refine refine() const { return refine_; }
    bool strict() const { return strict_; }
    // A file name as given (relative to the mission file's folder); empty
    // when not given.
    const std::string& file(std::string_view key) const;
    // Line of the mission file a key was given on; 0 when not given there.
    int32_t line_of(const KeySpec& k) const;

    // The name the mission is known by in messages (the mission file as
    // given) and its folder, against which [files] are resolved.
    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }

    // True when record 1 asks for the cruise table to be read back: the
    // general input then holds records 1, 4 and 5 only.
    bool reads_table_back() const;

    // MissionError when the mission cannot stand for a general input: a
    // required key not given (line 0), a key of records 2 and 3 given in a
    // mission that reads its cruise table back (those values come from the
    // cruise table file), a time cost from the cost index that does not fit.
    void validate() const;

private:
    friend Mission mission_of_general(std::string_view, const std::string&);
    std::string name_;
    std::array<std::optional<Decimal>, kFields> values_;
    std::array<int32_t, kFields> lines_{};
    std::optional<Decimal> cost_index_;
    int32_t cost_index_line_ = 0;
    bool bracketed_ = false;
    int32_t bracketed_line_ = 0;
    std::string iteration_;
    int32_t iteration_line_ = 0;
    Refine refine_ = Refine::off;
    int32_t refine_line_ = 0;
    bool strict_ = false;
    int32_t strict_line_ = 0;
    std::array<std::string, 3> files_;  // wind, cruise_table, engine
    std::array<int32_t, 3> file_lines_{};
};

// The time cost a cost index N stands for at fuel cost f $/lb: N x (100 f)
// $/hr, computed exactly in decimal and, when that is too long for the
// 10 columns of the field, rounded half away from zero to the most decimals
// that fit. nullopt when even the whole dollars do not fit.
std::optional<Decimal> time_cost_of_index(const Decimal& cost_index, const Decimal& fuel_cost);

// Parses a mission file's text; `name` names it in messages and gives the
// default cruise table name. MissionError on a TOML syntax error, an unknown
// table or key (with the nearest known key as a hint), a value of the wrong
// type or that does not fit its field, a cost index with a time cost, a
// missing required key.
Mission parse_mission(std::string_view toml_text, const std::string& name);

// Longest mission file read, in bytes (its lines are bounded as every
// input's, io/channel.h).
inline constexpr size_t kMaxMissionBytes = 1 << 20;

// Reads the mission file `path` with the bounded reader of every input (a
// regular file or a character device, lines of at most kMaxRecordLength
// characters, at most kMaxMissionBytes) and parses it; MissionError when
// it cannot be opened or read, and as parse_mission.
Mission read_mission(const std::string& path);

// The three files of a mission, resolved against the folder of the mission
// file (a name that is absolute stays as it is), each default applied:
// wind.dat, engine.dat and the mission file's name with .table in place of
// its extension.
struct MissionFiles {
    std::string wind, cruise_table, engine;
};
MissionFiles files_of(const Mission& m);

// The cruise table file a run of the mission with its outputs in `out_dir`
// ("" = the current folder) uses. The table is one of the run's outputs: a
// run that computes it writes it there, under the base name of
// files_of(m).cruise_table; a run that reads it back reads the file of that
// name there when there is one, else the one beside the mission file. So a
// mission file is run from any folder (an installed example too) without
// writing beside it.
struct RunTable {
    std::string path;
    bool in_output_folder = false;
};
RunTable run_table_of(const Mission& m, const std::string& out_dir);

// MissionError naming the [files] key (and its line) of the first file of
// files_of(m) that a run could not open: the wind and engine data files must
// open for reading, and so must the cruise table file of a mission that
// reads it back (a computing run creates a missing one). `table`, when
// given, is the cruise table file the run uses in place of files_of's.
void check_files(const Mission& m, const std::string* table = nullptr);

// The general input text a run of the mission reads: records 1 to 5 (1, 4
// and 5 when it reads its cruise table back), each field right-justified in
// its columns, every real with its decimal point, lines ending in "\n".
// MissionError as Mission::validate.
std::string to_general_input(const Mission& m);

// The general input `text` as a mission: every field as the run reads it
// (the records it reads and nothing else), each real as the shortest decimal
// that reads back as the same single-precision value. ReadError (io/reader.h)
// naming `name` where the run would stop on it.
Mission mission_of_general(std::string_view text, const std::string& name);

// A mission file's text: every key of the mission with the value it takes
// (a required key not given is left out; a read-back mission has no
// [costs] and [cruise]), one per line, in the tables of the key table, with
// the unit as a comment.
std::string to_toml(const Mission& m);

// The general input text as a mission file's text (the [files] as given in
// `files`, empty names left to their defaults).
std::string to_toml(std::string_view general_text, const std::string& name, const MissionFiles& files = {});

}  // namespace quorvel::mission
