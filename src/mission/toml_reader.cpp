// The mission file read: parse_mission and read_mission (mission/mission.h).
// The one file of the program that includes toml++.
#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "io/channel.h"
#include "io/file.h"
#include "mission/mission.h"

namespace quorvel::mission {

namespace {

// The line `line` (1-based) of text.
std::string line_of_text(std::string_view text, int32_t line) {
    // Each step moves pos just past the next line feed; a text with too few lines leaves pos at
    // npos and the result is empty.
    size_t pos = 0;
    for (int32_t l = 1; l < line && pos != std::string_view::npos; ++l) {
        pos = text.find('\n', pos);
        if (pos != std::string_view::npos) ++pos;
    }
    if (pos == std::string_view::npos || pos > text.size()) return {};
    std::string_view rest = text.substr(pos);
    rest = rest.substr(0, rest.find('\n'));
    // The carriage return of a CRLF line end is dropped so that it does not show up in messages.
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    return std::string(rest);
}

// The byte at which the column-th character (from 1) of a line of UTF-8
// starts; the parser counts columns in characters, a quoted key may hold
// several bytes for one.
size_t byte_of_column(std::string_view line, size_t column) {
    // Example: in the line "é" = 5, quotes included, the 5 is character 7 but starts at byte 7
    // counted from 0, because é takes two bytes.
    size_t chars = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xc0u) == 0x80u) continue;  // inside a character
        if (++chars == column) return i;
    }
    // A column past the last character is carried on as if by one-byte characters, so the end
    // column just behind the last character gives line.size().
    return column > chars ? line.size() + (column - chars - 1) : line.size();
}

// The text of a value as written in the file, from its source region.
std::string source_text(std::string_view text, const toml::source_region& r) {
    // A region that is unknown, empty or spread over several lines gives an empty text, and the
    // callers then show something else in its place.
    if (r.begin.line == 0 || r.begin.line != r.end.line || r.end.column <= r.begin.column) return {};
    const std::string l = line_of_text(text, static_cast<int32_t>(r.begin.line));
    const size_t first = byte_of_column(l, r.begin.column);
    if (first >= l.size()) return {};
    return l.substr(first, byte_of_column(l, r.end.column) - first);
}

// The first line holding a byte beyond ASCII outside a comment and a
// one-line string, and the column of that byte; 0 when there is none. TOML
// allows such characters nowhere else (bare keys are ASCII), and toml++ 3.3
// must not see them there: its test for non-ASCII blanks is undefined for
// some of them.
std::pair<int32_t, size_t> stray_non_ascii(std::string_view text) {
    // A small scanner that tracks only what decides whether a byte lies in a comment or a string;
    // it does not check the syntax. Columns are counted in bytes here, unlike the parser's.
    enum class In { value, comment, basic, literal, multi_basic, multi_literal } in = In::value;
    int32_t line = 1;
    size_t column = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        ++column;
        if (c == '\n') {
            ++line;
            column = 0;
            // A line end closes a comment and also a one-line string that lacks its closing quote.
            // The parser reports that mistake later; here it must not hide the lines that follow.
            if (in == In::comment || in == In::basic || in == In::literal) in = In::value;
            continue;
        }
        const bool wide = static_cast<unsigned char>(c) >= 0x80;
        switch (in) {
            case In::value:
                if (wide) return {line, column};
                // Three quotes are tested before one, otherwise """ would be read as an empty
                // string followed by an opening quote. The two extra steps on i, with the loop's
                // own, pass over all three.
                if (c == '#') in = In::comment;
                else if (text.substr(i, 3) == "\"\"\"") { in = In::multi_basic; i += 2; column += 2; }
                else if (text.substr(i, 3) == "'''") { in = In::multi_literal; i += 2; column += 2; }
                else if (c == '"') in = In::basic;
                else if (c == '\'') in = In::literal;
                break;
            case In::comment: break;
            case In::basic:
                // The character after a backslash is skipped so that \" does not end the string. A
                // line feed is left for the next round, which must count it.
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

// The text is screened, parsed, flattened to entries in file order, and each entry is handed to
// Mission::set, so type and fit rules live in one place. The first fault met ends the work, and no
// partly filled mission is returned.
Mission parse_mission(std::string_view text, const std::string& name) {
    Mission m;
    m.set_name(name);
    // This must come before toml::parse, which is not to see such bytes.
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
    // The node pointer refers into root, which therefore has to stay alive and unchanged until the
    // last entry is used.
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
        // A table name used for a plain value, as in mission = 5, has no table behind it and is
        // reported as a key outside the tables.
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
    // A toml::table is iterated in key order, not file order. Sorting by line makes the first bad
    // value in the file the one reported, and makes a conflict between two keys point at the later
    // line. Keys sharing a line, as in an inline table, come in no fixed order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.line < b.line; });
    for (const Entry& e : entries) {
        const std::string written = e.table + "." + e.key;
        const KeySpec* k = find_key(e.table, e.key);
        // The source text keeps the user's spelling, such as 2_200, where the parsed value would
        // print as 2200.
        const std::string found = source_text(text, e.node->source());
        if (k == nullptr)
            throw MissionError(name, e.line, written, found,
                               "no such key; the nearest known key is " + nearest_key(e.table, e.key));
        Value v;
        // Each as_ call gives null unless the node has exactly that type, so at most one branch
        // applies, and an integer is never turned into a double on the way.
        if (const auto* b = e.node->as_boolean()) v = b->get();
        else if (const auto* i = e.node->as_integer()) v = i->get();
        else if (const auto* f = e.node->as_floating_point()) v = f->get();
        else if (const auto* s = e.node->as_string()) v = s->get();
        else
            throw MissionError(name, e.line, written, found.empty() ? std::string("a table or array") : found,
                               "a table, array, date or time where a single value is wanted");
        // The error is thrown again with the reason unchanged; the value as set printed it serves
        // only when there is no one-line source text, as for a string over several lines.
        try {
            m.set(written, v, e.line);
        } catch (const MissionError& err) {
            // The message shows the value as written in the file.
            throw MissionError(name, e.line, written, found.empty() ? err.found() : found, err.reason());
        }
    }
    // Missing keys and conflicts with a table read back can be judged only after all entries are
    // set.
    m.validate();
    return m;
}

Mission read_mission(const std::string& path) {
    const int fd = open_input(path, Access::read);
    if (fd < 0) {
        // open_input refuses a FIFO, a socket or a block device with EINVAL.
        const int err = errno;
        throw MissionError(path, 0, "", "", "cannot open the mission file: " +
                                                (err == EINVAL ? std::string("not a regular file or character device")
                                                               : system_reason(err)));
    }
    InFileBuf buf(fd);
    std::string text, line;
    int32_t n = 0;
    for (;;) {
        // A last line without a line end is still added below, with a line feed of its own, before
        // the loop stops.
        const LineRead r = read_line(buf, line);
        if (r == LineRead::none) break;
        ++n;
        if (r == LineRead::too_long)
            throw MissionError(path, n, "", "", "a line longer than " + std::to_string(kMaxRecordLength) +
                                                    " characters");
        text += line;
        text += '\n';
        // Testing after each line bounds the memory used to the limit plus one line, whatever the
        // size of the file. The added line feeds count towards the limit.
        if (text.size() > kMaxMissionBytes)
            throw MissionError(path, n, "", "", "a mission file longer than " + std::to_string(kMaxMissionBytes) +
                                                    " bytes");
        if (r == LineRead::unended) break;
    }
    // A failed read can end the loop just as the end of the file does. Without this test the part
    // read so far would be parsed as a whole mission.
    if (buf.error() != 0)
        throw MissionError(path, n + 1, "", "", "cannot read the mission file: " + system_reason(buf.error()));
    // The path doubles as the mission's name, so files_of resolves the other files against this
    // file's folder.
    return parse_mission(text, path);
}

}  // namespace quorvel::mission
