#include "mission/mission.h"

#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <vector>

#include "io/channel.h"
#include "io/file.h"
#include "io/reader.h"
#include "mission/general_text.h"

namespace quorvel::mission {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kRealWidth = 10;
constexpr const char* kFileKeys[3] = {"wind", "cruise_table", "engine"};

size_t file_index(std::string_view key) {
    for (size_t i = 0; i < 3; ++i)
        if (key == kFileKeys[i]) return i;
    return 0;
}

std::string where_text(const std::string& file, int32_t line, const std::string& key, const std::string& found) {
    std::string w = file.empty() ? std::string("mission") : printable(file);
    if (line > 0) w += ", line " + std::to_string(line);
    if (!key.empty()) w += ", key " + key;
    if (!found.empty()) w += ": found " + printable(found);
    return w;
}

// The shortest text of a double that reads back as it.
std::string shortest(double x) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

std::string value_text(const Value& v) {
    struct {
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return shortest(d); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    } text;
    return std::visit(text, v);
}

const char* type_name(const Value& v) {
    switch (v.index()) {
        case 0: return "a boolean";
        case 1: return "an integer";
        case 2: return "a number with a fraction";
        default: return "a string";
    }
}

// The text of a real field for d, checked to read back as a finite single-
// precision value; nullopt when it does not fit.
std::optional<std::string> real_text(const Decimal& d) {
    const auto t = field_text(d, kRealWidth);
    if (!t) return std::nullopt;
    float f = 0;
    if (!parse_real_field(*t, 2, f) || !std::isfinite(f)) return std::nullopt;
    return t;
}

Decimal decimal_of_default(const char* text) {
    Decimal d;
    parse_decimal(text, d);
    return d;
}

// The exact value m / 10^scale (m in 128 bits) rounded half away from zero
// to `to` decimals (to <= scale); false when it leaves 64 bits.
bool rounded(__int128 m, int32_t scale, int32_t to, Decimal& out) {
    const bool negative = m < 0;
    __int128 v = negative ? -m : m;
    const int32_t k = scale - to;
    if (k > 38) {
        v = 0;  // 10^39 is beyond every 128-bit magnitude: less than half a unit
    } else if (k > 0) {
        __int128 p = 1;
        for (int32_t i = 0; i < k; ++i) p *= 10;
        const __int128 q = v / p, rest = v % p;
        v = q + (rest >= p - rest ? 1 : 0);
    }
    if (negative) v = -v;
    if (v > INT64_MAX || v < -INT64_MAX) return false;
    out = Decimal{static_cast<int64_t>(v), to};
    while (out.scale > 0 && out.mantissa % 10 == 0) {
        out.mantissa /= 10;
        --out.scale;
    }
    if (out.mantissa == 0) out.scale = 0;
    return true;
}

// The line `line` (1-based) of text.
std::string line_of_text(std::string_view text, int32_t line) {
    size_t pos = 0;
    for (int32_t l = 1; l < line && pos != std::string_view::npos; ++l) {
        pos = text.find('\n', pos);
        if (pos != std::string_view::npos) ++pos;
    }
    if (pos == std::string_view::npos || pos > text.size()) return {};
    std::string_view rest = text.substr(pos);
    rest = rest.substr(0, rest.find('\n'));
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    return std::string(rest);
}

// The text of a value as written in the file, from its source region.
std::string source_text(std::string_view text, const toml::source_region& r) {
    if (r.begin.line == 0 || r.begin.line != r.end.line || r.end.column <= r.begin.column) return {};
    const std::string l = line_of_text(text, static_cast<int32_t>(r.begin.line));
    const size_t first = r.begin.column - 1;
    if (first >= l.size()) return {};
    return l.substr(first, r.end.column - r.begin.column);
}

std::string toml_string(const std::string& s) {
    std::string q = "\"";
    for (const char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (u < 0x20 || u == 0x7f) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04X", u);
            q += b;
        } else {
            q += c;
        }
    }
    return q + "\"";
}

std::string toml_number(const Decimal& d) {
    std::string t = decimal_text(d);
    if (!t.empty() && t.back() == '.') t += '0';
    return t;
}

// The shortest decimal that, written into a real field, reads back as f.
std::optional<Decimal> decimal_of_float(float f, std::string_view field) {
    auto reads_back = [f](const Decimal& d) {
        const auto t = real_text(d);
        float g = 0;
        return t && parse_real_field(*t, 2, g) && g == f;
    };
    char buf[64];
    for (int precision : {0, 9}) {
        const auto r = precision == 0 ? std::to_chars(buf, buf + sizeof buf, f)
                                      : std::to_chars(buf, buf + sizeof buf, f, std::chars_format::general, precision);
        Decimal d;
        if (parse_decimal(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), d) && reads_back(d)) return d;
    }
    if (const auto d = field_decimal(field, 2); d && reads_back(*d)) return d;
    return std::nullopt;
}

// The first line holding a byte beyond ASCII outside a comment and a
// one-line string, and the column of that byte; 0 when there is none. TOML
// allows such characters nowhere else (bare keys are ASCII), and toml++ 3.3
// must not see them there: its test for non-ASCII blanks is undefined for
// some of them.
std::pair<int32_t, size_t> stray_non_ascii(std::string_view text) {
    enum class In { value, comment, basic, literal, multi_basic, multi_literal } in = In::value;
    int32_t line = 1;
    size_t column = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        ++column;
        if (c == '\n') {
            ++line;
            column = 0;
            if (in == In::comment || in == In::basic || in == In::literal) in = In::value;
            continue;
        }
        const bool wide = static_cast<unsigned char>(c) >= 0x80;
        switch (in) {
            case In::value:
                if (wide) return {line, column};
                if (c == '#') in = In::comment;
                else if (text.substr(i, 3) == "\"\"\"") { in = In::multi_basic; i += 2; column += 2; }
                else if (text.substr(i, 3) == "'''") { in = In::multi_literal; i += 2; column += 2; }
                else if (c == '"') in = In::basic;
                else if (c == '\'') in = In::literal;
                break;
            case In::comment: break;
            case In::basic:
                if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') { ++i; ++column; }
                else if (c == '"') in = In::value;
                break;
            case In::literal:
                if (c == '\'') in = In::value;
                break;
            case In::multi_basic:
                if (wide) return {line, column};
                if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') { ++i; ++column; }
                else if (text.substr(i, 3) == "\"\"\"") { in = In::value; i += 2; column += 2; }
                break;
            case In::multi_literal:
                if (wide) return {line, column};
                if (text.substr(i, 3) == "'''") { in = In::value; i += 2; column += 2; }
                break;
        }
    }
    return {0, 0};
}

}  // namespace

MissionError::MissionError(std::string file, int32_t line, std::string key, std::string found, std::string reason)
    : std::runtime_error(where_text(file, line, key, found) + ": " + reason),
      file_(std::move(file)),
      line_(line),
      key_(std::move(key)),
      found_(std::move(found)),
      reason_(std::move(reason)) {}

void Mission::set(std::string_view name, const Value& v, int32_t line) {
    const KeySpec* k = find_key(name);
    if (k == nullptr) {
        const size_t dot = name.find('.');
        const std::string_view table = dot == std::string_view::npos ? std::string_view() : name.substr(0, dot);
        const std::string_view key = dot == std::string_view::npos ? name : name.substr(dot + 1);
        throw MissionError(name_, line, std::string(name), value_text(v),
                           "no such key; the nearest known key is " + nearest_key(table, key));
    }
    const std::string key = full_name(*k);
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
                if (const bool* b = std::get_if<bool>(&v)) n = *b ? 1 : 0;
                else if (const int64_t* p = std::get_if<int64_t>(&v)) n = *p;
                else wrong_type("an integer");
                if (!integer_field_text(n, k->width))
                    fail("the value does not fit the " + std::to_string(k->width) + " columns of its field");
                d = Decimal{n, 0};
            } else {
                const std::string wanted = std::string("a number (") + k->unit + ")";
                if (const int64_t* p = std::get_if<int64_t>(&v)) {
                    d = Decimal{*p, 0};
                } else if (const double* x = std::get_if<double>(&v)) {
                    if (!std::isfinite(*x) || !parse_decimal(shortest(*x), d))
                        fail("the value does not fit the 10 columns of its field");
                } else {
                    wrong_type(wanted);
                }
                if (!real_text(d))
                    fail("the value does not fit the 10 columns of its field as a single-precision number");
            }
            if (k->field == Field::time_cost && cost_index_)
                fail("a time cost and a cost index (line " + std::to_string(cost_index_line_) +
                     ") are both given; give one of them");
            values_[i] = d;
            lines_[i] = line;
            return;
        }
        case KeyKind::cost_index: {
            Decimal d;
            if (const int64_t* p = std::get_if<int64_t>(&v)) d = Decimal{*p, 0};
            else if (const double* x = std::get_if<double>(&v)) {
                if (!std::isfinite(*x) || !parse_decimal(shortest(*x), d)) fail("the value is not a usable number");
            } else {
                wrong_type("a number");
            }
            const size_t t = static_cast<size_t>(Field::time_cost);
            if (values_[t])
                fail("a cost index and a time cost (line " + std::to_string(lines_[t]) +
                     ") are both given; give one of them");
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
            bracketed_ = *b;
            bracketed_line_ = line;
            return;
        }
        case KeyKind::file: {
            const std::string* s = std::get_if<std::string>(&v);
            if (s == nullptr) {
                wrong_type("a file name in quotes");
                return;
            }
            if (s->empty()) fail("an empty file name");
            if (s->find('\0') != std::string::npos) fail("a file name holding a NUL character");
            const size_t i = file_index(k->key);
            files_[i] = *s;
            file_lines_[i] = line;
            return;
        }
    }
}

std::optional<Decimal> Mission::value(Field f) const {
    const auto& g = values_[static_cast<size_t>(f)];
    if (g) return g;
    if (f == Field::time_cost && cost_index_) {
        const auto fuel = value(Field::fuel_cost);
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
        case KeyKind::file: return file_lines_[file_index(k.key)];
    }
    return 0;
}

bool Mission::reads_table_back() const {
    const auto v = value(Field::read_cruise_table);
    return v && v->mantissa != 0;
}

void Mission::validate() const {
    for (Field f : {Field::takeoff_weight, Field::range})
        if (!values_[static_cast<size_t>(f)])
            throw MissionError(name_, 0, full_name(key_of(f)), "",
                               std::string("not given; a mission must give its ") + key_of(f).meaning);
    if (reads_table_back()) {
        const int32_t option_line = lines_[static_cast<size_t>(Field::read_cruise_table)];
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
        const KeySpec* k = find_key("cost_index");
        throw MissionError(name_, cost_index_line_, full_name(*k), toml_number(*cost_index_),
                           "the time cost it makes (cost index x fuel cost in cents per lb) does not fit the 10 "
                           "columns of its field");
    }
}

std::optional<Decimal> time_cost_of_index(const Decimal& cost_index, const Decimal& fuel_cost) {
    // N x (100 f): the mantissas multiplied, the scales added, less two.
    const __int128 m = static_cast<__int128>(cost_index.mantissa) * fuel_cost.mantissa;
    int32_t scale = cost_index.scale + fuel_cost.scale - 2;
    __int128 mm = m;
    for (; scale < 0; ++scale) {
        if (mm > static_cast<__int128>(INT64_MAX) * INT64_MAX || mm < -static_cast<__int128>(INT64_MAX) * INT64_MAX)
            return std::nullopt;
        mm *= 10;
    }
    Decimal exact;
    if (rounded(mm, scale, scale, exact) && real_text(exact)) return exact;
    for (int32_t to = scale; to >= 0; --to) {
        Decimal d;
        if (!rounded(mm, scale, to, d)) continue;
        const std::string t = decimal_text(d);
        if (t.size() <= static_cast<size_t>(kRealWidth) && real_text(d)) return d;
    }
    return std::nullopt;
}

Mission parse_mission(std::string_view text, const std::string& name) {
    Mission m;
    m.set_name(name);
    if (const auto [line, column] = stray_non_ascii(text); line > 0) {
        std::string found = line_of_text(text, line);
        if (found.size() > 60) found = found.substr(0, 57) + "...";
        throw MissionError(name, line, "", "'" + found + "'",
                           "not TOML: a character beyond ASCII in column " + std::to_string(column) +
                               ", outside a comment or a one-line string");
    }
    toml::table root;
    try {
        root = toml::parse(text, std::string_view(name));
    } catch (const toml::parse_error& e) {
        const int32_t line = static_cast<int32_t>(e.source().begin.line);
        std::string found = line_of_text(text, line);
        if (found.size() > 60) found = found.substr(0, 57) + "...";
        throw MissionError(name, line, "", found.empty() ? "" : "'" + found + "'",
                           "not TOML: " + std::string(e.description()));
    }
    struct Entry {
        int32_t line;
        std::string table, key;
        const toml::node* node;
    };
    std::vector<Entry> entries;
    for (auto&& [table_key, tv] : root) {
        const toml::key& tk = table_key;  // a structured binding is not captured by a lambda in C++17 terms
        const int32_t tline = static_cast<int32_t>(tk.source().begin.line);
        const toml::table* t = tv.as_table();
        const bool known = t != nullptr && std::any_of(key_table().begin(), key_table().end(), [&](const KeySpec& k) {
                               return tk.str() == k.table;
                           });
        if (!known) {
            const std::string hint = nearest_key(t ? tk.str() : std::string_view(), tk.str());
            throw MissionError(name, tline, std::string(tk.str()), t ? "" : source_text(text, tv.source()),
                               t ? "no such table; the tables are [options], [costs], [mission], [cruise] and "
                                   "[files] (nearest key: " + hint + ")"
                                 : "a key outside the tables; the nearest known key is " + hint);
        }
        for (auto&& [k, v] : *t)
            entries.push_back({static_cast<int32_t>(k.source().begin.line), std::string(tk.str()), std::string(k.str()),
                               &v});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.line < b.line; });
    for (const Entry& e : entries) {
        const std::string written = e.table + "." + e.key;
        const KeySpec* k = find_key(e.table, e.key);
        const std::string found = source_text(text, e.node->source());
        if (k == nullptr)
            throw MissionError(name, e.line, written, found,
                               "no such key; the nearest known key is " + nearest_key(e.table, e.key));
        Value v;
        if (const auto* b = e.node->as_boolean()) v = b->get();
        else if (const auto* i = e.node->as_integer()) v = i->get();
        else if (const auto* f = e.node->as_floating_point()) v = f->get();
        else if (const auto* s = e.node->as_string()) v = s->get();
        else
            throw MissionError(name, e.line, written, found.empty() ? std::string("a table or array") : found,
                               "a table, array, date or time where a single value is wanted");
        try {
            m.set(written, v, e.line);
        } catch (const MissionError& err) {
            // The message shows the value as written in the file.
            throw MissionError(name, e.line, written, found.empty() ? err.found() : found, err.reason());
        }
    }
    m.validate();
    return m;
}

Mission read_mission(const std::string& path) {
    const int fd = open_input(path, Access::read);
    if (fd < 0)
        throw MissionError(path, 0, "", "", "cannot open the mission file: " + system_reason(errno));
    InFileBuf buf(fd);
    std::string text, line;
    int32_t n = 0;
    for (;;) {
        const LineRead r = read_line(buf, line);
        if (r == LineRead::none) break;
        ++n;
        if (r == LineRead::too_long)
            throw MissionError(path, n, "", "", "a line longer than " + std::to_string(kMaxRecordLength) +
                                                    " characters");
        text += line;
        text += '\n';
        if (text.size() > kMaxMissionBytes)
            throw MissionError(path, n, "", "", "a mission file longer than " + std::to_string(kMaxMissionBytes) +
                                                    " bytes");
        if (r == LineRead::unended) break;
    }
    if (buf.error() != 0)
        throw MissionError(path, n + 1, "", "", "cannot read the mission file: " + system_reason(buf.error()));
    return parse_mission(text, path);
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

void check_files(const Mission& m) {
    const MissionFiles f = files_of(m);
    const std::pair<const char*, const std::string*> files[] = {
        {"wind", &f.wind}, {"cruise_table", &f.cruise_table}, {"engine", &f.engine}};
    for (const auto& [key, path] : files) {
        const bool may_be_missing = std::string_view(key) == "cruise_table" && !m.reads_table_back();
        errno = 0;
        const int fd = open_input(*path, Access::read);
        if (fd >= 0) {
            ::close(fd);
            continue;
        }
        if (may_be_missing && errno == ENOENT) continue;
        const KeySpec* k = find_key("files", key);
        const std::string given = m.file(key);
        throw MissionError(m.name(), m.line_of(*k), full_name(*k), given.empty() ? "" : "\"" + given + "\"",
                           "cannot open " + *path + (given.empty() ? " (the default)" : "") + ": " +
                               system_reason(errno));
    }
}

namespace {

// The fields of a general-input record, in the order of their columns.
std::vector<const KeySpec*> fields_of_record(int32_t record) {
    std::vector<const KeySpec*> fields;
    for (const KeySpec& k : key_table())
        if (k.kind == KeyKind::field && k.record == record) fields.push_back(&k);
    std::sort(fields.begin(), fields.end(),
              [](const KeySpec* a, const KeySpec* b) { return a->first_column < b->first_column; });
    return fields;
}

}  // namespace

std::string to_general_input(const Mission& m) {
    m.validate();
    std::string out;
    for (int32_t record = 1; record <= 5; ++record) {
        if (m.reads_table_back() && (record == 2 || record == 3)) continue;
        const std::vector<const KeySpec*> fields = fields_of_record(record);
        for (const KeySpec* k : fields) {
            const Decimal d = *m.value(k->field);
            out += *(k->integer ? integer_field_text(d.mantissa, k->width) : real_text(d));
        }
        out += '\n';
    }
    return out;
}

Mission mission_of_general(std::string_view text, const std::string& name) {
    Mission m;
    m.set_name(name);
    std::istringstream is{std::string(text)};
    InChannel in;
    in.attach(is, name);
    auto read = [&](int32_t record) {
        Record r = in.next();
        const std::vector<const KeySpec*> fields = fields_of_record(record);
        for (const KeySpec* k : fields) {
            const size_t i = static_cast<size_t>(k->field);
            if (k->integer) {
                m.values_[i] = Decimal{r.integer(k->width), 0};
                continue;
            }
            const int32_t first = r.column();
            const std::string field = r.line().size() >= static_cast<size_t>(first)
                                          ? r.line().substr(static_cast<size_t>(first - 1), static_cast<size_t>(k->width))
                                          : std::string();
            const float f = r.real(k->width, k->implied_decimals);
            const auto d = decimal_of_float(f, field);
            if (!d)
                throw ReadError(name, r.number(), first, first + k->width - 1, field,
                                "a value that no mission file can give (no decimal of 10 columns reads back as it)");
            m.values_[i] = *d;
        }
    };
    read(1);
    if (!m.reads_table_back()) {
        read(2);
        read(3);
    }
    read(4);
    read(5);
    return m;
}

// The comment after a key in a mission file written: the unit, or what the
// values of an option mean.
std::string key_comment(const KeySpec& k) {
    static const std::pair<const char*, const char*> options[] = {
        {"read_cruise_table", "0 = compute the cruise table, else read it back"},
        {"trace", "nonzero = trace the searches (with the table read back)"},
        {"optimise_power", "0 = over speed only, else over speed and power setting"},
        {"wind_run", "0 = no wind, else fly in the wind data"},
        {"fuel_model", "1 = maker's curves, 2 = tabulated TSFC"},
        {"engine_echo", "nonzero = print the engine data"},
        {"limit_250_kias", "nonzero = 250 KIAS below 10,000 ft in the climb"},
        {"bracketed", "true = the bracketed cost iteration"},
        {"cost_index", "time cost = cost index x fuel cost in cents per lb"},
    };
    for (const auto& [key, text] : options)
        if (std::string_view(k.key) == key) return text;
    return k.unit;
}

std::string to_toml(const Mission& m) {
    std::string out = "# quorvel mission file: every key, its unit and default in docs/input-format.md\n";
    const char* tables[] = {"options", "costs", "mission", "cruise", "files"};
    const MissionFiles defaults = [&] {
        Mission bare;
        bare.set_name(fs::path(m.name()).filename().string());
        return files_of(bare);
    }();
    for (const char* table : tables) {
        std::string body;
        for (const KeySpec& k : key_table()) {
            if (std::string_view(k.table) != table) continue;
            std::string value;
            switch (k.kind) {
                case KeyKind::field: {
                    if ((k.record == 2 || k.record == 3) && m.reads_table_back()) continue;
                    if (k.field == Field::time_cost && m.cost_index()) continue;
                    const auto v = m.value(k.field);
                    if (!v) continue;
                    value = k.integer ? std::to_string(v->mantissa) : toml_number(*v);
                    break;
                }
                case KeyKind::cost_index:
                    if (!m.cost_index() || m.reads_table_back()) continue;
                    value = toml_number(*m.cost_index());
                    break;
                case KeyKind::bracketed: value = m.bracketed() ? "true" : "false"; break;
                case KeyKind::file: {
                    std::string f = m.file(k.key);
                    if (f.empty())
                        f = std::string_view(k.key) == "wind"     ? defaults.wind
                            : std::string_view(k.key) == "engine" ? defaults.engine
                                                                  : defaults.cruise_table;
                    value = toml_string(f);
                    break;
                }
            }
            body += std::string(k.key) + " = " + value;
            if (const std::string c = key_comment(k); !c.empty()) body += "  # " + c;
            body += '\n';
        }
        if (!body.empty())
            out += std::string("\n[") + table + "]" +
                   (std::string_view(table) == "files" ? "  # relative to this file's folder" : "") + "\n" + body;
    }
    return out;
}

std::string to_toml(std::string_view general_text, const std::string& name, const MissionFiles& files) {
    Mission m = mission_of_general(general_text, name);
    if (!files.wind.empty()) m.set("files.wind", files.wind);
    if (!files.cruise_table.empty()) m.set("files.cruise_table", files.cruise_table);
    if (!files.engine.empty()) m.set("files.engine", files.engine);
    return to_toml(m);
}

}  // namespace quorvel::mission
