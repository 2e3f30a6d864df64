// The cases of a sweep: the inputs a sweep can vary, the field of the
// general input that holds each, the editing of a general input to a case's
// values, and the list of cases, from a grid of option values or from a CSV
// file, with the cases of one shard.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <streambuf>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mission/decimal.h"
#include "mission/general_text.h"

namespace quorvel::sweep {

// The general-input field editing lives below the sweep, with the mission file.
using mission::Decimal;
using mission::decimal_text;
using mission::field_text;
using mission::GeneralText;
using mission::parse_decimal;
using mission::parse_grid;
using mission::field_decimal;

// The inputs in grid order (the last varies fastest), which is also the
// order of their columns in the output. The cost index is no field of its
// own: it stands in the time cost's place (the two are never swept
// together) and makes the case's time cost from its fuel cost.
enum class Input : int32_t { range = 0, takeoff_weight, time_cost, cost_index, fuel_cost, temp_dev, heading };
inline constexpr size_t kInputs = 7;
inline constexpr std::array<Input, kInputs> kAllInputs = {Input::range,     Input::takeoff_weight, Input::time_cost,
                                                          Input::cost_index, Input::fuel_cost,     Input::temp_dev,
                                                          Input::heading};

// Where an input lives in a general input that computes its cruise table:
// record (1-based line), first column (1-based) and width of its real field.
// The cost index has record 0 (no field) and the width its value may take.
struct Field {
    int32_t record;
    int32_t first_column;
    int32_t width;
};
Field field_of(Input in);
// Column name in the output and in a cases file: "range_nm", ...
const char* column_name(Input in);
// Option of the command line without its dashes: "range", ...
const char* option_name(Input in);
std::optional<Input> input_of_column(std::string_view name);

// One case: its number over the whole sweep (1-based) and, for every input,
// the text to write into its field (right-justified to the field width), or
// nullopt to keep the base's field.
struct Case {
    int64_t number = 0;
    std::array<std::optional<std::string>, kInputs> text;
    // A value of this case that cannot be written into its field: the case
    // is not run, and its row carries this message with status read_error.
    std::string error;
};

// The general input of a case: the base with the case's fields written.
std::string case_general(const GeneralText& base, const Case& c);

// The case with the time cost its cost index makes, written into the time
// cost's field: the index times the fuel cost in cents per lb, the fuel cost
// being the case's own or the base's (mission::time_cost_of_index rounds
// it). A case without a time cost or cost index of its own takes
// `base_cost_index` when there is one (a mission file that gives a cost
// index). A time cost that cannot be made is the case's error.
Case with_time_cost(const GeneralText& base, Case c, const std::optional<Decimal>& base_cost_index = std::nullopt);

// The case list: the combinations of the grids of the inputs (an input
// without a grid keeps its base value), in grid order, or the rows of a
// cases file.
class CaseList {
public:
    // Grids by input; an empty grid means the input is not swept. False,
    // with the reason in `error`, when a value does not fit its field or the
    // combinations number more than max_cases.
    static bool from_grids(const std::array<std::vector<Decimal>, kInputs>& grids, int64_t max_cases,
                           CaseList& out, std::string& error);
    // Rows of a cases file: a header of input column names, then one row of
    // values per case. A value that reads as a number is written with its
    // decimal point; an empty value keeps the base's; any other text is
    // written as it stands, so the run reads it and reports what it finds.
    // False, with the reason in `error` (naming `name` and the line), for a
    // header that is not made of distinct input column names (or that has
    // both a time cost and a cost index), a row of the wrong number of
    // values, or a file without a row.
    // The file is read line by line: a line longer than kMaxCasesLine
    // characters, a carriage return inside a line (a file whose lines end in
    // a carriage return alone), or more than max_cases rows end the reading
    // there; a byte-order mark before the header is passed over. Text of the
    // file echoed in a message is made printable and cut short.
    static bool from_csv(std::streambuf& in, const std::string& name, int64_t max_cases, CaseList& out,
                         std::string& error);
    static bool from_csv(std::string_view text, const std::string& name, CaseList& out, std::string& error);

    int64_t size() const { return size_; }
    // Case number n (1-based).
    Case at(int64_t n) const;

private:
    size_t row_width() const {
        size_t w = 0;
        for (Input in : columns_) w += static_cast<size_t>(field_of(in).width);
        return w;
    }
    int64_t size_ = 0;
    std::array<std::vector<std::string>, kInputs> grids_;  // field text of each grid value
    // A cases file's rows, kept compact (a million of them fit in some tens
    // of MB): for each row, the field text of every header column
    // (field-width characters each, blank when the value is empty) and a bit
    // per column for the values given; the few rows' errors by row number.
    std::vector<Input> columns_;
    std::string row_text_;
    std::vector<uint8_t> given_;
    std::map<int64_t, std::string> errors_;
    bool from_file_ = false;
};

// Longest line of a cases file, without its line end.
inline constexpr size_t kMaxCasesLine = 4096;

// A shard K/N of the cases: those with (number - 1) mod N = K - 1.
struct Shard {
    int64_t k = 1, n = 1;
    bool has(int64_t number) const { return (number - 1) % n == k - 1; }
};
// Parses "K/N" with 1 <= K <= N; false, with the reason, otherwise.
bool parse_shard(std::string_view text, Shard& out, std::string& error);

}  // namespace quorvel::sweep
