// The built program against files and streams that are not plain files:
// endless lines (/dev/zero), FIFOs, sockets and block devices named as
// inputs, outputs on a full device, a console on a broken pipe, cut and
// inconsistent cruise table files and control bytes in a field. Every run is
// killed at a wall-clock limit, so a run that would hang fails its test
// instead of stopping the suite.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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
using quorvel::testing::run_all;
using quorvel::testing::run_one;
using quorvel::testing::lines_of;

using quorvel::testing::kSanitized;

constexpr auto kLimit = std::chrono::seconds(10);

std::string example(const std::string& name) {
    const std::string t = read_file(source_path("examples/" + name));
    if (t.empty()) throw std::runtime_error("missing example " + name);
    return t;
}

std::string reference(const std::string& name) { return read_file(source_path("tests/e2e/reference/" + name)); }

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The mission's general input as general.inp, with the example engine and
// wind data and (for a read-back mission) the table it reads as table.dat.
RunCase mission(const std::string& name, const std::string& table = "mission_compute.table") {
    RunCase c;
    c.label = name;
    c.files["general.inp"] = example(name + ".inp");
    c.files["engine.dat"] = example("engine.dat");
    c.files["wind.dat"] = example("wind.dat");
    c.files["table.dat"] = example(table);
    // Without a bound a run reading /dev/zero takes gigabytes; the sanitizers
    // need an address space beyond any such limit.
    if (!kSanitized) c.memory_limit_mb = 1024;
    return c;
}

std::vector<std::string> console(const RunOutcome& o) {
    std::vector<std::string> out;
    for (const auto& l : lines_of(o.out)) out.push_back(l.empty() || l[0] != ' ' ? l : l.substr(1));
    return out;
}

// An endless line, on a character device, a big regular file or the console,
// is a read error at its first record, found within the bound of 4096
// characters: no run takes more than a few MB.
TEST(SpecialFiles, EndlessLineIsAReadErrorOfItsFirstRecord) {
    struct Case {
        RunCase run;
        std::string file;
    };
    std::vector<Case> cases;
    {
        RunCase c = mission("mission_compute");
        c.answers = "/dev/zero\nwind.dat\ntable.dat\nengine.dat\n";
        cases.push_back({c, "/dev/zero"});
    }
    {
        RunCase c = mission("mission_wind");  // a wind run reads the wind data
        c.answers = "general.inp\n/dev/zero\ntable.dat\nengine.dat\n";
        cases.push_back({c, "/dev/zero"});
    }
    {
        RunCase c = mission("mission_readback");
        c.answers = "general.inp\nwind.dat\n/dev/zero\nengine.dat\n";
        cases.push_back({c, "/dev/zero"});
    }
    {
        RunCase c = mission("mission_compute");
        c.answers = "general.inp\nwind.dat\ntable.dat\n/dev/zero\n";
        cases.push_back({c, "/dev/zero"});
    }
    {
        RunCase c = mission("mission_compute");
        c.files["engine.dat"] = std::string(4 << 20, 'x');  // 4 MB in one line
        cases.push_back({c, "engine.dat"});
    }
    {
        RunCase c = mission("mission_compute");
        c.stdin_path = "/dev/zero";
        cases.push_back({c, "standard input"});
    }
    std::vector<RunCase> runs;
    for (const auto& c : cases) runs.push_back(c.run);
    const std::vector<RunOutcome> outcomes = run_all(runs, 3, kLimit);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].run.answers + " stdin " + cases[i].run.stdin_path);
        const RunOutcome& o = outcomes[i];
        ASSERT_FALSE(o.timed_out);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, "quorvel: read error in file '" + cases[i].file +
                             "', record 1: record longer than 4096 characters\n");
        if (!kSanitized) {
            EXPECT_LT(o.max_rss_kb, 32 * 1024);
        }
    }
}

// A FIFO (which would block the open while it has no writer), a socket and a
// block device are refused like a directory, at each of the four prompts:
// the retry line and the same prompt again (a blank answer then ends the run).
TEST(SpecialFiles, FifoSocketAndBlockDeviceAreAskedForAgain) {
    const std::vector<std::string> prompts = {
        "Enter the name of the general input file: ", "Enter the name of the input 7 file: ",
        "Enter the name of the input 8 file: ", "Enter the name of the input 9 file: "};
    const std::vector<std::string> good = {"general.inp", "wind.dat", "table.dat", "engine.dat"};
    std::string block_device;
    for (const auto& e : std::filesystem::directory_iterator("/dev")) {
        struct stat sb {};
        if (::stat(e.path().c_str(), &sb) == 0 && S_ISBLK(sb.st_mode)) {
            block_device = e.path().string();
            break;
        }
    }
    struct Case {
        RunCase run;
        std::string name;
        size_t prompt;
    };
    std::vector<Case> cases;
    auto add = [&](const std::string& name, size_t prompt, std::function<void(const std::filesystem::path&)> make) {
        RunCase c = mission("mission_compute");
        c.prepare = std::move(make);
        c.answers.clear();
        for (size_t k = 0; k < prompt; ++k) c.answers += good[k] + "\n";
        c.answers += name + "\n\n";
        cases.push_back({c, name, prompt});
    };
    for (size_t p = 0; p < 4; ++p)
        add("fifo", p, [](const std::filesystem::path& dir) { ::mkfifo((dir / "fifo").c_str(), 0644); });
    add("sock", 0, [](const std::filesystem::path& dir) {
        const std::string path = (dir / "sock").string();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (fd >= 0 && path.size() < sizeof addr.sun_path) {
            path.copy(addr.sun_path, path.size());
            ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        }
        if (fd >= 0) ::close(fd);
    });
    if (!block_device.empty()) add(block_device, 0, {});

    std::vector<RunCase> runs;
    for (const auto& c : cases) runs.push_back(c.run);
    const std::vector<RunOutcome> outcomes = run_all(runs, 4, kLimit);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name + " at prompt " + std::to_string(c.prompt + 1));
        const RunOutcome& o = outcomes[i];
        ASSERT_FALSE(o.timed_out) << "the open blocked";
        EXPECT_EQ(o.status, 0) << o.err;
        std::vector<std::string> want = {"Skelmar Program, version 1.16 (27Oct99)"};
        for (size_t k = 0; k <= c.prompt; ++k) want.push_back(prompts[k]);
        want.push_back("Unable to open " + c.name + " for input. Try again.");
        want.push_back(prompts[c.prompt]);
        EXPECT_EQ(console(o), want);
        EXPECT_FALSE(o.report_exists);
    }
}

// Character devices stay accepted: /dev/null reads as an empty file (end of
// file at record 1) and takes a computed cruise table without a fault.
TEST(SpecialFiles, CharacterDevicesStayAccepted) {
    RunCase empty = mission("mission_compute");
    empty.answers = "/dev/null\nwind.dat\ntable.dat\nengine.dat\n";
    RunCase table = mission("mission_compute");
    table.answers = "general.inp\nwind.dat\n/dev/null\nengine.dat\n";
    const std::vector<RunOutcome> o = run_all({empty, table}, 2, kLimit);
    EXPECT_EQ(o[0].status, 2);
    EXPECT_EQ(o[0].err, "quorvel: read error in file '/dev/null', record 1: end of file: the record is missing\n");
    EXPECT_EQ(o[1].status, 0) << o[1].err;
    EXPECT_EQ(o[1].report, reference("mission_compute.out"));
}

// An output on a full device (a link to /dev/full, or the cruise table file
// named as /dev/full) ends the run with exit status 1 and one message naming
// the file and the system's reason; the other outputs are complete.
TEST(FailedWrites, FullDeviceEndsWithTheOutputStatusNamingFileAndReason) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    auto link = [](const std::string& name) {
        return [name](const std::filesystem::path& dir) { std::filesystem::create_symlink("/dev/full", dir / name); };
    };
    RunCase report = mission("mission_compute");
    report.prepare = link("quorvel.out");
    RunCase log = mission("mission_compute");
    log.prepare = link("quorvel.log");
    RunCase table = mission("mission_compute");
    table.answers = "general.inp\nwind.dat\n/dev/full\nengine.dat\n";
    const std::vector<RunOutcome> o = run_all({report, log, table}, 3, kLimit);
    const std::string reason = ": No space left on device\n";
    EXPECT_EQ(o[0].status, 1);
    EXPECT_EQ(o[0].err, "quorvel: cannot write the file 'quorvel.out'" + reason);
    EXPECT_EQ(o[0].log, reference("mission_compute.log"));
    EXPECT_EQ(o[1].status, 1);
    EXPECT_EQ(o[1].err, "quorvel: cannot write the file 'quorvel.log'" + reason);
    EXPECT_EQ(o[1].report, reference("mission_compute.out"));
    EXPECT_EQ(o[2].status, 1);
    EXPECT_EQ(o[2].err, "quorvel: cannot write the file '/dev/full'" + reason);
    EXPECT_EQ(o[2].report, reference("mission_compute.out"));
    EXPECT_EQ(o[2].log, reference("mission_compute.log"));
}

// A report or log that is a FIFO nobody reads cannot be created: the run
// ends at once with the output status instead of waiting in the open.
TEST(FailedWrites, OutputFifoWithoutReaderIsAnOutputThatCannotBeCreated) {
    auto fifo = [](const std::string& name) {
        return [name](const std::filesystem::path& dir) { ::mkfifo((dir / name).c_str(), 0644); };
    };
    RunCase report = mission("mission_compute");
    report.prepare = fifo("quorvel.out");
    RunCase log = mission("mission_compute");
    log.prepare = fifo("quorvel.log");
    const std::vector<RunOutcome> o = run_all({report, log}, 2, kLimit);
    ASSERT_FALSE(o[0].timed_out || o[1].timed_out) << "the open blocked";
    EXPECT_EQ(o[0].status, 1);
    EXPECT_EQ(console(o[0]).back(), "Unable to open quorvel.out for output. Aborting.");
    EXPECT_EQ(o[1].status, 1);
    EXPECT_EQ(lines_of(o[1].files.at("quorvel.out")),
              std::vector<std::string>{" Unable to open quorvel.log for output. Aborting."});
}

// The console is only a mirror of the prompts: on a pipe that nobody reads
// the run still writes its report and log in full and ends with its own
// status, silently.
TEST(FailedWrites, BrokenConsolePipeDoesNotEndTheRun) {
    for (const std::string name : {"mission_compute", "mission_readback"}) {
        SCOPED_TRACE(name);
        RunCase c = mission(name);
        c.stdout_broken_pipe = true;
        const RunOutcome o = run_one(c, kLimit);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.report, reference(name + ".out"));
        EXPECT_EQ(o.log, reference(name + ".log"));
    }
}

// The program's own cruise table file cut inside its last line, or with a
// weight count that disagrees with the weights it holds, read back: a read
// error naming the record (not a run that goes on with a fuel flow or a
// weight read from the remains of a field).
TEST(TableFile, CutOrInconsistentTableIsAReadError) {
    const std::string table = example("mission_compute.table");
    const std::vector<std::string> lines = lines_of(table);
    ASSERT_EQ(lines.size(), 713u);
    ASSERT_EQ(lines[702], "   8");  // the weight count, record 703
    auto with_table = [&](const std::string& text) {
        RunCase c = mission("mission_readback");
        c.files["table.dat"] = text;
        return c;
    };
    std::string recount = table;
    recount.replace(recount.find("\n   8\n") + 1, 4, "   7");
    struct Case {
        RunCase run;
        std::string message;
    } cases[] = {
        // The last fuel flow, 0.6570353E+04, cut after "  0.6": it would read as 0.6.
        {with_table(table.substr(0, table.size() - 11)),
         "record 713, columns 106-120: found '  0.6': the file ends inside this record: it is cut short"},
        {with_table(table.substr(0, table.size() - lines.back().size() - 1) + " "),
         "record 713, columns 1-15: found ' ': the file ends inside this record: it is cut short"},
        {with_table(recount), "record 703: the weight count 7 does not match the 8 weights the file holds"},
    };
    std::vector<RunCase> runs;
    for (const auto& c : cases) runs.push_back(c.run);
    const std::vector<RunOutcome> o = run_all(runs, 3, kLimit);
    for (size_t i = 0; i < o.size(); ++i) {
        SCOPED_TRACE(cases[i].message);
        EXPECT_EQ(o[i].status, 2);
        EXPECT_EQ(o[i].err, "quorvel: read error in file 'table.dat', " + cases[i].message + "\n");
        EXPECT_FALSE(contains(o[i].report, "RUN STOPPED"));
    }
}

// A NUL and an escape sequence in a field: the whole message reaches
// standard error, with those bytes shown escaped, never raw.
TEST(ErrorText, NulAndEscapeInAFieldAreShownEscaped) {
    RunCase c = mission("mission_compute");
    c.files["general.inp"] = std::string("   0\0\x1b[2J   0\n", 14) + example("mission_compute.inp").substr(29);
    const RunOutcome o = run_one(c, kLimit);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err,
              "quorvel: read error in file 'general.inp', record 1, columns 5-8: found '\\x00\\x1b[2': not an integer\n");
    EXPECT_EQ(std::count_if(o.err.begin(), o.err.end(), [](char ch) { return ch == '\0' || ch == '\x1b'; }), 0);
}

}  // namespace
}  // namespace quorvel::robust
