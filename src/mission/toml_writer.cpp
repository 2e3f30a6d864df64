// A mission file written: to_toml (mission/mission.h).
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "mission/mission.h"

namespace quorvel::mission {

namespace {

namespace fs = std::filesystem;

std::string toml_string(const std::string& s) {
    std::string q = "\"";
    for (const char c : s) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
        // control characters below; as unsigned it is 195 and is copied.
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
        {"iteration", "fitted, bracketed or auto"},
        {"refine", "true = the cheapest flight, \"wide\" = also over the planning time cost"},
        {"strict", "true = any warning is an input error"},
        {"cost_index", "time cost = cost index x fuel cost in cents per lb"},
    };
    // The search is by key name alone, whatever the table, and a text found here takes precedence
    // over the unit.
    for (const auto& [key, text] : options)
        if (std::string_view(k.key) == key) return text;
    return k.unit;
}

}  // namespace

// Tables come out in the order of the list below and keys in the order of key_table(). A key whose
// table is not in that list is never written.
std::string to_toml(const Mission& m) {
    std::string out = "# quorvel mission file: every key, its unit and default in docs/input-format.md\n";
    const char* tables[] = {"options", "costs", "mission", "cruise", "files"};
    // Fallback file names come from a mission given only the last component of the name:
    // "runs/a.toml" is passed on as "a.toml", in keeping with the [files] heading, which declares
    // paths relative to the file's own folder.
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
                    // Each continue in this switch goes on to the next key of the loop, so the
                    // whole line is left out, not just its value.
                    if ((k.record == 2 || k.record == 3) && m.reads_table_back()) continue;
                    // With a cost index set the time cost is dropped, so the file never states
                    // both.
                    if (k.field == Field::time_cost && m.cost_index()) continue;
                    const auto v = m.value(k.field);
                    if (!v) continue;
                    // An integer key prints the mantissa alone, so its value must be held entirely
                    // there.
                    value = k.integer ? std::to_string(v->mantissa) : toml_number(*v);
                    break;
                }
                case KeyKind::cost_index:
                    if (!m.cost_index() || m.reads_table_back()) continue;
                    value = toml_number(*m.cost_index());
                    break;
                case KeyKind::bracketed: value = m.bracketed() ? "true" : "false"; break;
                case KeyKind::iteration:
                    if (m.iteration().empty()) continue;
                    value = toml_string(m.iteration());
                    break;
                case KeyKind::refine:
                    // Written only when asked for: a mission without it is written as before.
                    if (m.refine() == Mission::Refine::off) continue;
                    // The value changes type: a quoted string for wide, otherwise a bare boolean.
                    value = m.refine() == Mission::Refine::wide ? "\"wide\"" : "true";
                    break;
                case KeyKind::strict:
                    // Written only when set, so that a mission written from a
                    // general input is as it was.
                    if (!m.strict()) continue;
                    value = "true";
                    break;
                case KeyKind::file: {
                    std::string f = m.file(k.key);
                    // A file not named in the mission is still written, under its fallback name;
                    // any key other than wind and engine takes the cruise table's.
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
        // The heading waits until the body is known, so a table whose keys were all skipped leaves
        // no empty section.
        if (!body.empty())
            out += std::string("\n[") + table + "]" +
                   (std::string_view(table) == "files" ? "  # relative to this file's folder" : "") + "\n" + body;
    }
    return out;
}

// Builds the mission from the general input, then lets each nonempty name in files replace that
// mission's own; an empty one leaves it as it was. The overrides must precede the call that writes
// the text.
std::string to_toml(std::string_view general_text, const std::string& name, const MissionFiles& files) {
    Mission m = mission_of_general(general_text, name);
    if (!files.wind.empty()) m.set("files.wind", files.wind);
    if (!files.cruise_table.empty()) m.set("files.cruise_table", files.cruise_table);
    if (!files.engine.empty()) m.set("files.engine", files.engine);
    return to_toml(m);
}

}  // namespace quorvel::mission
