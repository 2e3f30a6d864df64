/*
 * Turns option grids or a cases file into stored field text, and rebuilds a single case from it by
 * number. from_grids keeps the text of each grid value, while from_csv appends one record of fixed
 * length per row; CaseList::at reads either store back, choosing by from_file_. with_time_cost
 * then turns a case's cost index into a time cost, and case_general writes the fields into a copy
 * of the base. For a case with a cost index that order matters, since case_general skips the index
 * itself. A list that cannot be built comes back as false with a message, but a value too wide in
 * one file row becomes that case's error alone.
 */
#include "sweep/cases.h"

#include <charconv>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "io/reader.h"

#include "mission/mission.h"

namespace quorvel::sweep {

namespace {

struct InputInfo {
    Input input;
    Field field;
    const char* column;
    const char* option;
};

// Record 2: fuel cost, time cost, temperature deviation, heading (10
// columns each); record 4: take-off weight, range.
constexpr std::array<InputInfo, kInputs> kInfo = {{
    {Input::range, {4, 11, 10}, "range_nm", "range"},
    {Input::takeoff_weight, {4, 1, 10}, "takeoff_weight_lb", "takeoff-weight"},
    {Input::time_cost, {2, 11, 10}, "time_cost_usd_per_hr", "time-cost"},
    {Input::cost_index, {0, 0, 20}, "cost_index", "cost-index"},
    {Input::fuel_cost, {2, 1, 10}, "fuel_cost_usd_per_lb", "fuel-cost"},
    {Input::temp_dev, {2, 21, 10}, "temp_dev_k", "temp-dev"},
    {Input::heading, {2, 31, 10}, "heading_deg", "heading"},
}};

// Indexes the table by the enum's value, so the rows of kInfo must stay in the order of Input; a
// row out of place would give an input another one's field and names.
const InputInfo& info(Input in) { return kInfo[static_cast<size_t>(in)]; }

// The result is a view into the argument's characters, so it must not outlive them.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The text must be no longer than width: the subtraction is unsigned and would wrap to a huge
// count of blanks. from_csv compares the sizes before it calls.
std::string right_justified(std::string_view t, int32_t width) {
    return std::string(static_cast<size_t>(width) - t.size(), ' ') + std::string(t);
}

// The cells of one CSV line: comma-separated, a cell may be enclosed in
// double quotes (a doubled quote inside stands for one). False for an
// unterminated quote.
bool csv_cells(std::string_view line, std::vector<std::string>& cells) {
    cells.clear();
    std::string cell;
    size_t i = 0;
    for (;;) {
        cell.clear();
        while (i < line.size() && line[i] == ' ') ++i;
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (;;) {
                if (i >= line.size()) return false;
                if (line[i] == '"') {
                    // A doubled quote is tested before the closing one, so "a""b" reads as a"b and
                    // the cell goes on.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        cell += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += line[i++];
            }
            while (i < line.size() && line[i] != ',') cell += line[i++];
        } else {
            while (i < line.size() && line[i] != ',') cell += line[i++];
        }
        // Text between a closing quote and the next comma has been joined to the cell, and blanks
        // at either end go even if they stood inside the quotes.
        cells.emplace_back(trimmed(cell));
        // The end is tested before the comma is passed, so a line ending in a comma gets one more,
        // empty cell: "250," makes two cells.
        if (i >= line.size()) return true;
        ++i;  // the comma
    }
}

}  // namespace

Field field_of(Input in) { return info(in).field; }
const char* column_name(Input in) { return info(in).column; }
const char* option_name(Input in) { return info(in).option; }

std::optional<Input> input_of_column(std::string_view name) {
    for (const InputInfo& i : kInfo)
        if (name == i.column) return i.input;
    return std::nullopt;
}

std::string case_general(const GeneralText& base, const Case& c) {
    GeneralText g = base;
    for (Input in : kAllInputs) {
        const auto& t = c.text[static_cast<size_t>(in)];
        if (!t) continue;
        const Field f = field_of(in);
        // Record 0 marks the cost index, which has no field to write; it reaches the text only
        // through the time cost that with_time_cost made of it.
        if (f.record > 0) g.put(f.record, f.first_column, *t);
    }
    return g.str();
}

Case with_time_cost(const GeneralText& base, Case c, const std::optional<Decimal>& base_cost_index) {
    auto& index = c.text[static_cast<size_t>(Input::cost_index)];
    auto& time = c.text[static_cast<size_t>(Input::time_cost)];
    // The base's index steps in only when the case gives neither value, so a time cost of the
    // case's own is never replaced by it. It is stored in the case, which therefore carries the
    // index on to its readers.
    if (!index && !time && base_cost_index) index = field_text(*base_cost_index, field_of(Input::cost_index).width);
    // Without an index there is nothing to convert, and an error the case already has is kept
    // rather than overwritten by a later one.
    if (!index || !c.error.empty()) return c;
    Decimal ci;
    if (!parse_decimal(*index, ci)) {
        c.error = "the cost index '" + std::string(trimmed(*index)) + "' is not a number";
        return c;
    }
    const auto& own_fuel = c.text[static_cast<size_t>(Input::fuel_cost)];
    const Field ff = field_of(Input::fuel_cost);
    const std::string fuel_text = own_fuel ? *own_fuel : base.columns(ff.record, ff.first_column, ff.width);
    const auto fuel = field_decimal(fuel_text, 2);
    if (!fuel) {
        c.error = "the fuel cost '" + std::string(trimmed(fuel_text)) + "' is not a number to make the time cost of "
                  "the cost index " + decimal_text(ci) + " from";
        return c;
    }
    // An index of 45 at 0.30 $/lb is 45 times 30 cents, a time cost of 1350. Both this step and
    // the fitting into the field can fail, and the two share one message.
    const auto cost = mission::time_cost_of_index(ci, *fuel);
    const auto t = cost ? field_text(*cost, field_of(Input::time_cost).width) : std::nullopt;
    if (!t) {
        c.error = "the time cost of the cost index " + decimal_text(ci) + " at a fuel cost of " +
                  decimal_text(*fuel) + " $/lb does not fit the 10 columns of its field";
        return c;
    }
    time = t;
    return c;
}

bool CaseList::from_grids(const std::array<std::vector<Decimal>, kInputs>& grids, int64_t max_cases, CaseList& out,
                          std::string& error) {
    CaseList l;
    // One is the neutral start of the product: with no grid at all the list holds a single case,
    // the base unchanged.
    l.size_ = 1;
    for (Input in : kAllInputs) {
        const auto& g = grids[static_cast<size_t>(in)];
        for (const Decimal& v : g) {
            const auto t = field_text(v, field_of(in).width);
            if (!t) {
                error = "--" + std::string(option_name(in)) + ": the value " + decimal_text(v) +
                        " does not fit the " + std::to_string(field_of(in).width) + " columns of its field";
                return false;
            }
            l.grids_[static_cast<size_t>(in)].push_back(*t);
        }
        if (!g.empty()) {
            // Dividing the limit instead of multiplying the size keeps the test free of overflow.
            // With a limit of 100, 12 cases so far and a grid of 9 values, 100 / 9 is 11 and 12
            // exceeds it, so the 108 cases are refused.
            if (l.size_ > max_cases / static_cast<int64_t>(g.size())) {
                error = "the grid has more than " + std::to_string(max_cases) + " cases";
                return false;
            }
            l.size_ *= static_cast<int64_t>(g.size());
        }
    }
    out = std::move(l);
    return true;
}

namespace {

// none means the stream ended before any character of a line; a last line without a line end still
// counts as ended, and so does an empty line within the file.
enum class CsvLine { ended, too_long, bare_cr, none };

// One line of a cases file into `line`, without its line end (LF or CR LF);
// bare_cr for a carriage return that no line feed follows.
CsvLine csv_line(std::streambuf& in, std::string& line) {
    using traits = std::streambuf::traits_type;
    line.clear();
    for (;;) {
        const auto c = in.sbumpc();
        if (traits::eq_int_type(c, traits::eof())) return line.empty() ? CsvLine::none : CsvLine::ended;
        if (c == '\n') return CsvLine::ended;
        if (c == '\r') {
            // Only peeks, so the character after the carriage return is consumed just when it is
            // the line feed. A carriage return as the file's last character ends its line too.
            const auto next = in.sgetc();
            if (traits::eq_int_type(next, traits::eof())) return CsvLine::ended;
            if (next != '\n') return CsvLine::bare_cr;
            in.sbumpc();
            return CsvLine::ended;
        }
        // Tested before the character is added, so the buffer stays bounded even for a file
        // without line ends. The rest of the line is left unread, and from_csv stops there.
        if (line.size() >= kMaxCasesLine) return CsvLine::too_long;
        line.push_back(traits::to_char_type(c));
    }
}

}  // namespace

bool CaseList::from_csv(std::streambuf& in, const std::string& name, int64_t max_cases, CaseList& out,
                        std::string& error) {
    using traits = std::streambuf::traits_type;
    CaseList l;
    l.from_file_ = true;
    std::vector<std::string> cells;
    std::string line;
    int64_t line_no = 0;
    bool have_header = false;
    const std::string file = shown(name);
    // A byte-order mark (UTF-8, as some spreadsheets write it) is no part of
    // the first column's name.
    static constexpr char bom[] = "\xef\xbb\xbf";
    for (size_t k = 0; k < 3; ++k) {
        // Each byte is peeked at and consumed only if it matches, so nothing has to be put back
        // into the stream. After EF BB and then another byte, the first two go to the front of the
        // line and csv_line starts at the third. to_int_type keeps bytes above 127 from comparing
        // as negative numbers.
        if (traits::eq_int_type(in.sgetc(), traits::to_int_type(bom[k]))) {
            in.sbumpc();
        } else {
            if (k > 0) line.assign(bom, k);  // not a mark: the bytes read are the line's
            break;
        }
    }
    for (;;) {
        std::string rest;
        const CsvLine got = csv_line(in, rest);
        // The end of the file stops the loop only if no bytes from the mark test are waiting;
        // those still make a line.
        if (got == CsvLine::none && line.empty()) break;
        line += rest;
        ++line_no;
        const std::string where = file + ", line " + std::to_string(line_no);
        // The length is tested again because the bytes kept from the mark test come on top of what
        // csv_line counted.
        if (got == CsvLine::too_long || line.size() > kMaxCasesLine) {
            error = where + ": longer than " + std::to_string(kMaxCasesLine) + " characters";
            return false;
        }
        if (got == CsvLine::bare_cr) {
            error = where + ": a carriage return without a line feed after it: lines ended by a carriage "
                            "return alone are not read (end them with a line feed, or CR LF)";
            return false;
        }
        const std::string text = std::move(line);
        line.clear();
        // Blank lines are skipped but still counted, so messages name the line as an editor shows
        // it. In a file of one column, an empty value must therefore be written as "" to make a
        // case.
        if (trimmed(text).empty()) continue;
        if (!csv_cells(trimmed(text), cells)) {
            error = where + ": a quoted value is not closed";
            return false;
        }
        if (!have_header) {
            have_header = true;
            std::array<bool, kInputs> seen{};
            for (const std::string& c : cells) {
                const auto in_col = input_of_column(c);
                if (!in_col) {
                    error = where + ": '" + shown(c) + "' is not an input column; the columns are range_nm, " +
                            "takeoff_weight_lb, time_cost_usd_per_hr, cost_index, fuel_cost_usd_per_lb, temp_dev_k " +
                            "and heading_deg";
                    return false;
                }
                if (seen[static_cast<size_t>(*in_col)]) {
                    error = where + ": the column " + c + " is given twice";
                    return false;
                }
                seen[static_cast<size_t>(*in_col)] = true;
                l.columns_.push_back(*in_col);
            }
            // with_time_cost would write the index's result over the time cost given, so a file
            // may carry only one of the two.
            if (seen[static_cast<size_t>(Input::time_cost)] && seen[static_cast<size_t>(Input::cost_index)]) {
                error = where + ": the columns time_cost_usd_per_hr and cost_index both give the time cost; give "
                                "one of them";
                return false;
            }
            continue;
        }
        if (cells.size() != l.columns_.size()) {
            error = where + ": " + std::to_string(cells.size()) + " values where the header has " +
                    std::to_string(l.columns_.size()) + " columns";
            return false;
        }
        if (l.size_ >= max_cases) {
            error = where + ": more than " + std::to_string(max_cases) +
                    " cases, the most a sweep takes (split the file into several sweeps)";
            return false;
        }
        // Raised before the values are read, so that size_ is this row's case number, the key of
        // its entry in errors_.
        ++l.size_;
        uint8_t given = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            const Input col = l.columns_[i];
            const std::string& v = cells[i];
            const int32_t width = field_of(col).width;
            std::optional<std::string> t;
            if (!v.empty()) {
                Decimal d;
                // A number too wide for its field is an error even if its raw text would fit; only
                // text that is no number is taken as it stands.
                if (parse_decimal(v, d)) t = field_text(d, width);
                else if (v.size() <= static_cast<size_t>(width)) t = right_justified(v, width);
                // Keeps the first error of the row and reads on, because the remaining columns
                // must still add their text to the record.
                if (!t && !l.errors_.count(l.size_))
                    l.errors_[l.size_] = where + ": the value '" + shown(v) + "' of " + column_name(col) +
                                         " does not fit the " + std::to_string(width) + " columns of its field";
            }
            // One bit per header column. The columns are distinct and never hold both time cost
            // and cost index, so at most six bits of the eight are used.
            if (t) given = static_cast<uint8_t>(given | (1u << i));
            // Blanks stand in for a missing value to keep all records the same length, which at()
            // relies on to find a row by multiplication.
            l.row_text_ += t ? *t : std::string(static_cast<size_t>(width), ' ');
        }
        l.given_.push_back(given);
    }
    if (!have_header) {
        error = file + ": no header line";
        return false;
    }
    if (l.size_ == 0) {
        error = file + ": no case after the header";
        return false;
    }
    out = std::move(l);
    return true;
}

bool CaseList::from_csv(std::string_view text, const std::string& name, CaseList& out, std::string& error) {
    std::stringbuf in{std::string(text)};
    return from_csv(in, name, std::numeric_limits<int64_t>::max(), out, error);
}

Case CaseList::at(int64_t n) const {
    Case c;
    c.number = n;
    if (from_file_) {
        if (n < 1 || n > size_) throw std::out_of_range("no such case");
        const size_t row = static_cast<size_t>(n - 1);
        // With the columns range_nm (10 wide) and cost_index (20 wide) a record is 30 characters,
        // so case 3 starts at 60 and its cost index at 70.
        size_t at = row * row_width();
        for (size_t i = 0; i < columns_.size(); ++i) {
            const size_t width = static_cast<size_t>(field_of(columns_[i]).width);
            // A value not given stays nullopt instead of becoming its stored blanks, which would
            // otherwise blank out the base's field.
            if ((given_[row] >> i) & 1u) c.text[static_cast<size_t>(columns_[i])] = row_text_.substr(at, width);
            at += width;
        }
        if (const auto e = errors_.find(n); e != errors_.end()) c.error = e->second;
        return c;
    }
    // Mixed radix over the grids, the last input fastest.
    int64_t rest = n - 1;
    // Here n must lie in 1..size(). With 2 ranges and 3 headings, case 5 leaves rest at 4: heading
    // takes index 4 % 3 = 1, rest becomes 1, and range takes index 1, the second value of both.
    for (size_t k = kInputs; k-- > 0;) {
        const auto& g = grids_[k];
        if (g.empty()) continue;
        const int64_t size = static_cast<int64_t>(g.size());
        c.text[k] = g[static_cast<size_t>(rest % size)];
        rest /= size;
    }
    return c;
}

bool parse_shard(std::string_view text, Shard& out, std::string& error) {
    const size_t slash = text.find('/');
    // The whole text must be used up, so "2x", " 2" and "+2" fail, as does a number too large for
    // 64 bits. A second slash fails the same way, as part of N.
    auto number = [](std::string_view t, int64_t& v) {
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        return !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size();
    };
    Shard s;
    if (slash == std::string_view::npos || !number(text.substr(0, slash), s.k) || !number(text.substr(slash + 1), s.n) ||
        s.n < 1 || s.k < 1 || s.k > s.n) {
        error = "--shard: '" + std::string(text) + "' is not K/N with 1 <= K <= N";
        return false;
    }
    // Set only once all is checked, so a failed parse leaves the caller's shard as it was. 3/4
    // then has the cases 3, 7, 11 and so on.
    out = s;
    return true;
}

}  // namespace quorvel::sweep
