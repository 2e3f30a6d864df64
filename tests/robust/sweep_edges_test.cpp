// quorvel sweep against hostile inputs, outputs and signals, as separate
// processes killed at a time limit: each case's exit status and one-line
// message, its inputs unchanged, and no output under its final name unless
// it is the whole sweep.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_state.h"

namespace quorvel::robust {
namespace {

using quorvel::testing::lines_of;
using quorvel::testing::read_file;
using quorvel::testing::run_all;
using quorvel::testing::RunCase;
using quorvel::testing::RunOutcome;
using quorvel::testing::slurp;
using quorvel::testing::source_path;
namespace fs = std::filesystem;

using quorvel::testing::kProcessLimit;
using quorvel::testing::kSanitized;

constexpr auto kLimit = std::chrono::seconds(60);
const std::string kHeader =
    "case,range_nm,takeoff_weight_lb,time_cost_usd_per_hr,cost_index,fuel_cost_usd_per_lb,temp_dev_k,heading_deg,"
    "status,message,";

std::string example(const std::string& name) { return read_file(source_path("examples/" + name)); }

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The example mission and its data files; the sweep's arguments after the
// three inputs.
RunCase sweep(const std::string& label, std::vector<std::string> more) {
    RunCase c;
    c.label = label;
    c.files["m.inp"] = example("mission_compute.inp");
    c.files["wind.dat"] = example("wind.dat");
    c.files["engine.dat"] = example("engine.dat");
    c.args = {"sweep", "--general", "m.inp", "--wind", "wind.dat", "--engine", "engine.dat"};
    c.args.insert(c.args.end(), more.begin(), more.end());
    if (!kSanitized) c.memory_limit_mb = 1024;
    return c;
}

void make_fifo(const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << p; }

// What is left of an output under its final name: nothing, or the whole sweep.
struct Expect {
    RunCase run;
    int status;
    std::string says;      // in the one-line message on standard error
    int64_t rows = -1;     // rows of a whole out.csv; -1: no out.csv (or the old one) is left
    int lines = 1;         // lines on standard error
};

// Every line of a whole sweep: the header, then `rows` rows numbered from 1
// in order, each with as many cells as the header.
void expect_whole(const std::string& csv, int64_t rows, const std::string& label) {
    const auto lines = lines_of(csv);
    ASSERT_FALSE(lines.empty()) << label;
    ASSERT_EQ(lines[0].rfind(kHeader, 0), 0u) << label;
    ASSERT_EQ(static_cast<int64_t>(lines.size()), rows + 1) << label;
    ASSERT_EQ(csv.back(), '\n') << label;
    for (int64_t i = 1; i <= rows; ++i)
        ASSERT_EQ(lines[static_cast<size_t>(i)].rfind(std::to_string(i) + ",", 0), 0u) << label << " row " << i;
}

// Cells of a CSV line, a quoted cell (a message with a comma) counted once.
int64_t cells_of(const std::string& line) {
    int64_t n = 1;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            ++n;
        }
    }
    return n;
}

// Rows kept by a sweep that stopped: the header, then whole rows (each with
// its line end and the header's count of cells) in
// increasing case order from case 1; rows done ahead of one still running
// come after a gap.
void expect_rows_in_order(const std::string& csv, const std::string& label) {
    const auto lines = lines_of(csv);
    ASSERT_FALSE(lines.empty()) << label;
    ASSERT_EQ(lines[0].rfind(kHeader, 0), 0u) << label;
    ASSERT_EQ(csv.back(), '\n') << label;
    const int64_t cells = cells_of(lines[0]);
    int64_t last = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const int64_t n = std::stoll(lines[i]);
        if (i == 1) {
            EXPECT_EQ(n, 1) << label;
        }
        EXPECT_GT(n, last) << label << " row " << i;
        EXPECT_EQ(cells_of(lines[i]), cells) << label << " row " << i << ": cut";
        last = n;
    }
}

void check(const std::vector<Expect>& table, const std::vector<RunOutcome>& got) {
    for (size_t i = 0; i < table.size(); ++i) {
        const Expect& e = table[i];
        const RunOutcome& o = got[i];
        const std::string& l = e.run.label;
        EXPECT_FALSE(o.timed_out) << l;
        EXPECT_EQ(o.status, e.status) << l << ": " << o.err;
        EXPECT_EQ(static_cast<int>(lines_of(o.err).size()), e.lines) << l << ": " << o.err;
        EXPECT_TRUE(contains(o.err, e.says)) << l << ": " << o.err;
        for (char c : o.err) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << l << ": raw byte";
        for (const auto& [name, text] : e.run.files)
            if (name != "out.csv") {
                EXPECT_EQ(o.files.count(name) ? o.files.at(name) : "(gone)", text) << l << ": " << name;
            }
        const auto out = o.files.find("out.csv");
        if (e.rows >= 0) {
            ASSERT_NE(out, o.files.end()) << l;
            expect_whole(out->second, e.rows, l);
        } else if (e.run.files.count("out.csv")) {
            EXPECT_EQ(out == o.files.end() ? "(gone)" : out->second, e.run.files.at("out.csv")) << l;
        } else {
            EXPECT_EQ(out, o.files.end()) << l << ": an out.csv was left";
        }
        for (const auto& [name, text] : o.files)
            EXPECT_NE(name.rfind(".out.csv.", 0), 0u) << l << ": temporary file " << name << " left";
    }
}

TEST(SweepEdges, BadInputsOutputsAndOptionsEndItWithOneLineAndNoOutput) {
    const std::string old = "the earlier sweep\n";
    std::vector<Expect> t;
    for (const std::string opt : {"--general", "--wind", "--engine", "--cases"}) {
        const auto naming = [&](const std::string& name) {
            RunCase c = sweep(opt + " " + name, {"-o", "out.csv"});
            // A mission that flies in the wind reads the wind data.
            if (opt == "--wind") c.files["m.inp"] = example("mission_wind.inp");
            const auto at = std::find(c.args.begin(), c.args.end(), opt);
            if (at != c.args.end()) *(at + 1) = name;
            else c.args.insert(c.args.end(), {opt, name});
            return c;
        };
        // The wind and engine data are read through before anything is
        // written, as the general input and the cases file are.
        t.push_back({naming("/dev/zero"), 2, "longer than 4096 characters"});
        RunCase fifo = naming("fifo");
        fifo.prepare = [](const fs::path& d) { make_fifo(d / "fifo"); };
        t.push_back({fifo, 2, "'fifo': not a regular file or character device"});
    }
    {
        RunCase c = sweep("-o FIFO without a reader", {"--range", "1000", "-o", "fifo"});
        c.prepare = [](const fs::path& d) { make_fifo(d / "fifo"); };
        t.push_back({c, 1, "cannot create the file 'fifo'"});
    }
    {
        std::string csv = "range_nm\n";
        for (int i = 0; i < 1'000'001; ++i) csv += "1000\n";
        RunCase c = sweep("a cases file over the case limit", {"--cases", "cases.csv", "-o", "out.csv"});
        c.files["cases.csv"] = csv;
        t.push_back({c, 2, "cases.csv, line 1000002: more than 1000000 cases"});
    }
    {
        RunCase c = sweep("a cases header cell of ESC and 10 MB", {"--cases", "cases.csv", "-o", "out.csv"});
        c.files["cases.csv"] = "range_nm,\x1b[2J" + std::string(100, 'x') + "\n1000,1\n";
        t.push_back({c, 2, "'\\x1b[2J" + std::string(76, 'x') + "... (104 bytes)' is not an input column"});
        RunCase big = sweep("a 10 MB cases line", {"--cases", "cases.csv", "-o", "out.csv"});
        big.files["cases.csv"] = "range_nm\n" + std::string(10 << 20, '1') + "\n";
        t.push_back({big, 2, "cases.csv, line 2: longer than 4096 characters"});
    }
    {
        RunCase c = sweep("a cases file of CR-only line ends", {"--cases", "cases.csv", "-o", "out.csv"});
        c.files["cases.csv"] = "range_nm\r1000\r1200\r";
        t.push_back({c, 2, "cases.csv, line 1: a carriage return without a line feed"});
        RunCase bom = sweep("a cases file with a byte-order mark", {"--cases", "cases.csv", "-o", "out.csv"});
        bom.files["cases.csv"] = "\xef\xbb\xbfrange_nm\r\n1000\r\n1200\r\n";
        t.push_back({bom, 0, "2 cases in", 2});
    }
    t.push_back({sweep("-j 0", {"-j", "0", "-o", "out.csv"}), 2, "--jobs: Value 0 not in range 1 to 2147483647"});
    {
        Expect e{sweep("-j 400", {"-j", "400", "--range", "1000:1200:100", "-o", "out.csv"}), 0, "lowered to", 3};
        e.lines = 2;  // the note and the summary
        t.push_back(e);
    }
    {
        // An earlier output stays as it was when the reports folder cannot be made.
        RunCase c = sweep("--keep-reports under a file", {"--keep-reports", "m.inp/reports", "-o", "out.csv"});
        c.files["out.csv"] = old;
        t.push_back({c, 1, "cannot create the reports folder 'm.inp/reports'"});
    }
    {
        // The cell of a case's value carries its ESC and NUL as \x1b and \x00
        // (its cost index, made of a time cost that does not read, is empty).
        RunCase c = sweep("control bytes in a case's value", {"--cases", "cases.csv", "-o", "out.csv"});
        c.files["cases.csv"] = std::string("time_cost_usd_per_hr\n\"1\x1b") + '\0' + "\"\n";
        t.push_back({c, 5, "without (read_error 1)", 1});
    }
    if (!kSanitized) {
        // Thread stacks of 512 MB in a 1.5 GB address space: the third thread
        // cannot start.
        RunCase c = sweep("a thread that cannot start", {"-j", "4", "--range", "1000:1300:100", "-o", "out.csv"});
        c.memory_limit_mb = 1536;
        c.stack_limit_mb = 512;
        t.push_back({c, 3, "cannot start thread 3 of 4: Resource temporarily unavailable"});
    }
    std::vector<RunCase> runs;
    for (const Expect& e : t) runs.push_back(e.run);
    const auto got = run_all(runs, 4, kLimit);
    check(t, got);
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].run.label == "control bytes in a case's value") {
            const std::string& csv = got[i].files.at("out.csv");
            EXPECT_TRUE(contains(csv, ",1\\x1b\\x00,,0.37,")) << csv;
            EXPECT_EQ(std::count_if(csv.begin(), csv.end(), [](char c) { return c != '\n' && static_cast<unsigned char>(c) < 0x20; }), 0);
        }
    }
}

// The bounds of a sweep, each at its bound and one past it: 1,000,000 cases
// (of one grid, of grids multiplied, of a cases file; the shard runs only the
// first case), and cases lines of 4096 characters, the line end not counted.
// A line of 4092 blanks and "1000" is a case of 1000 NM, its blanks trimmed.
// 1,000,001 = 101 x 9901. A cases file one row past its bound is refused in
// BadInputsOutputsAndOptionsEndItWithOneLineAndNoOutput.
TEST(SweepEdges, EachBoundHoldsAtItsBoundAndRefusesOnePast) {
    std::vector<Expect> t;
    const auto grid = [](const std::string& label, std::vector<std::string> more) {
        more.insert(more.end(), {"--shard", "1/1000000", "-o", "out.csv"});
        return sweep(label, more);
    };
    const auto cases_file = [](const std::string& label, const std::string& csv) {
        RunCase c = sweep(label, {"--cases", "cases.csv", "--shard", "1/1000000", "-o", "out.csv"});
        c.files["cases.csv"] = csv;
        return c;
    };
    const std::string at_bound = "1 cases (shard 1/1000000 of 1000000)";
    t.push_back({grid("one grid of 1000000 values", {"--range", "1001:1001000:1"}), 0, at_bound, 1});
    t.push_back({grid("one grid of 1000001 values", {"--range", "1001:1001001:1"}), 2,
                 "'1001:1001001:1' has more than 1000000 values"});
    t.push_back({grid("1000 x 1000 cases", {"--range", "1001:2000:1", "--time-cost", "1001:2000:1"}), 0, at_bound, 1});
    t.push_back({grid("101 x 9901 cases", {"--range", "1000:1100:1", "--time-cost", "1000:10900:1"}), 2,
                 "the grid has more than 1000000 cases"});
    {
        std::string csv = "range_nm\n";
        for (int i = 0; i < 1'000'000; ++i) csv += "1000\n";
        t.push_back({cases_file("a cases file of 1000000 cases", csv), 0, at_bound, 1});
    }
    const std::string line_4096 = std::string(4092, ' ') + "1000";
    const std::string one_case = "1 cases (shard 1/1000000 of 1)";
    t.push_back({cases_file("a cases line of 4096 characters", "range_nm\n" + line_4096 + "\n"), 0, one_case, 1});
    t.push_back({cases_file("a cases line of 4096 characters and CR LF", "range_nm\r\n" + line_4096 + "\r\n"), 0,
                 one_case, 1});
    t.push_back({cases_file("a cases header of 4096 characters", "range_nm" + std::string(4088, ' ') + "\n1000\n"),
                 0, one_case, 1});
    t.push_back({cases_file("a cases line of 4097 characters", "range_nm\n " + line_4096 + "\n"), 2,
                 "cases.csv, line 2: longer than 4096 characters"});
    std::vector<RunCase> runs;
    for (const Expect& e : t) runs.push_back(e.run);
    const auto got = run_all(runs, 4, kLimit);
    check(t, got);
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].status == 0) {
            // The first case of each sweep: 1001 NM for the grids, 1000 NM for the files.
            const auto lines = lines_of(got[i].files.count("out.csv") ? got[i].files.at("out.csv") : "");
            ASSERT_EQ(lines.size(), 2u) << t[i].run.label;
            const std::string first = t[i].run.files.count("cases.csv") ? "1,1000," : "1,1001,";
            EXPECT_EQ(lines[1].rfind(first, 0), 0u) << t[i].run.label << ": " << lines[1];
        }
}

// Whether the sweep's temporary output (.out.csv.XXXXXX in the run's folder)
// holds a row after its header: the sweep is under way and handles signals.
bool first_row_written(const fs::path& dir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.path().filename().string().rfind(".out.csv.", 0) != 0) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string head(64 << 10, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<size_t>(in.gcount()));
        if (std::count(head.begin(), head.end(), '\n') >= 2) return true;
    }
    return false;
}

// A signal stops the sweep: the rows so far, whole rows in case order, are
// in out.csv.partial, an earlier out.csv is left as it was, and the exit
// status is 128 + the signal. Each signal is sent once the first rows are in
// the sweep's temporary output, however long the start takes.
TEST(SweepEdges, ASignalKeepsTheRowsSoFarInPartialAndNeverAWholeLookingFile) {
    const std::string old = "the earlier sweep\n";
    std::vector<Expect> t;
    // The three a user sends, and the others whose usual effect ends the
    // process: each is handled alike, and none leaves the temporary file.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
        // Four threads: on every core the threads' heaps alone may pass the
        // address-space limit of sweep() on a busy machine.
        RunCase c = sweep("signal " + std::to_string(sig), {"--range", "300:3000:0.01", "-j", "4", "-o", "out.csv"});
        c.files["out.csv"] = old;
        c.signal = sig;
        c.signal_when = first_row_written;
        t.push_back({c, 128 + sig, "rows written; the rows so far are in out.csv.partial"});
    }
    std::vector<RunCase> runs;
    for (const Expect& e : t) runs.push_back(e.run);
    const auto got = run_all(runs, 4, kProcessLimit);
    check(t, got);
    for (size_t i = 0; i < t.size(); ++i) {
        ASSERT_TRUE(got[i].signalled) << t[i].run.label << ": the sweep ended before its first row: " << got[i].err;
        const auto p = got[i].files.find("out.csv.partial");
        ASSERT_NE(p, got[i].files.end()) << t[i].run.label;
        const auto lines = lines_of(p->second);
        // The header and at least the row seen before the signal.
        ASSERT_GE(lines.size(), 2u) << t[i].run.label;
        // 270,001 cases: a stopped sweep has fewer rows, each whole.
        EXPECT_LT(lines.size(), 270'002u);
        expect_rows_in_order(p->second, t[i].run.label);
        EXPECT_TRUE(contains(got[i].err, std::to_string(lines.size() - 1) + " of 270001 rows written"))
            << got[i].err;
    }
}

// What a sweep leaves when its kept reports would overwrite an input, when
// its data files do not read, and when the disk fills: exit 4 or 2 before
// anything is written, a row output_error for each kept report that cannot
// be written (the sweep goes on and writes OUT whole), an OUT.partial of
// whole rows only, counted as it holds them. The disk fills at a file size
// limit (RLIMIT_FSIZE: "File too large"), or on a tmpfs of a few KB that the
// test mounts (skipped where it cannot mount).
TEST(SweepEdges, KeptReportsOverInputsBadDataAndFullDisksLeaveWholeRowsAndSayWhy) {
    const std::string old = "the earlier sweep\n";
    std::vector<Expect> t;
    for (const std::string input : {"cases.csv", "m.inp", "wind.dat", "engine.dat"}) {
        for (const std::string report : {"quorvel.log", "quorvel.json"}) {
            RunCase c = sweep("a kept " + report + " that is a link to " + input,
                              {"--cases", "cases.csv", "--keep-reports", "rep", "-o", "out.csv"});
            c.files["cases.csv"] = "range_nm\n1000\n1100\n";
            c.files["out.csv"] = old;
            c.prepare = [input, report](const fs::path& d) {
                fs::create_directories(d / "rep" / "case-00002");
                fs::create_symlink("../../" + input, d / "rep" / "case-00002" / report);
            };
            t.push_back({c, 4, "the kept report 'rep/case-00002/" + report + "' is the input file '" + input +
                                   "', which the sweep would replace"});
        }
    }
    {
        // The engine data cut after their first lines, /dev/zero and a file
        // whose reading fails: exit 2 before the output is touched.
        const std::string engine = example("engine.dat");
        size_t cut = 0;
        for (int i = 0; i < 5; ++i) cut = engine.find('\n', cut) + 1;
        for (const std::string name : {"cut.dat", "/dev/zero", "/proc/self/mem"}) {
            RunCase c = sweep("engine data " + name, {"--range", "1000:1100:100", "-o", "out.csv"});
            c.files["cut.dat"] = engine.substr(0, cut);
            c.files["out.csv"] = old;
            *(std::find(c.args.begin(), c.args.end(), "engine.dat")) = name;
            t.push_back({c, 2, "read error in file '" + name + "'"});
        }
        RunCase w = sweep("wind data of a windy base cut to one record", {"--range", "1000:1100:100", "-o", "out.csv"});
        w.files["m.inp"] = example("mission_wind.inp");
        w.files["wind.dat"] = example("wind.dat").substr(0, example("wind.dat").find('\n') + 1);
        w.files["out.csv"] = old;
        t.push_back({w, 2, "read error in file 'wind.dat', record 2"});
    }
    {
        // Each case's quorvel.json (about 180 KB) is past the size limit, its
        // report (90 KB) and the rows are not: both rows output_error.
        Expect e{sweep("kept reports past a 150 KB file size limit",
                       {"--range", "1000:1100:100", "--keep-reports", "rep", "-o", "out.csv"}),
                 1, "2 without (output_error 2)", 2};
        e.run.file_size_limit = 150'000;
        t.push_back(e);
    }
    // OUT cut at the sizes of a disk that fills at 4, 8, 20 and 60 KB.
    for (long limit : {4096L, 8192L, 20480L, 61440L}) {
        RunCase c = sweep("out.csv past a " + std::to_string(limit) + " byte limit",
                          {"--range", "500:3000:10", "-j", "2", "-o", "out.csv"});
        c.files["out.csv"] = old;
        c.file_size_limit = limit;
        t.push_back({c, 1, "cannot write the file 'out.csv': File too large ("});
    }
    std::vector<RunCase> runs;
    for (const Expect& e : t) runs.push_back(e.run);
    const auto got = run_all(runs, 4, kLimit);
    check(t, got);
    for (size_t i = 0; i < t.size(); ++i) {
        const std::string& l = t[i].run.label;
        const RunOutcome& o = got[i];
        if (o.files.count("out.csv") && contains(l, "kept reports past")) {
            const auto rows = lines_of(o.files.at("out.csv"));
            for (size_t r = 1; r < rows.size(); ++r)
                EXPECT_TRUE(contains(rows[r], ",output_error,cannot write the file 'rep/case-0000" +
                                                  std::to_string(r) + "/quorvel.json': File too large,"))
                    << l << ": " << rows[r];
        }
        if (contains(l, "byte limit")) {
            ASSERT_TRUE(o.files.count("out.csv.partial")) << l << ": " << o.err;
            const std::string& partial = o.files.at("out.csv.partial");
            expect_rows_in_order(partial, l);
            const int64_t rows = static_cast<int64_t>(lines_of(partial).size()) - 1;
            // Whole rows up to the limit: the next row would not have fitted.
            EXPECT_LE(static_cast<long>(partial.size()), std::stol(l.substr(l.find(" past a ") + 8)));
            EXPECT_TRUE(contains(o.err, "(" + std::to_string(rows) + " of 251 rows written; the rows so far are in "
                                        "out.csv.partial)"))
                << l << ": " << rows << " rows held; " << o.err;
        }
    }
}

// The same on a disk that is full: a tmpfs of 1 MB for the kept reports of
// four cases (each case's four files take about 320 KB, so at most three
// fit), and one of 8 KB for OUT.
TEST(SweepEdges, AFullDiskMakesKeptReportsOutputErrorsAndCutsNoRow) {
    quorvel::testing::SmallDisk disk(1024), small(8);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    RunCase keep = sweep("kept reports on a 1 MB disk", {"--range", "500:800:100", "-j", "2", "--keep-reports",
                                                         disk.path("rep").string(), "-o", "out.csv"});
    // Two threads: on every core the threads' heaps alone may pass the
    // address-space limit of sweep() on a busy machine (an internal fault).
    RunCase out = sweep("out.csv on an 8 KB disk",
                        {"--range", "500:3000:10", "-j", "2", "-o", small.path("s.csv").string()});
    const auto got = run_all({keep, out}, 2, kLimit);
    {
        const RunOutcome& o = got[0];
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_EQ(lines_of(o.err).size(), 1u) << o.err;
        ASSERT_TRUE(o.files.count("out.csv")) << o.err;
        expect_whole(o.files.at("out.csv"), 4, keep.label);
        int64_t failed = 0;
        const auto rows = lines_of(o.files.at("out.csv"));
        for (size_t i = 1; i < rows.size(); ++i) {
            if (!contains(rows[i], ",output_error,")) continue;
            ++failed;
            // Whichever of its four files the disk had no room for.
            EXPECT_TRUE(contains(rows[i], ",output_error,cannot write the file '" + disk.path("rep").string() +
                                              "/case-0000" + std::to_string(i) + "/quorvel") &&
                        contains(rows[i], "': No space left on device,"))
                << rows[i];
        }
        EXPECT_GE(failed, 1) << "four cases' reports do not fit in 1 MB";
        EXPECT_TRUE(contains(o.err, "without (output_error " + std::to_string(failed) + ")")) << o.err;
    }
    {
        const RunOutcome& o = got[1];
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_EQ(lines_of(o.err).size(), 1u) << o.err;
        EXPECT_FALSE(fs::exists(small.path("s.csv")));
        const std::string partial = slurp(small.path("s.csv.partial"));
        expect_rows_in_order(partial, out.label);
        const size_t rows = lines_of(partial).size() - 1;
        EXPECT_TRUE(contains(o.err, "No space left on device (" + std::to_string(rows) + " of 251 rows written"))
            << rows << " rows held; " << o.err;
        for (const auto& e : fs::directory_iterator(small.path()))
            EXPECT_EQ(e.path().filename().string().rfind(".s.csv.", 0), std::string::npos) << e.path();
    }
}

// One writer per output: a sweep finding its output locked by another is
// refused and changes nothing; shards with outputs of their own in one
// folder run side by side.
TEST(SweepEdges, OneWriterPerOutputAndShardsSideBySide) {
    const std::string old = "the earlier sweep\n";
    std::vector<Expect> t;
    int held = -1;
    {
        RunCase c = sweep("an output another run holds", {"--range", "1000", "-o", "out.csv"});
        c.files["out.csv"] = old;
        c.prepare = [&held](const fs::path& d) {
            held = ::open((d / "out.csv").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        };
        t.push_back({c, 1, "the file 'out.csv' is being written by another run"});
    }
    int held_report = -1;
    {
        // One --keep-reports folder: a case whose report another run is
        // writing is a row output_error, and the sweep exits 1.
        RunCase c = sweep("a kept report another run holds", {"--range", "1000:1100:100", "--keep-reports", "keep",
                                                              "-o", "out.csv"});
        c.prepare = [&held_report](const fs::path& d) {
            fs::create_directories(d / "keep" / "case-00001");
            std::ofstream(d / "keep" / "case-00001" / "quorvel.out") << "the other run's report\n";
            held_report = ::open((d / "keep" / "case-00001" / "quorvel.out").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(held_report, LOCK_EX | LOCK_NB), 0);
        };
        t.push_back({c, 1, "1 without (output_error 1)", 2, 1});
    }
    const auto got = run_all({t[0].run, t[1].run}, 2, kLimit);
    ::close(held);
    ::close(held_report);
    check(t, got);
    EXPECT_TRUE(contains(got[1].files.at("out.csv"),
                         "output_error,the file 'keep/case-00001/quorvel.out' is being written by another run"))
        << got[1].files.at("out.csv");

    // Two shards of one sweep, started together in one folder by the shell.
    RunCase both;
    both.files["m.inp"] = example("mission_compute.inp");
    both.files["wind.dat"] = example("wind.dat");
    both.files["engine.dat"] = example("engine.dat");
    const std::string q = QUORVEL_BINARY_DIR "/quorvel";
    const std::string common = " sweep --general m.inp --wind wind.dat --engine engine.dat --range 300:3000:1 ";
    both.files["both.sh"] = "'" + q + "'" + common + "--shard 1/2 -o part1.csv & '" + q + "'" + common +
                            "--shard 2/2 -o part2.csv; s2=$?; wait $!; s1=$?; echo $s1 $s2\n";
    std::string tmpl = (fs::temp_directory_path() / "quorvel-shards-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path d = tmpl;
    for (const auto& [name, text] : both.files) std::ofstream(d / name, std::ios::binary) << text;
    const std::string cmd = "cd '" + d.string() + "' && sh both.sh > status 2> err";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Every range of the example from 300 NM has a result by default (auto:
    // the ranges whose fitted iteration misses are flown by the bracketed
    // one), so both shards end with exit status 0.
    EXPECT_EQ(slurp(d / "status"), "0 0\n") << slurp(d / "err");
    const std::string p1 = slurp(d / "part1.csv"), p2 = slurp(d / "part2.csv");
    EXPECT_EQ(lines_of(p1).size(), 1u + 1351u);
    EXPECT_EQ(lines_of(p2).size(), 1u + 1350u);
    std::error_code ec;
    fs::remove_all(d, ec);
}

}  // namespace
}  // namespace quorvel::robust
