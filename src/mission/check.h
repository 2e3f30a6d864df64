// The judgement of a general input's values: every field with its name, unit
// and value, and warnings about values a user almost certainly did not mean,
// each with its likely fix in the user's terms (a weight typed in kg, a time
// cost that reads as a cost index, an altitude that reads as a flight level,
// a fuel cost in cents, a column shifted in a fixed-column file). quorvel
// check prints them; every run reports them (state/result.h). The run itself
// reads and uses the values exactly as written; the check only points at them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/result.h"

namespace quorvel::mission {

class Mission;

// What a field of the general input holds, for the rules that judge it.
enum class FieldKind { option, fuel_cost, time_cost, temp_dev, heading, weight, step, range, altitude, speed };

// One field of the general input as read.
struct GeneralField {
    FieldKind kind = FieldKind::option;
    int record = 0;          // 1 to 5, the record number of the file layout
    int line = 0;            // line of the file it was read from
    int col_first = 0, col_last = 0;
    std::string name;        // as the report and the documentation call it
    std::string unit;        // empty for an option
    std::string text;        // the columns as written
    double value = 0;        // as the run reads it
    bool integer() const { return kind == FieldKind::option; }
};

// One warning: its kind (the codes are listed in docs/results.md), the field
// it is about (an index into CheckResult::fields, -1 for none) and its line
// as quorvel check prints it after "warning: ".
struct CheckWarning {
    std::string code;
    int32_t field = -1;
    std::string text;
};

// What the check found: the fields in file order and the warnings, each one
// line naming where the value is (the record, columns and field of a general
// input; the file, line and key of a mission).
struct CheckResult {
    std::vector<GeneralField> fields;
    std::vector<CheckWarning> warnings;
};

// Reads the general input file `name` and judges its values; ReadError on a
// missing or unreadable record, std::runtime_error when it cannot be opened.
CheckResult check_general(const std::string& name);
// The same for a general input given as text; `name` names it in messages.
CheckResult check_general_text(const std::string& text, const std::string& name);
// The check of a mission, whose general input `general` is
// to_general_input(m): the warnings name the mission file, the line and the
// key, and give no hint about columns (a mission file has none).
CheckResult check_mission(const Mission& m, const std::string& general);

// Where a field is: "record R, columns A-B, NAME" (with the line when it is
// not the record's number), as each warning about a general input's field
// begins.
std::string field_location(const GeneralField& f);

// The warnings as a run's result holds them: code, the key of the field
// (its mission file name), the value read and the text.
std::vector<WarningResult> warning_results(const CheckResult& c);

}  // namespace quorvel::mission
