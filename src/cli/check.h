// quorvel check: reads the general input file (and, when named, the engine
// data and wind data files) as a run reads them, lists every field of the
// general input with its name, unit and value, and warns about values a user
// almost certainly did not mean. The run itself reads and uses the values
// exactly as written; the check only points at them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quorvel::cli {

struct CheckRequest {
    std::string mission;  // mission file, in place of the general input
    std::string general;  // general input file (this or the mission)
    std::string engine;   // engine data file; empty = not checked
    std::string wind;     // wind data file; empty = not checked
};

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

// What the check found: the fields in file order and the warnings, each one
// line naming the record, the columns and the field.
struct CheckResult {
    std::vector<GeneralField> fields;
    std::vector<std::string> warnings;
};

// Reads the general input file `name` and judges its values; ReadError on a
// missing or unreadable record, std::runtime_error when it cannot be opened.
CheckResult check_general(const std::string& name);
// The same for a general input given as text; `name` names it in messages.
CheckResult check_general_text(const std::string& text, const std::string& name);

// Where a field is: "record R, columns A-B, NAME" (with the line when it is
// not the record's number), as each warning about the field begins.
std::string field_location(const GeneralField& f);

// The whole check: the listing and the warnings on out, a read error on err.
// Returns exit_orderly when clean, exit_read_error on a read error,
// exit_check_warned when it warned.
int run_check(const CheckRequest& req, std::ostream& out, std::ostream& err);

}  // namespace quorvel::cli
