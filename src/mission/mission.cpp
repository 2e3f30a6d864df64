/*
 * Keeps a mission's values by key, checks each one as it arrives, and works out what a run takes
 * from them. Each set call looks the key up, tests the value's type, fit and conflicts, and stores
 * it with its source line, so a later fault can name that line. Once the last key is set, validate
 * makes the checks that need several keys together. Defaults are not stored: value, files_of and
 * run_table_of apply them when asked, so a value held in a Mission is one that was given. Faults
 * leave as MissionError, whose message is put together here.
 */
#include "mission/mission.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "io/channel.h"
#include "io/file.h"
#include "mission/general_text.h"

namespace quorvel::mission {

namespace {

namespace fs = std::filesystem;

// The positions here are the indexes into Mission's files_ and file_lines_, so the order and the
// count of three must stay in step with those arrays.
constexpr const char* kFileKeys[3] = {"wind", "cruise_table", "engine"};

// A key that is none of the three gives 0, the index of wind, so callers must pass a known file
// key.
size_t file_index(std::string_view key) {
    for (size_t i = 0; i < 3; ++i)
        if (key == kFileKeys[i]) return i;
    return 0;
}

std::string where_text(const std::string& file, int32_t line, const std::string& key, const std::string& found) {
    std::string w = file.empty() ? std::string("mission") : printable(file);
    if (line > 0) w += ", line " + std::to_string(line);
    if (!key.empty()) w += ", key " + printable(key);
    if (!found.empty()) w += ": found " + printable(found);
    return w;
}

// " (line 7)" for a value read from a file's line 7; nothing for a value
// given on no line (a keyword argument).
std::string line_note(int32_t line) { return line > 0 ? " (line " + std::to_string(line) + ")" : std::string(); }

// The shortest text of a double that reads back as it.
std::string shortest(double x) {
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so the buffer always suffices and the error code needs no test.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

// Strings are shown in quotes so that a message tells the string "2200" from the number 2200.
std::string value_text(const Value& v) {
    struct {
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return shortest(d); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    } text;
    return std::visit(text, v);
}

// The case numbers are the positions of the alternatives in Value; reordering that variant would
// make these names wrong without a compile error.
const char* type_name(const Value& v) {
    switch (v.index()) {
        case 0: return "a boolean";
        case 1: return "an integer";
        case 2: return "a number with a fraction";
        default: return "a string";
    }
}

// The outcome of parse_decimal is not looked at, so every default in the key table must be a text
// it accepts.
Decimal decimal_of_default(const char* text) {
    Decimal d;
    parse_decimal(text, d);
    return d;
}

// The exact value m / 10^scale (m in 128 bits) rounded half away from zero
// to `to` decimals (to <= scale); false when it leaves 64 bits.
bool rounded(__int128 m, int32_t scale, int32_t to, Decimal& out) {
    // The rounding works on the magnitude and the sign is put back afterwards, which is what makes
    // halves go away from zero on both sides.
    const bool negative = m < 0;
    __int128 v = negative ? -m : m;
    const int32_t k = scale - to;
    if (k > 38) {
        v = 0;  // 10^39 is beyond every 128-bit magnitude: less than half a unit
    } else if (k > 0) {
        // At k = 38 the power still fits 128 bits. Example: 12350 at scale 3 rounded to 1 decimal
        // has p = 100, q = 123, rest = 50; since 50 >= 100 - 50, it becomes 124, that is 12.4.
        // Comparing with p - rest avoids doubling rest, which could overflow.
        __int128 p = 1;
        for (int32_t i = 0; i < k; ++i) p *= 10;
        const __int128 q = v / p, rest = v % p;
        v = q + (rest >= p - rest ? 1 : 0);
    }
    if (negative) v = -v;
    // The range is kept symmetric by leaving out INT64_MIN, so the resulting mantissa can always
    // be negated.
    if (v > INT64_MAX || v < -INT64_MAX) return false;
    out = Decimal{static_cast<int64_t>(v), to};
    // Trailing zeros after the point are dropped to give the shortest text: 4500 at scale 2
    // becomes 45 at scale 0. Zeros of a whole number stay, because the scale stops at 0.
    while (out.scale > 0 && out.mantissa % 10 == 0) {
        out.mantissa /= 10;
        --out.scale;
    }
    if (out.mantissa == 0) out.scale = 0;
    return true;
}

}  // namespace

// The base class is initialised before the members, so where_text reads the strings before they
// are moved from. Building the message in the constructor body instead would find them emptied.
MissionError::MissionError(std::string file, int32_t line, std::string key, std::string found, std::string reason)
    : std::runtime_error(where_text(file, line, key, found) + ": " + reason),
      file_(std::move(file)),
      line_(line),
      key_(std::move(key)),
      found_(std::move(found)),
      reason_(std::move(reason)) {}

// Every check comes before the first assignment of its case, so a refused value leaves the mission
// as it was. Setting a key again replaces its earlier value and line.
void Mission::set(std::string_view name, const Value& v, int32_t line) {
    const KeySpec* k = find_key(name);
    if (k == nullptr) {
        // The name is split at its first dot only to look for a hint: "mission.rang" searches near
        // table "mission" and key "rang", and a bare "rang" searches with no table.
        const size_t dot = name.find('.');
        const std::string_view table = dot == std::string_view::npos ? std::string_view() : name.substr(0, dot);
        const std::string_view key = dot == std::string_view::npos ? name : name.substr(dot + 1);
        throw MissionError(name_, line, std::string(name), value_text(v),
                           "no such key; the nearest known key is " + nearest_key(table, key));
    }
    const std::string key = full_name(*k);
    // Both helpers always throw, so the code after a call to them runs only for accepted values.
    // They report the full key name even when the caller gave the short one.
    const auto fail = [&](const std::string& why) { throw MissionError(name_, line, key, value_text(v), why); };
    const auto wrong_type = [&](const std::string& wanted) {
        fail(std::string(type_name(v)) + " where " + wanted + " is wanted");
    };
    switch (k->kind) {
        case KeyKind::field: {
            const size_t i = static_cast<size_t>(k->field);
            Decimal d;
            if (k->integer) {
                int64_t n = 0;
                // A boolean is taken for an integer field as 1 or 0, so an option can be written
                // as true. A double is refused here even when it is whole, such as 4.0.
                if (const bool* b = std::get_if<bool>(&v)) n = *b ? 1 : 0;
                else if (const int64_t* p = std::get_if<int64_t>(&v)) n = *p;
                else wrong_type("an integer");
                // The text made here is only a test of the width; the number itself is what gets
                // stored.
                if (!integer_field_text(n, k->width))
                    fail("the value does not fit the " + std::to_string(k->width) + " columns of its field");
                d = Decimal{n, 0};
            } else {
                const std::string wanted = std::string("a number (") + k->unit + ")";
                if (const int64_t* p = std::get_if<int64_t>(&v)) {
                    // An integer goes straight into the decimal, without a detour through double
                    // that would lose digits beyond 2^53.
                    d = Decimal{*p, 0};
                } else if (const double* x = std::get_if<double>(&v)) {
                    // Going through the shortest text keeps 0.15 as exactly 0.15 instead of the
                    // long binary fraction the double really holds. Infinities and NaN have no
                    // decimal and are refused first.
                    if (!std::isfinite(*x) || !parse_decimal(shortest(*x), d))
                        fail("the value does not fit the 10 columns of its field");
                } else {
                    wrong_type(wanted);
                }
                if (!real_text(d))
                    fail("the value does not fit the 10 columns of its field as a single-precision number");
            }
            // The same conflict is tested in the cost_index case, so it is caught whichever of the
            // two keys comes first.
            if (k->field == Field::time_cost && cost_index_)
                fail("a time cost and a cost index" + line_note(cost_index_line_) +
                     " are both given; give one of them");
            values_[i] = d;
            lines_[i] = line;
            return;
        }
        case KeyKind::cost_index: {
            Decimal d;
            if (const int64_t* p = std::get_if<int64_t>(&v)) d = Decimal{*p, 0};
            else if (const double* x = std::get_if<double>(&v)) {
                // No field width is tested, since the index has no field of its own. What must fit
                // is its product with the fuel cost, which may be set later, so that test waits
                // for validate.
                if (!std::isfinite(*x) || !parse_decimal(shortest(*x), d)) fail("the value is not a usable number");
            } else {
                wrong_type("a number");
            }
            const size_t t = static_cast<size_t>(Field::time_cost);
            if (values_[t])
                fail("a cost index and a time cost" + line_note(lines_[t]) + " are both given; give one of them");
            cost_index_ = d;
            cost_index_line_ = line;
            return;
        }
        case KeyKind::bracketed: {
            const bool* b = std::get_if<bool>(&v);
            if (b == nullptr) {
                wrong_type("true or false");
                return;
            }
            // Only true can conflict: bracketed = false is accepted beside any iteration, and true
            // is accepted beside "bracketed".
            if (*b && !iteration_.empty() && iteration_ != "bracketed")
                fail("bracketed = true and iteration = \"" + iteration_ + "\" (line " + std::to_string(iteration_line_) +
                     ") disagree; give one of them");
            bracketed_ = *b;
            bracketed_line_ = line;
            return;
        }
        case KeyKind::iteration: {
            const std::string* s = std::get_if<std::string>(&v);
            if (s == nullptr) {
                wrong_type("\"fitted\", \"bracketed\" or \"auto\"");
                return;
            }
            // The choice c is thrown away; the call only tests the name, and iteration_choice
            // works it out again from the stored text.
            if (IterationChoice c{}; !iteration_choice_of(*s, c))
                fail("the cost iteration must be \"fitted\", \"bracketed\" or \"auto\"");
            if (bracketed_ && *s != "bracketed")
                fail("iteration = \"" + *s + "\" and bracketed = true (line " + std::to_string(bracketed_line_) +
                     ") disagree; give one of them");
            iteration_ = *s;
            iteration_line_ = line;
            return;
        }
        case KeyKind::refine: {
            const bool* b = std::get_if<bool>(&v);
            const std::string* s = std::get_if<std::string>(&v);
            if (b != nullptr) {
                // A plain true selects the percentage form; the wide form can be reached only by
                // its name.
                refine_ = *b ? Refine::percentage : Refine::off;
            } else if (s != nullptr && *s == "wide") {
                refine_ = Refine::wide;
            } else {
                wrong_type("true, false or \"wide\"");
                return;
            }
            refine_line_ = line;
            return;
        }
        case KeyKind::strict: {
            const bool* b = std::get_if<bool>(&v);
            if (b == nullptr) {
                wrong_type("true or false");
                return;
            }
            strict_ = *b;
            strict_line_ = line;
            return;
        }
        case KeyKind::file: {
            const std::string* s = std::get_if<std::string>(&v);
            if (s == nullptr) {
                wrong_type("a file name in quotes");
                return;
            }
            if (s->empty()) fail("an empty file name");
            // The system ends a path at its first NUL, so such a name would open a different file
            // from the one shown in messages.
            if (s->find('\0') != std::string::npos) fail("a file name holding a NUL character");
            const size_t i = file_index(k->key);
            files_[i] = *s;
            file_lines_[i] = line;
            return;
        }
    }
}

// The order is the given value, then the one made from a cost index, then the default. The inner
// call for the fuel cost may itself yield a default, and it goes no deeper because that field is
// not the time cost.
std::optional<Decimal> Mission::value(Field f) const {
    const auto& g = values_[static_cast<size_t>(f)];
    if (g) return g;
    if (f == Field::time_cost && cost_index_) {
        const auto fuel = value(Field::fuel_cost);
        // A product that does not fit gives nullopt and not the default time cost; validate relies
        // on this to notice it.
        return fuel ? time_cost_of_index(*cost_index_, *fuel) : std::nullopt;
    }
    const KeySpec& k = key_of(f);
    if (k.default_value == nullptr) return std::nullopt;
    return decimal_of_default(k.default_value);
}

const std::string& Mission::file(std::string_view key) const { return files_[file_index(key)]; }

int32_t Mission::line_of(const KeySpec& k) const {
    switch (k.kind) {
        case KeyKind::field: return lines_[static_cast<size_t>(k.field)];
        case KeyKind::cost_index: return cost_index_line_;
        case KeyKind::bracketed: return bracketed_line_;
        case KeyKind::iteration: return iteration_line_;
        case KeyKind::refine: return refine_line_;
        case KeyKind::strict: return strict_line_;
        case KeyKind::file: return file_lines_[file_index(k.key)];
    }
    return 0;
}

// Any nonzero value counts as yes, and the default counts when the option was not given.
bool Mission::reads_table_back() const {
    const auto v = value(Field::read_cruise_table);
    return v && v->mantissa != 0;
}

void Mission::validate() const {
    // The stored values are tested directly, not through value, so that a default could not pass
    // for a required key.
    for (Field f : {Field::takeoff_weight, Field::range})
        if (!values_[static_cast<size_t>(f)])
            throw MissionError(name_, 0, full_name(key_of(f)), "",
                               std::string("not given; a mission must give its ") + key_of(f).meaning);
    if (reads_table_back()) {
        const int32_t option_line = lines_[static_cast<size_t>(Field::read_cruise_table)];
        // Only keys that were actually given are refused, as defaults for records 2 and 3 do no
        // harm here. The first one in key table order is reported.
        for (const KeySpec& k : key_table()) {
            const bool record23 = (k.kind == KeyKind::field && (k.record == 2 || k.record == 3) && given(k.field)) ||
                                  (k.kind == KeyKind::cost_index && cost_index_);
            if (record23)
                throw MissionError(name_, line_of(k), full_name(k), "",
                                   "given in a mission that reads its cruise table back (options.read_cruise_table" +
                                       (option_line > 0 ? " on line " + std::to_string(option_line) : std::string()) +
                                       "): the costs, temperature deviation, heading and cruise weights come from "
                                       "the cruise table file");
        }
    } else if (cost_index_ && !value(Field::time_cost)) {
        // Reached only when the table is computed, since with a table read back the loop above has
        // already refused a cost index.
        const KeySpec* k = find_key("cost_index");
        throw MissionError(name_, cost_index_line_, full_name(*k), toml_number(*cost_index_),
                           "the time cost it makes (cost index x fuel cost in cents per lb) does not fit the 10 "
                           "columns of its field");
    }
}

std::optional<Decimal> time_cost_of_index(const Decimal& cost_index, const Decimal& fuel_cost) {
    // N x (100 f): the mantissas multiplied, the scales added, less two.
    const __int128 m = static_cast<__int128>(cost_index.mantissa) * fuel_cost.mantissa;
    // Example: index 45.5 (455, scale 1) and fuel 0.15 (15, scale 2) give 6825 at scale 1 + 2 - 2
    // = 1, so 682.5 $/hr. With 45 and 1, both at scale 0, the scale is -2 and the loop turns 45
    // into 4500 at scale 0.
    int32_t scale = cost_index.scale + fuel_cost.scale - 2;
    __int128 mm = m;
    for (; scale < 0; ++scale) {
        if (mm > static_cast<__int128>(INT64_MAX) * INT64_MAX || mm < -static_cast<__int128>(INT64_MAX) * INT64_MAX)
            return std::nullopt;
        mm *= 10;
    }
    Decimal exact;
    // With both scales equal nothing is rounded; the call only narrows to 64 bits and strips
    // zeros. An exact value is preferred even if real_text has to write it in exponent form.
    if (rounded(mm, scale, scale, exact) && real_text(exact)) return exact;
    // Decimals are given up one at a time, so the first text that fits keeps the most digits. The
    // length test on the plain text keeps real_text from accepting a rounded value in exponent
    // form.
    for (int32_t to = scale; to >= 0; --to) {
        Decimal d;
        if (!rounded(mm, scale, to, d)) continue;
        const std::string t = decimal_text(d);
        if (t.size() <= static_cast<size_t>(kRealWidth) && real_text(d)) return d;
    }
    return std::nullopt;
}

MissionFiles files_of(const Mission& m) {
    const fs::path mission(m.name());
    const fs::path folder = mission.parent_path();
    auto resolved = [&](const std::string& given, const std::string& fallback) {
        const fs::path p(given.empty() ? fallback : given);
        return (p.is_absolute() || folder.empty() ? p : folder / p).string();
    };
    const std::string stem = mission.stem().empty() ? std::string("mission") : mission.stem().string();
    return {resolved(m.file("wind"), "wind.dat"), resolved(m.file("cruise_table"), stem + ".table"),
            resolved(m.file("engine"), "engine.dat")};
}

RunTable run_table_of(const Mission& m, const std::string& out_dir) {
    const fs::path beside(files_of(m).cruise_table);
    // Only the base name is kept, so a table given as "../tables/a.table" goes to a.table in the
    // output folder.
    const fs::path here = out_dir.empty() ? beside.filename() : fs::path(out_dir) / beside.filename();
    if (!m.reads_table_back()) return {here.string(), true};
    std::error_code ec;
    // The error_code form returns false instead of throwing, so a file that cannot be examined
    // counts as absent and the one beside the mission is used.
    if (fs::is_regular_file(here, ec)) return {here.string(), true};
    return {beside.string(), false};
}

void check_files(const Mission& m, const std::string* table) {
    MissionFiles f = files_of(m);
    if (table != nullptr) f.cruise_table = *table;
    const std::pair<const char*, const std::string*> files[] = {
        {"wind", &f.wind}, {"cruise_table", &f.cruise_table}, {"engine", &f.engine}};
    for (const auto& [key, path] : files) {
        const bool may_be_missing = std::string_view(key) == "cruise_table" && !m.reads_table_back();
        // errno is cleared so that the ENOENT test below cannot see a value left over from an
        // earlier call.
        errno = 0;
        const int fd = open_input(*path, Access::read);
        if (fd >= 0) {
            ::close(fd);
            continue;
        }
        // Only a missing file is excused. A table that exists but cannot be opened, for lack of
        // permission for instance, is an error for a computing run too.
        if (may_be_missing && errno == ENOENT) continue;
        const KeySpec* k = find_key("files", key);
        const std::string given = m.file(key);
        throw MissionError(m.name(), m.line_of(*k), full_name(*k), given.empty() ? "" : "\"" + given + "\"",
                           "cannot open " + printable(*path) + (given.empty() ? " (the default)" : "") + ": " +
                               system_reason(errno));
    }
}

}  // namespace quorvel::mission
