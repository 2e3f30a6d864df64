// Nothing lost: a read error in the last record of each input file ends the
// run with the read-error status, names the file, the record and the
// columns, and leaves the report, the log and the cruise table file complete
// up to the read that failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_state.h"

namespace quorvel::robust {
namespace {

using quorvel::testing::read_file;
using quorvel::testing::source_path;
using quorvel::testing::RunCase;
using quorvel::testing::RunOutcome;
using quorvel::testing::run_one;
using quorvel::testing::lines_of;

std::string example(const std::string& name) {
    const std::string t = read_file(source_path("examples/" + name));
    if (t.empty()) throw std::runtime_error("missing example " + name);
    return t;
}

std::string join(const std::vector<std::string>& lines) {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
}

// Puts `c` at column `col` (1-based) of line `line` (1-based).
std::string spoil(const std::string& text, size_t line, size_t col, char c) {
    std::vector<std::string> lines = lines_of(text);
    std::string& l = lines.at(line - 1);
    if (l.size() < col) l.resize(col, ' ');
    l[col - 1] = c;
    return join(lines);
}

// A fixed-point report field: width w, d decimals, the point always printed.
std::string fixed(int w, int d, double v) {
    char buf[64];
    if (d == 0)
        std::snprintf(buf, sizeof buf, "%.0f.", v);
    else
        std::snprintf(buf, sizeof buf, "%.*f", d, v);
    std::string s = buf;
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<size_t>(w), '*');
    return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

// Field k (1-based) of a line of fields `width` columns wide.
double field(const std::string& line, int width, int k) {
    return std::strtod(line.substr(static_cast<size_t>(width * (k - 1)), static_cast<size_t>(width)).c_str(), nullptr);
}

// A free-form line's words, for comparing lines whose spacing is free.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream in(line);
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

std::vector<std::string> words(const char* text) { return words(std::string(text)); }

RunCase with_examples(std::map<std::string, std::string> files) {
    RunCase c;
    c.files = std::move(files);
    c.files.emplace("engine.dat", example("engine.dat"));
    c.files.emplace("wind.dat", example("wind.dat"));
    c.files.emplace("table.dat", "");
    return c;
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

void expect_read_error(const RunOutcome& o, const std::string& file, int record, const std::string& columns) {
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_TRUE(contains(o.err, "'" + file + "'")) << o.err;
    EXPECT_TRUE(contains(o.err, "record " + std::to_string(record) + ",")) << o.err;
    EXPECT_TRUE(contains(o.err, "columns " + columns)) << o.err;
}

// Record 5 of the general input, the initial speed: the cruise optimiser has
// written its whole report (its summary ends with the lightest weight of
// record 3, 120000 lb) and the whole cruise table file; the log ends on the
// cruise table procedure's entry, after which it reads records 4 and 5.
TEST(NothingLost, GeneralInputLastRecord) {
    const std::string good_inp = example("mission_compute.inp");
    ASSERT_EQ(lines_of(good_inp).size(), 5u);
    const RunOutcome good = run_one(with_examples({{"general.inp", good_inp}}));
    ASSERT_EQ(good.status, 0) << good.err;

    const RunOutcome bad = run_one(with_examples({{"general.inp", spoil(good_inp, 5, 17, 'Q')}}));
    expect_read_error(bad, "general.inp", 5, "11-20");

    const std::vector<std::string> report = lines_of(bad.report), full = lines_of(good.report);
    ASSERT_FALSE(report.empty());
    ASSERT_LT(report.size(), full.size());
    EXPECT_TRUE(std::equal(report.begin(), report.end(), full.begin())) << "the report is not the good run's start";
    EXPECT_EQ(report.back().substr(0, 10), "   120000.") << report.back();
    EXPECT_EQ(words(lines_of(bad.log).back()), words("entering Crutbl"));
    EXPECT_EQ(bad.files.at("table.dat"), good.files.at("table.dat")) << "the cruise table file is not complete";
}

// The last TSFC row of the engine data file, echoed (print code 1): the
// report ends with the echo of the row before it, the log with the last
// section's print codes.
TEST(NothingLost, EngineDataLastRow) {
    const std::string engine = example("engine.dat");
    const std::vector<std::string> rows = lines_of(engine);
    const std::string& before = rows.at(rows.size() - 2);
    RunCase c = with_examples({{"general.inp", "   1   0   0   0   1   1   1\n   185000.     1500.\n"
                                               "     1500.      250.     1500.      250.\n"},
                               {"table.dat", example("mission_compute.table")}});
    c.files["engine.dat"] = spoil(engine, rows.size(), 11, 'X');
    const RunOutcome o = run_one(c);
    expect_read_error(o, "engine.dat", static_cast<int>(rows.size()), "8-14");

    std::string echo = fixed(7, 0, field(before, 7, 1)) + "    ";
    for (int k = 2; k <= 9; ++k) echo += fixed(10, 4, field(before, 7, k));
    const std::vector<std::string> report = lines_of(o.report);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), echo);
    EXPECT_EQ(words(lines_of(o.log).back()), words("in eprio, print codes= 1 0 0"));
}

// The second record of the wind data file, read by the cruise optimiser of a
// wind run right after it has written the header of the cruise table file:
// the report ends with the fuel-flow line and the log with the optimiser's
// first write to the table file; the cruise table file, never written whole,
// is the one the run found.
TEST(NothingLost, WindDataSecondRecord) {
    const std::string wind = example("wind.dat");
    ASSERT_EQ(lines_of(wind).size(), 2u);
    RunCase c = with_examples({{"general.inp", example("mission_wind.inp")}});
    c.files["wind.dat"] = spoil(wind, 2, 17, 'X');
    c.files["table.dat"] = example("mission_compute.table");
    const RunOutcome o = run_one(c);
    expect_read_error(o, "wind.dat", 2, "16-18");

    const std::vector<std::string> report = lines_of(o.report);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), "FUEL FLOW RATE FROM PRATT WHITNEY CURVES");
    EXPECT_EQ(words(lines_of(o.log).back()), words("writing to 8 in cruzop 1"));
    EXPECT_EQ(o.files.at("table.dat"), example("mission_compute.table"));
}

// The last record of the cruise table file (the summary of the lightest
// weight), read back with trace printing: the report ends with the traced
// time optimum of the last weight, the log with the summary read.
TEST(NothingLost, CruiseTableLastRecord) {
    const std::string table = example("mission_compute.table");
    const std::vector<std::string> rows = lines_of(table);
    size_t end_of_weights = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (words(rows[i]) == words("-0.1000000E+07")) end_of_weights = i;
    ASSERT_GT(end_of_weights, 0u);
    const std::string& time_opt = rows[end_of_weights - 1];  // alt, Mach, KIAS, KTAS, fuel flow, EPR

    RunCase c = with_examples({{"general.inp", "   1   1   0   0   1   0   1\n   185000.     1500.\n"
                                               "     1500.      250.     1500.      250.\n"}});
    c.files["table.dat"] = spoil(table, rows.size(), 40, 'X');
    const RunOutcome o = run_one(c);
    expect_read_error(o, "table.dat", static_cast<int>(rows.size()), "31-45");

    const std::string expected = "OPT ALT= " + fixed(7, 0, field(time_opt, 15, 1)) + " FT, OPT SPEED = " +
                                 fixed(7, 4, field(time_opt, 15, 2)) + " MACH," + fixed(7, 0, field(time_opt, 15, 3)) +
                                 " KIAS, " + fixed(7, 0, field(time_opt, 15, 4)) + "KTAS, MIN (FDOT) = " +
                                 fixed(7, 0, field(time_opt, 15, 5)) + "#/HR, CRUISE POWER SETG =" +
                                 fixed(7, 4, field(time_opt, 15, 6)) + " EPR";
    const std::vector<std::string> report = lines_of(o.report);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), expected);
    EXPECT_EQ(words(lines_of(o.log).back()), words("reading from 8 in crutbl 197"));
}

}  // namespace
}  // namespace quorvel::robust
