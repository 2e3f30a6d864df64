// Start-up of a run as the user sees it: the banner, the file prompts, the
// retry line, the stops on a blank answer, the creation of report and log,
// the read errors and the protection of the input files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace quorvel::testing {
namespace {

const std::string kBanner = "Skelmar Program, version 1.16 (27Oct99)";
const std::string kAsk1 = "Enter the name of the general input file: ";
const std::string kAsk7 = "Enter the name of the input 7 file: ";
const std::string kAsk8 = "Enter the name of the input 8 file: ";
const std::string kAsk9 = "Enter the name of the input 9 file: ";

std::vector<std::string> console(const ProcessResult& r) {
    std::vector<std::string> out;
    for (const auto& l : lines_of(r.out)) out.push_back(free_text(l));
    return out;
}

// A directory holding the four input files; the engine data file is empty,
// so a run that gets past the run options stops on reading it.
struct InputsFixture : ::testing::Test {
    RunDir d;
    void SetUp() override {
        d.write("general.inp", "   0   0   0   0   1   0   0\n");
        d.write("wind.dat", "\n");
        d.write("table.dat", "");
        d.write("engine.dat", "");
    }
    static std::string answers(const std::string& g, const std::string& w, const std::string& t,
                               const std::string& e) {
        return g + "\n" + w + "\n" + t + "\n" + e + "\n";
    }
};

TEST(StartUp, BlankFirstAnswerStopsWithoutReportOrLog) {
    RunDir d;
    const ProcessResult r = d.prompted("\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(console(r), (std::vector<std::string>{kBanner, kAsk1}));
    EXPECT_FALSE(d.exists("quorvel.out"));
    EXPECT_FALSE(d.exists("quorvel.log"));
    EXPECT_EQ(r.err, "");
}

TEST_F(InputsFixture, BlankThirdAnswerStopsWithoutReportOrLog) {
    const ProcessResult r = d.prompted("general.inp\nwind.dat\n   \n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(console(r), (std::vector<std::string>{kBanner, kAsk1, kAsk7, kAsk8}));
    EXPECT_FALSE(d.exists("quorvel.out"));
    EXPECT_FALSE(d.exists("quorvel.log"));
}

// A name that does not open gets the retry line (trailing blanks removed) and
// the same prompt again; the next prompt comes only once the file opens.
TEST_F(InputsFixture, UnopenableNameIsAskedForAgain) {
    std::filesystem::create_directory(d.path("adir"));
    struct Case {
        std::string answers;
        std::vector<std::string> console;
    } cases[] = {
        {"nosuch.inp   \n\n", {kBanner, kAsk1, "Unable to open nosuch.inp for input. Try again.", kAsk1}},
        {"nosuch.inp\ngeneral.inp\n\n",
         {kBanner, kAsk1, "Unable to open nosuch.inp for input. Try again.", kAsk1, kAsk7}},
        {"general.inp\nwind.dat\nmissing.tbl\ntable.dat\n\n",
         {kBanner, kAsk1, kAsk7, kAsk8, "Unable to open missing.tbl for input. Try again.", kAsk8, kAsk9}},
        {"general.inp\nwind.dat\ntable.dat\nadir\n\n",
         {kBanner, kAsk1, kAsk7, kAsk8, kAsk9, "Unable to open adir for input. Try again.", kAsk9}},
        // Only spaces make an answer blank: a tab is a name like any other.
        {"\t\n\n", {kBanner, kAsk1, "Unable to open \t for input. Try again.", kAsk1}},
    };
    for (const auto& c : cases) {
        const ProcessResult r = d.prompted(c.answers);
        EXPECT_EQ(r.status, 0) << c.answers;
        EXPECT_EQ(console(r), c.console) << c.answers;
        EXPECT_FALSE(d.exists("quorvel.out")) << c.answers;
    }
}

// A name longer than 132 characters is refused, not cut: cut, it would name
// another file, here the general input file, over which this computing run
// would write its cruise table. A name with a NUL is refused likewise (the
// system would see only the part before it). Trailing blanks do not count;
// 132 characters are accepted.
TEST_F(InputsFixture, LongNameOrNameWithANulIsRefusedAndAskedForAgain) {
    const std::string name132(132, 'g');
    d.write(name132, "   0   0   0   0   1   0   0\n");
    const std::string before = d.read(name132);
    const std::string too_long = "File name longer than 132 characters. Try again.";
    const std::string nul = "File name contains a NUL character. Try again.";
    struct Case {
        std::string table_answer;
        std::string refusal;
    } cases[] = {
        {name132 + "x", too_long},
        {name132 + std::string(3000, 'x'), too_long},
        {std::string("table.dat\0x", 11), nul},
        {name132.substr(0, 5) + std::string(1, '\0'), nul},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        const ProcessResult r = d.prompted(name132 + "\nwind.dat\n" + c.table_answer + "\n\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(console(r), (std::vector<std::string>{kBanner, kAsk1, kAsk7, kAsk8, c.refusal, kAsk8}));
        EXPECT_EQ(d.read(name132), before);
        EXPECT_FALSE(d.exists("quorvel.out"));
    }
    // Trailing blanks past column 132 are not part of the name; with the table
    // file named, the run reaches the engine data (an empty file here).
    const ProcessResult r = d.prompted(name132 + std::string(20, ' ') + "\nwind.dat\ntable.dat\nengine.dat\n");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("'engine.dat'"), std::string::npos) << r.err;
}

// An answer line past 4096 characters is a read error of standard input
// (its answer number as the record), read no further than the bound.
TEST_F(InputsFixture, AnswerLineLongerThan4096CharactersIsAReadError) {
    for (const size_t length : {4097u, 100000u}) {
        const ProcessResult r = d.prompted("general.inp\n" + std::string(length, 'a') + "\n");
        EXPECT_EQ(r.status, 2) << length;
        EXPECT_NE(r.err.find("'standard input', record 2: record longer than 4096 characters"), std::string::npos)
            << r.err;
        EXPECT_EQ(console(r), (std::vector<std::string>{kBanner, kAsk1, kAsk7}));
    }
    // 4096 characters (and a carriage return) are an answer: too long a name.
    const ProcessResult r = d.prompted(std::string(4096, 'a') + "\r\n\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(console(r), (std::vector<std::string>{kBanner, kAsk1, "File name longer than 132 characters. Try again.",
                                                    kAsk1}));
}

// A file that can be read but not written. File permissions do not bind the
// superuser, so there a kernel file that no one may write stands in.
std::string read_only_file(const RunDir& d) {
    if (::geteuid() != 0) {
        std::filesystem::permissions(d.path("table.dat"), std::filesystem::perms::owner_read);
        return "table.dat";
    }
    const std::string kernel_file = "/sys/kernel/notes";
    if (std::ifstream(kernel_file) && !std::fstream(kernel_file, std::ios::in | std::ios::out)) return kernel_file;
    return "";
}

TEST_F(InputsFixture, CruiseTableFileMustBeWritable) {
    const std::string name = read_only_file(d);
    if (name.empty()) GTEST_SKIP() << "no file here that can be read but not written";
    const ProcessResult r = d.prompted("general.inp\nwind.dat\n" + name + "\n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(console(r), (std::vector<std::string>{kBanner, kAsk1, kAsk7, kAsk8,
                                                    "Unable to open " + name + " for input. Try again.", kAsk8}));
}

TEST_F(InputsFixture, EndOfConsoleInputAtAPromptIsAReadError) {
    const ProcessResult r = d.prompted("general.inp\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("standard input"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("record 2"), std::string::npos) << r.err;
    EXPECT_FALSE(d.exists("quorvel.out"));
}

TEST_F(InputsFixture, ReportThatCannotBeCreatedAbortsOnTheConsole) {
    std::filesystem::create_directory(d.path("quorvel.out"));
    const ProcessResult r = d.prompted(answers("general.inp", "wind.dat", "table.dat", "engine.dat"));
    // A run that could not produce its report has failed.
    EXPECT_EQ(r.status, 1);
    ASSERT_FALSE(console(r).empty());
    EXPECT_EQ(console(r).back(), "Unable to open quorvel.out for output. Aborting.");
    EXPECT_FALSE(d.exists("quorvel.log"));
}

TEST_F(InputsFixture, LogThatCannotBeCreatedAbortsOnTheReport) {
    std::filesystem::create_directory(d.path("quorvel.log"));
    const ProcessResult r = d.prompted(answers("general.inp", "wind.dat", "table.dat", "engine.dat"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(console(r).back(), kAsk9);
    const auto report = lines_of(d.read("quorvel.out"));
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(free_text(report[0]), "Unable to open quorvel.log for output. Aborting.");
}

TEST_F(InputsFixture, LetterInRecordOneStopsNamingFileRecordAndColumns) {
    d.write("general.inp", "   0   0   x   0\n");
    const ProcessResult r = d.prompted(answers("general.inp  ", "wind.dat", "table.dat", "engine.dat"));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("'general.inp'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("record 1"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("columns 9-12"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("'   x'"), std::string::npos) << r.err;
    EXPECT_TRUE(d.exists("quorvel.out"));
    EXPECT_TRUE(d.exists("quorvel.log"));
}

// A read error later in the run keeps what the report and the log have
// received up to then.
TEST_F(InputsFixture, ReadErrorKeepsTheLogWrittenSoFar) {
    d.write("general.inp", "   1   0   0   0   3   0   0\n");
    const ProcessResult r = d.prompted(answers("general.inp", "wind.dat", "table.dat", "engine.dat"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("'engine.dat'"), std::string::npos) << r.err;
    const auto log = lines_of(d.read("quorvel.log"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(free_text(log[0]), "1 0 0 0 3 0 0");
}

// A run that computes the cruise table must not write it over one of its
// inputs: the files are compared as files, not as names.
TEST_F(InputsFixture, CruiseTableFileThatIsAnInputIsNotWritten) {
    std::filesystem::create_hard_link(d.path("general.inp"), d.path("alias.inp"));
    struct Case {
        std::string answers;
        std::string table_name, other_name, role;
    } cases[] = {
        {answers("general.inp", "wind.dat", "general.inp", "engine.dat"), "general.inp", "general.inp",
         "general input file"},
        {answers("general.inp", "wind.dat", "./alias.inp", "engine.dat"), "./alias.inp", "general.inp",
         "general input file"},
        {answers("general.inp", "wind.dat", "wind.dat", "engine.dat"), "wind.dat", "wind.dat", "input 7 file"},
        {answers("general.inp", "wind.dat", "engine.dat", "engine.dat"), "engine.dat", "engine.dat",
         "input 9 file"},
    };
    const std::string general_before = d.read("general.inp");
    const std::string wind_before = d.read("wind.dat");
    for (const auto& c : cases) {
        const ProcessResult r = d.prompted(c.answers);
        EXPECT_EQ(r.status, 4) << c.answers;
        const std::string expected = "The cruise table file " + c.table_name + " is the same file as the " + c.role +
                                     " " + c.other_name + "; this run would write the cruise table over it. Stopping.";
        EXPECT_EQ(console(r).back(), expected);
        const auto report = lines_of(d.read("quorvel.out"));
        ASSERT_FALSE(report.empty());
        EXPECT_EQ(free_text(report.back()), expected);
        EXPECT_EQ(d.read("general.inp"), general_before);
        EXPECT_EQ(d.read("wind.dat"), wind_before);
        EXPECT_EQ(d.read("engine.dat"), "");
    }
}

TEST_F(InputsFixture, ReadingTheTableBackFromAnInputIsAllowed) {
    d.write("general.inp", "   1   0   0   0   0   0   0\n");
    const ProcessResult r = d.prompted(answers("general.inp", "wind.dat", "general.inp", "engine.dat"));
    // The run goes on to the engine data (an empty file here).
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("'engine.dat'"), std::string::npos) << r.err;
    EXPECT_EQ(d.read("general.inp"), "   1   0   0   0   0   0   0\n");
}

TEST_F(InputsFixture, InputNamedAsTheReportOrLogIsNotReplaced) {
    const std::string text = "   1   0   0   0   0   0   0\n";
    for (const std::string out : {"quorvel.out", "quorvel.log"}) {
        d.write(out, text);
        const ProcessResult r = d.prompted(answers("wind.dat", "wind.dat", "table.dat", out));
        EXPECT_EQ(r.status, 4) << out;
        EXPECT_EQ(console(r).back(), "The input file " + out + " is the file " + out +
                                         ", which this run would replace. Stopping.");
        EXPECT_EQ(d.read(out), text);
        std::filesystem::remove(d.path(out));
    }
}

}  // namespace
}  // namespace quorvel::testing
