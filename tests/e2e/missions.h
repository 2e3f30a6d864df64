// The example missions of examples/, each run once per test process by the
// built program in a fresh copy of that folder, and the readers of the report
// lines that the end-to-end checks look at.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/stop.h"
#include "tests/support/text_file.h"

namespace quorvel::e2e {

namespace fs = std::filesystem;

inline fs::path examples_dir() { return fs::path(QUORVEL_SOURCE_DIR) / "examples"; }
inline fs::path reference_dir() { return fs::path(QUORVEL_SOURCE_DIR) / "tests" / "e2e" / "reference"; }

using testing::lines_of;
using testing::slurp;

// Names of the example missions (mission_x for examples/mission_x.answers), sorted.
inline std::vector<std::string> mission_names() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(examples_dir(), ec))
        if (e.is_regular_file() && e.path().extension() == ".answers") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The missions made to show an ending the report's cost lines do not tell
// by themselves, and that ending; "" for a mission that ends by iteration
// (converged or final pass).
inline std::string designed_ending(const std::string& name) {
    if (name == "mission_longer") return "first_flight_longer";  // the first flight already passes the range
    if (name == "mission_stopped") return "stopped";  // start-of-cruise weight above the cruise summary
    return "";
}

// Exit status the built program gives for the mission: 5 for the stop, and
// for mission_longer, whose first flight (184 NM) misses its 150 NM trip by
// more than 5 NM, so that it is no result.
inline int expected_exit_status(const std::string& name) {
    const std::string e = designed_ending(name);
    return e == "stopped" || e == "first_flight_longer" ? exit_no_result : exit_orderly;
}

// The missions whose run flies a result, and those it ends by iteration.
inline std::vector<std::string> missions_with_result() {
    std::vector<std::string> names;
    for (const std::string& n : mission_names())
        if (designed_ending(n) != "stopped") names.push_back(n);
    return names;
}
inline std::vector<std::string> iterated_missions() {
    std::vector<std::string> names;
    for (const std::string& n : mission_names())
        if (designed_ending(n).empty()) names.push_back(n);
    return names;
}

// A real field of the general input file: 10 columns from `first` (0-based),
// blanks ignored, 2 implied decimals unless a decimal point is written.
inline double real_field(const std::string& record, size_t first) {
    std::string f = record.size() > first ? record.substr(first, 10) : "";
    f.erase(std::remove(f.begin(), f.end(), ' '), f.end());
    if (f.empty()) return 0.0;
    if (f.find('.') != std::string::npos) return std::stod(f);
    const size_t e = f.find_first_of("eE");
    const double mantissa = std::stod(f.substr(0, e)) / 100.0;
    return e == std::string::npos ? mantissa : mantissa * std::pow(10.0, std::stod(f.substr(e + 1)));
}

inline int integer_field(const std::string& record, size_t first) {
    std::string f = record.size() > first ? record.substr(first, 4) : "";
    f.erase(std::remove(f.begin(), f.end(), ' '), f.end());
    return f.empty() ? 0 : std::stoi(f);
}

// What a mission's general input file asks for.
struct Mission {
    std::string name;
    std::vector<std::string> answers;  // general input, wind, cruise table, engine file names
    int itable = 0, itrace = 0, vpi = 0, wind = 0, fuel_model = 0, kias250 = 0;
    // Record 2 of a computing mission, or the header of the cruise table file
    // that a read-back mission reads: $/lb, $/hr, K, degrees.
    double fuel_cost = 0, time_cost = 0, temp_dev = 0, heading = 0;
    double max_weight = 0, min_weight = 0, weight_step = 0;  // lb, record 3 (computing missions only)
    double takeoff_weight = 0;  // lb, record 4 field 1
    double trip_range = 0;      // NM, record 4 field 2
    double h_init = 0, kias_init = 0, h_final = 0, kias_final = 0;  // ft, kt: record 5
    bool computes_table() const { return itable == 0; }
    std::string table_name() const { return answers.size() >= 3 ? answers[2] : ""; }
};

inline Mission read_mission(const std::string& name) {
    Mission m;
    m.name = name;
    m.answers = lines_of(slurp(examples_dir() / (name + ".answers")));
    if (m.answers.size() < 4) throw std::runtime_error(name + ".answers does not name four files");
    const auto records = lines_of(slurp(examples_dir() / m.answers[0]));
    if (records.empty()) throw std::runtime_error(m.answers[0] + " is empty");
    const std::string& r1 = records[0];
    m.itable = integer_field(r1, 0);
    m.itrace = integer_field(r1, 4);
    m.vpi = integer_field(r1, 8);
    m.wind = integer_field(r1, 12);
    m.fuel_model = integer_field(r1, 16);
    m.kias250 = integer_field(r1, 24);
    // Records 2 and 3 are present only when the run computes the cruise table.
    const size_t r4 = m.itable == 0 ? 3 : 1;
    if (records.size() <= r4 + 1) throw std::runtime_error(m.answers[0] + " has no records 4 and 5");
    if (m.itable == 0) {
        m.fuel_cost = real_field(records[1], 0);
        m.time_cost = real_field(records[1], 10);
        m.temp_dev = real_field(records[1], 20);
        m.heading = real_field(records[1], 30);
        m.max_weight = real_field(records[2], 0);
        m.min_weight = real_field(records[2], 10);
        m.weight_step = real_field(records[2], 20);
    } else {
        // The header of the cruise table file: four reals in free form.
        const auto table = lines_of(slurp(examples_dir() / m.table_name()));
        std::istringstream header(table.empty() ? "" : table[0]);
        if (!(header >> m.fuel_cost >> m.time_cost >> m.temp_dev >> m.heading))
            throw std::runtime_error(m.table_name() + " has no header of costs, temperature and heading");
    }
    m.takeoff_weight = real_field(records[r4], 0);
    m.trip_range = real_field(records[r4], 10);
    const std::string& r5 = records[r4 + 1];
    m.h_init = real_field(r5, 0);
    m.kias_init = real_field(r5, 10);
    m.h_final = real_field(r5, 20);
    m.kias_final = real_field(r5, 30);
    return m;
}

// One run of a mission by the built program.
struct MissionRun {
    Mission mission;
    int status = -1;            // exit status, -1 when the program did not exit normally
    std::string console, error;  // standard output and standard error
    std::string report, log;     // quorvel.out, quorvel.log
    std::string table;           // the cruise table file after the run
    std::string json, profile;   // quorvel.json, quorvel_profile.csv
    std::vector<std::string> report_lines;
};

// Runs a mission in a fresh copy of examples/ (a computing mission rewrites
// its table file there, never in the source tree).
inline MissionRun run_mission(const std::string& name) {
    MissionRun r;
    r.mission = read_mission(name);
    std::string tmpl = (fs::temp_directory_path() / "quorvel-e2e-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path root = tmpl;
    const fs::path dir = root / "run";
    fs::create_directory(dir);
    for (const auto& e : fs::directory_iterator(examples_dir()))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    const std::string cmd = "cd '" + dir.string() + "' && '" QUORVEL_BINARY_DIR "/quorvel' < '" + name +
                            ".answers' > '" + (root / "stdout").string() + "' 2> '" + (root / "stderr").string() +
                            "'";
    const int rc = std::system(cmd.c_str());
    r.status = (rc != -1 && WIFEXITED(rc)) ? WEXITSTATUS(rc) : -1;
    r.console = slurp(root / "stdout");
    r.error = slurp(root / "stderr");
    r.report = slurp(dir / "quorvel.out");
    r.log = slurp(dir / "quorvel.log");
    r.table = slurp(dir / r.mission.table_name());
    r.json = slurp(dir / "quorvel.json");
    r.profile = slurp(dir / "quorvel_profile.csv");
    r.report_lines = lines_of(r.report);
    std::error_code ec;
    fs::remove_all(root, ec);
    return r;
}

// The run of a mission, done at the first request of this process.
inline const MissionRun& mission_run(const std::string& name) {
    static std::map<std::string, MissionRun> runs;
    auto it = runs.find(name);
    if (it == runs.end()) it = runs.emplace(name, run_mission(name)).first;
    return it->second;
}

// "" when a and b are byte for byte equal, else where they first differ.
inline std::string first_difference(const std::string& expected, const std::string& actual) {
    if (expected == actual) return "";
    const auto e = lines_of(expected);
    const auto a = lines_of(actual);
    const size_t n = std::min(e.size(), a.size());
    for (size_t i = 0; i < n; ++i)
        if (e[i] != a[i])
            return "first difference at line " + std::to_string(i + 1) + ":\n  reference: \"" + e[i] +
                   "\"\n  this run:  \"" + a[i] + "\"";
    if (e.size() != a.size())
        return "the reference has " + std::to_string(e.size()) + " lines, this run " + std::to_string(a.size()) +
               "; first line beyond the shorter: \"" + (e.size() > n ? e[n] : a[n]) + "\"";
    return "the texts differ in line ends or in a final newline";
}

// A number printed in the report; nullopt when the field is blank, holds
// asterisks or is not a number.
inline std::optional<double> number_at(const std::string& line, size_t first, size_t width) {
    if (line.size() <= first) return std::nullopt;
    const std::string f = line.substr(first, width);
    if (f.find('*') != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(f.c_str(), &end);
    if (end == f.c_str()) return std::nullopt;
    while (*end == ' ') ++end;
    if (*end != '\0') return std::nullopt;
    return v;
}

inline bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Indices (0-based) of the lines that start with prefix.
inline std::vector<size_t> lines_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<size_t> at;
    for (size_t i = 0; i < lines.size(); ++i)
        if (starts_with(lines[i], prefix)) at.push_back(i);
    return at;
}

// The run ended in a final pass when its last two cost lines are the same:
// the final pass repeats the cost percentage and the iteration count.
inline bool ends_in_final_pass(const std::vector<std::string>& lines) {
    const auto cost = lines_starting(lines, "cost (% over lambda)");
    return cost.size() >= 2 && lines[cost[cost.size() - 1]] == lines[cost[cost.size() - 2]];
}

// One segment line of a trajectory summary (" TOTAL", " CLIMB", ...): the
// label, then fuel (lb) and distance (NM), each 10 columns.
struct Segment {
    double fuel = 0, distance = 0;
};
inline std::optional<Segment> segment_line(const std::string& line, const std::string& label) {
    if (!starts_with(line, " " + label + " ")) return std::nullopt;
    const size_t first = 1 + label.size();
    const auto fuel = number_at(line, first, 10);
    const auto dist = number_at(line, first + 10, 10);
    if (!fuel || !dist) return std::nullopt;
    return Segment{*fuel, *dist};
}

// One row of a climb or descent profile: energy, the clock time, distance
// and fuel. Rows are told from other lines by the colons of the time field.
struct ProfileRow {
    size_t line_no = 0;
    double energy = 0, seconds = 0, distance = 0, fuel = 0;
};
inline std::optional<ProfileRow> profile_row(const std::string& line, size_t line_no) {
    if (line.size() < 93 || line[67] != ':' || line[70] != ':') return std::nullopt;
    const auto e = number_at(line, 0, 10);
    const auto hh = number_at(line, 65, 2), mm = number_at(line, 68, 2), ss = number_at(line, 71, 2);
    const auto d = number_at(line, 73, 10), f = number_at(line, 83, 10);
    if (!e || !hh || !mm || !ss || !d || !f) return std::nullopt;
    return ProfileRow{line_no, *e, *hh * 3600 + *mm * 60 + *ss, *d, *f};
}

// A climb or descent profile as printed: its heading line and its rows.
struct Profile {
    std::string heading;  // "CLIMB OPTIMIZATION:" or "DESCEND OPTIMIZATION:"
    size_t line_no = 0;
    std::vector<ProfileRow> rows;
    std::vector<size_t> unreadable;  // row-like lines whose fields do not read
};

// Every printed profile. A profile runs from its heading to the next block
// (an "AIRCRAFT" line, a trajectory summary, a cost line or another profile);
// the trace lines a traced run prints between its rows are passed over.
inline std::vector<Profile> profiles(const std::vector<std::string>& lines) {
    std::vector<Profile> out;
    Profile* cur = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l == "CLIMB OPTIMIZATION:" || l == "DESCEND OPTIMIZATION:") {
            out.push_back({l, i + 1, {}, {}});
            cur = &out.back();
            continue;
        }
        if (!cur) continue;
        if (starts_with(l, "AIRCRAFT") || l.find("INITIAL      FINAL") != std::string::npos ||
            starts_with(l, "cost (% over lambda)")) {
            cur = nullptr;
            continue;
        }
        if (l.size() >= 93 && l[67] == ':' && l[70] == ':') {
            if (auto row = profile_row(l, i + 1))
                cur->rows.push_back(*row);
            else
                cur->unreadable.push_back(i + 1);
        }
    }
    return out;
}

// Trace lines of a traced run: the thrust checks of the bound searches and
// the minimisers' heading and step lines (four 10-column fields, five blanks,
// a 10-column and two 15-column fields, numbers only).
inline bool is_trace_line(const std::string& l) {
    if (starts_with(l, "EPR, T, D, ABS(T-D)") || starts_with(l, "EPRMAX, TMAX, D, ABS(T-D)") ||
        starts_with(l, " XA, X1, X2, XB"))
        return true;
    return l.size() == 85 && l.substr(40, 5) == "     " && l.find_first_not_of(" 0123456789.-*") == std::string::npos;
}

}  // namespace quorvel::e2e
