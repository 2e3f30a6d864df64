// A run's outputs against folders, FIFOs, full devices and a second run, as
// separate processes killed at a time limit: each case's exit status, its
// one-line message on standard error (with -q too), its inputs unchanged,
// and no output left under its final name unless whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <filesystem>
#include <map>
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

constexpr auto kLimit = std::chrono::seconds(60);
const char* const kOutputs[] = {"quorvel.out", "quorvel.log", "quorvel.json", "quorvel_profile.csv"};

std::string example(const std::string& name) { return read_file(source_path("examples/" + name)); }
bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The main example in argument mode, quiet, its table as table.dat.
RunCase run(const std::string& label, const std::string& mission = "mission_compute.inp") {
    RunCase c;
    c.label = label;
    c.files["general.inp"] = example(mission);
    c.files["wind.dat"] = example("wind.dat");
    c.files["engine.dat"] = example("engine.dat");
    c.files["table.dat"] = example("mission_compute.table");
    c.args = {"-q", "general.inp", "wind.dat", "table.dat", "engine.dat"};
    return c;
}

// Outputs a run left in place before this one: a run refused changes none.
void old_outputs(RunCase& c) {
    for (const char* name : kOutputs) c.files[name] = std::string("left by an earlier run: ") + name + "\n";
}

struct Expect {
    RunCase run;
    int status;
    std::string says;  // all of standard error: one line, or none
};

// Locks a file of the run folder as another run would, while the test runs.
struct Held {
    int fd = -1;
    ~Held() {
        if (fd >= 0) ::close(fd);
    }
    std::function<void(const fs::path&)> on(const std::string& name) {
        return [this, name](const fs::path& d) {
            fd = ::open((d / name).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << name;
        };
    }
};

TEST(OutputEdges, EveryOutputFailureIsOneLineAndNothingLooksWhole) {
    std::vector<Expect> t;
    for (const std::string name : {"quorvel.log", "quorvel.json", "quorvel_profile.csv"}) {
        RunCase dir = run(name + " a folder");
        dir.prepare = [name](const fs::path& d) { fs::create_directory(d / name); };
        t.push_back({dir, 1, "quorvel: cannot create the file '" + name + "': Is a directory\n"});
        RunCase fifo = run(name + " a FIFO without a reader");
        fifo.prepare = [name](const fs::path& d) { ASSERT_EQ(::mkfifo((d / name).c_str(), 0644), 0); };
        t.push_back({fifo, 1, "quorvel: cannot create the file '" + name + "': No such device or address\n"});
    }
    {
        RunCase c = run("-C under a file");
        c.args = {"-q", "-C", "general.inp/out", "general.inp", "wind.dat", "table.dat", "engine.dat"};
        t.push_back({c, 1, "quorvel: cannot create the output folder 'general.inp/out': Not a directory\n"});
    }
    {
        // The cruise table file is written whole or not at all: a wind file
        // of endless zeros stops the optimiser after the table's first line.
        RunCase c = run("wind data /dev/zero", "mission_wind.inp");
        c.args[2] = "/dev/zero";
        t.push_back({c, 2, "quorvel: read error in file '/dev/zero', record 1: record longer than 4096 characters\n"});
    }
    {
        RunCase c = run("the summary line on a full device");
        c.args.erase(c.args.begin());  // not quiet
        c.stdout_path = "/dev/full";
        t.push_back({c, 1, "quorvel: cannot write the summary line on standard output\n"});
        RunCase check = run("check on a full device");
        check.args = {"check", "--general", "general.inp"};
        check.stdout_path = "/dev/full";
        t.push_back({check, 1, "quorvel check: cannot write the listing on standard output\n"});
    }
    {
        // A name from the user is echoed escaped: an ESC cannot reach the terminal.
        RunCase c = run("a general input name with an escape sequence");
        c.args[1] = "a\x1b[31mb";
        t.push_back({c, 2, "quorvel: cannot open the general input file 'a\\x1b[31mb' for input\n"});
    }
    {
        // A general input named check, given after --.
        RunCase c = run("a general input named check");
        c.files["check"] = c.files["general.inp"];
        c.args = {"-q", "--", "check", "wind.dat", "table.dat", "engine.dat"};
        t.push_back({c, 0, ""});
    }
    {
        RunCase c = run("check of an unknown fuel-flow model");
        c.files["general.inp"].replace(16, 4, "   3");
        c.args = {"check", "--general", "general.inp"};
        t.push_back({c, 6, ""});
    }
    std::vector<RunCase> runs;
    for (const Expect& e : t) runs.push_back(e.run);
    const auto got = run_all(runs, 4, kLimit);
    for (size_t i = 0; i < t.size(); ++i) {
        const Expect& e = t[i];
        const RunOutcome& o = got[i];
        const std::string& l = e.run.label;
        EXPECT_FALSE(o.timed_out) << l;
        EXPECT_EQ(o.status, e.status) << l << ": " << o.err;
        EXPECT_EQ(o.err, e.says) << l;
        // Inputs unchanged: the cruise table file too, which a run computing
        // it replaces only once it is whole.
        for (const auto& [name, text] : e.run.files) {
            if (name == "table.dat" && e.status == 0) continue;
            EXPECT_EQ(o.files.count(name) ? o.files.at(name) : "(gone)", text) << l << ": " << name;
        }
        for (const auto& [name, text] : o.files) {
            EXPECT_NE(name[0], '.') << l << ": temporary file " << name << " left";
            // A result file is there only when whole: JSON that ends its object.
            if (name == "quorvel.json") {
                EXPECT_EQ(text.substr(text.size() - 2), "}\n") << l;
            }
        }
    }
    EXPECT_TRUE(contains(got.back().out, "is no fuel-flow model (1 or 2)")) << got.back().out;
}

// The system's reason, right, on one line: outputs on a read-only file
// system (a tmpfs the test mounts and makes read-only; skipped where it
// cannot mount), an output folder that is a link to nothing, and a file name
// holding control characters, escaped in every part of the message; the
// "found" text after a quoted key of several bytes a character.
TEST(OutputEdges, ReadOnlyDisksDanglingLinksAndUnprintableNamesGetTheirReasons) {
    quorvel::testing::SmallDisk disk(512);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string table = example("mission_compute.table");
    std::ofstream(disk.path("table.dat"), std::ios::binary) << table;
    ASSERT_TRUE(disk.make_read_only());
    const std::string ro = disk.path().string();
    std::vector<Expect> t;
    {
        RunCase c = run("a computing run's cruise table on a read-only disk");
        c.args = {"-q", "general.inp", "wind.dat", ro + "/table.dat", "engine.dat"};
        t.push_back({c, 1, "quorvel: cannot write the cruise table file '" + ro + "/table.dat': Read-only file system\n"});
        RunCase b = run("a read-back run's cruise table on a read-only disk", "mission_readback.inp");
        b.args = c.args;
        t.push_back({b, 2, "quorvel: cannot open the cruise table file '" + ro + "/table.dat' for reading and writing\n"});
        RunCase d = run("-C on a read-only disk");
        d.args.insert(d.args.begin(), {"-C", ro + "/out"});
        t.push_back({d, 1, "quorvel: cannot create the output folder '" + ro + "/out': Read-only file system\n"});
    }
    {
        RunCase c = run("--keep-reports on a read-only disk");
        c.args = {"sweep", "--general", "general.inp", "--wind", "wind.dat", "--engine", "engine.dat",
                  "--range", "1000", "--keep-reports", ro + "/rep", "-o", "out.csv"};
        t.push_back({c, 1, "quorvel sweep: cannot create the reports folder '" + ro + "/rep': Read-only file system\n"});
        RunCase v = run("convert -o on a read-only disk");
        v.files["m.toml"] = example("mission_compute.toml");
        v.args = {"convert", "m.toml", "-o", ro + "/m.inp"};
        t.push_back({v, 1, "quorvel: cannot create the file '" + ro + "/m.inp': Read-only file system\n"});
    }
    {
        RunCase c = run("-C at a link to nothing");
        c.prepare = [](const fs::path& d) { fs::create_symlink("nowhere/folder", d / "out"); };
        c.args.insert(c.args.begin(), {"-C", "out"});
        t.push_back({c, 1, "quorvel: cannot create the output folder 'out': a link to 'nowhere/folder', which does not exist\n"});
    }
    {
        // The file name as the mission file gives it: ESC, "[2Jx", a line end, "Y".
        std::string m = example("mission_compute.toml");
        m.replace(m.find("wind = \"wind.dat\""), 17, "wind = \"\\u001b[2Jx\\nY\"");
        for (const std::string command : {"run", "check"}) {
            RunCase c = run(command + " of a mission whose wind file name holds ESC and a line end");
            c.files["m.toml"] = m;
            c.args = {command, "m.toml"};
            const std::string line = std::to_string(std::count(m.begin(), m.begin() + m.find("\\u001b"), '\n') + 1);
            t.push_back({c, 2, "quorvel" + std::string(command == "check" ? " check" : "") + ": m.toml, line " + line +
                                   ", key files.wind: found \"\\x1b[2Jx\\x0aY\": cannot open \\x1b[2Jx\\x0aY: No such "
                                   "file or directory\n"});
        }
        // A quoted key of two bytes for its "é": the value after it is shown whole.
        std::string k = example("mission_compute.toml");
        k.replace(k.find("range_nm = 1500.0"), 8, "\"range_n\xc3\xa9\"");
        RunCase c = run("a quoted key with a character of two bytes");
        c.files["m.toml"] = k;
        c.args = {"run", "m.toml"};
        const std::string line = std::to_string(std::count(k.begin(), k.begin() + k.find("\"range_n"), '\n') + 1);
        t.push_back({c, 2, "quorvel: m.toml, line " + line + ", key mission.range_n\xc3\xa9: found 1500.0: no such key; "
                           "the nearest known key is mission.range_nm\n"});
    }
    std::vector<RunCase> runs;
    for (const Expect& e : t) runs.push_back(e.run);
    const auto got = run_all(runs, 4, kLimit);
    for (size_t i = 0; i < t.size(); ++i) {
        const Expect& e = t[i];
        const RunOutcome& o = got[i];
        EXPECT_FALSE(o.timed_out) << e.run.label;
        EXPECT_EQ(o.status, e.status) << e.run.label << ": " << o.err;
        EXPECT_EQ(o.err, e.says) << e.run.label;
        for (const auto& [name, text] : e.run.files)
            EXPECT_EQ(o.files.count(name) ? o.files.at(name) : "(gone)", text) << e.run.label << ": " << name;
    }
    EXPECT_EQ(slurp(disk.path("table.dat")), table);
}

// Two runs started together in one folder: one of them runs, the other is
// refused naming a file (or, started after the first ended, runs too); never
// are both refused. Forty pairs, each pair in a folder of its own.
TEST(OutputEdges, OfTwoRunsStartedTogetherInAFolderOneRuns) {
    const RunCase base = run("a pair");
    std::vector<std::unique_ptr<quorvel::testing::RunDir>> dirs;
    std::vector<quorvel::testing::Process> pair;
    for (int k = 0; k < 40; ++k) {
        dirs.push_back(std::make_unique<quorvel::testing::RunDir>());
        for (const auto& [name, text] : base.files) dirs.back()->write(name, text);
        for (int j = 0; j < 2; ++j) {
            quorvel::testing::Process p;
            p.dir = dirs.back()->dir();
            p.args = base.args;
            p.stdin_closed = true;
            pair.push_back(p);
        }
    }
    const auto got = quorvel::testing::run_processes(pair, 2, kLimit);
    for (size_t k = 0; k < got.size(); k += 2) {
        const auto& a = got[k];
        const auto& b = got[k + 1];
        EXPECT_TRUE(a.status == 0 || b.status == 0) << "pair " << k / 2 << ": " << a.err << b.err;
        for (const auto* r : {&a, &b})
            if (r->status != 0) {
                EXPECT_EQ(r->status, 1) << r->err;
                EXPECT_TRUE(contains(r->err, "is being written by another run")) << r->err;
            }
    }
}

// One run per folder: a run or a sweep finding one of its outputs held by
// another is refused with exit 1, naming the file, and changes nothing.
TEST(OutputEdges, ASecondRunIsRefusedBeforeItChangesAnything) {
    std::vector<Expect> t;
    std::vector<std::unique_ptr<Held>> held;
    for (const char* name : kOutputs) {
        RunCase c = run(std::string("argument mode, ") + name + " held");
        old_outputs(c);
        held.push_back(std::make_unique<Held>());
        c.prepare = held.back()->on(name);
        t.push_back({c, 1, "quorvel: the file '" + std::string(name) + "' is being written by another run\n"});
    }
    {
        RunCase c = run("the prompted run, quorvel.out held");
        old_outputs(c);
        c.args.clear();
        held.push_back(std::make_unique<Held>());
        c.prepare = held.back()->on("quorvel.out");
        t.push_back({c, 1, "quorvel: the file 'quorvel.out' is being written by another run\n"});
    }
    {
        RunCase c = run("the same -C folder, its log held");
        c.args = {"-q", "-C", "out", "general.inp", "wind.dat", "table.dat", "engine.dat"};
        held.push_back(std::make_unique<Held>());
        Held* h = held.back().get();
        c.prepare = [h](const fs::path& d) {
            fs::create_directory(d / "out");
            std::ofstream(d / "out" / "quorvel.log") << "the other run's log\n";
            h->on("out/quorvel.log")(d);
        };
        t.push_back({c, 1, "quorvel: the file 'out/quorvel.log' is being written by another run\n"});
    }
    std::vector<RunCase> runs;
    for (const Expect& e : t) runs.push_back(e.run);
    const auto got = run_all(runs, 4, kLimit);
    held.clear();
    for (size_t i = 0; i < t.size(); ++i) {
        const Expect& e = t[i];
        const RunOutcome& o = got[i];
        const std::string& l = e.run.label;
        EXPECT_FALSE(o.timed_out) << l;
        EXPECT_EQ(o.status, e.status) << l << ": " << o.err;
        EXPECT_EQ(o.err, e.says) << l;
        for (const auto& [name, text] : e.run.files)
            EXPECT_EQ(o.files.count(name) ? o.files.at(name) : "(gone)", text) << l << ": " << name;
        for (const auto& [name, text] : o.files) {
            EXPECT_TRUE(e.run.files.count(name)) << l << ": " << name << " was made";
        }
    }
}

// The cruise table file is locked once record 1 says the run computes it,
// after the report and the log are made: a run finding it held stops there,
// the table as it was.
TEST(OutputEdges, AComputingRunFindingItsTableHeldLeavesItAsItWas) {
    Held held;
    RunCase c = run("a computing run, its cruise table file held");
    c.files["table.dat"] = "the other run's table\n";
    c.prepare = held.on("table.dat");
    const RunOutcome o = run_all({c}, 1, kLimit).front();
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err, "quorvel: the file 'table.dat' is being written by another run\n");
    EXPECT_EQ(o.files.at("table.dat"), "the other run's table\n");
    EXPECT_TRUE(contains(o.report, "Unable to open table.dat for output. Aborting.")) << o.report;
}

}  // namespace
}  // namespace quorvel::robust
