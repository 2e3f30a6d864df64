// The result files at every way a run can end: quorvel.json tells the ending
// with the run's exit status and message (a read error with its file,
// record, columns and text), is written whenever the report was created,
// replaces an older one like the report, and is never written over an input
// file; where the report cannot be created, no result file is written either.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/stop.h"
#include "tests/support/process.h"
#include "tests/support/test_state.h"

namespace quorvel::testing {
namespace {

const std::string kAnswers = "mission.inp\nwind.dat\ntable.dat\nengine.dat\n";

struct ResultFiles : ::testing::Test {
    RunDir d;
    void SetUp() override {
        for (const char* name : {"engine.dat", "wind.dat", "mission_compute.table", "mission_readback.inp"}) {
            const std::string text = read_file(source_path(std::string("examples/") + name));
            ASSERT_FALSE(text.empty()) << name;
            d.write(name, text);
        }
        d.write("table.dat", d.read("mission_compute.table"));
        d.write("mission.inp", d.read("mission_readback.inp"));
    }
    nlohmann::json result() const {
        EXPECT_TRUE(d.exists("quorvel.json"));
        nlohmann::json j = nlohmann::json::parse(d.read("quorvel.json"), nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << d.read("quorvel.json");
        return j;
    }
};

std::vector<std::string> general_records(const RunDir& d) { return lines_of(d.read("mission.inp")); }

// A read error in the take-off weight: the report holds everything the run
// printed before it (the cruise table read back), the same lines as the
// run without the error, and the result file names where the error is.
TEST_F(ResultFiles, ReadErrorIsToldWithItsPlaceAndTheReportSoFarIsKept) {
    ASSERT_EQ(d.prompted(kAnswers).status, exit_orderly);
    const auto full_report = lines_of(d.read("quorvel.out"));

    auto records = general_records(d);
    ASSERT_GE(records.size(), 2u);
    records[1][3] = 'X';  // columns 1-10 of record 2
    std::string text;
    for (const auto& r : records) text += r + "\n";
    d.write("mission.inp", text);
    d.write("quorvel.json", "left from an older run");

    const ProcessResult r = d.prompted(kAnswers);
    ASSERT_EQ(r.status, exit_read_error) << r.err;
    const nlohmann::json j = result();
    EXPECT_EQ(j["status"], "read_error");
    EXPECT_EQ(j["exit_status"], exit_read_error);
    ASSERT_TRUE(j["read_error"].is_object());
    EXPECT_EQ(j["read_error"]["file"], "mission.inp");
    EXPECT_EQ(j["read_error"]["record"], 2);
    EXPECT_EQ(j["read_error"]["first_column"], 1);
    EXPECT_EQ(j["read_error"]["last_column"], 10);
    EXPECT_EQ(j["read_error"]["text"], records[1].substr(0, 10));
    EXPECT_EQ("quorvel: " + j["message"].get<std::string>() + "\n", r.err);
    // What the run had read before the error is in the result too.
    EXPECT_EQ(j["inputs"]["options"]["itable"], 1);
    EXPECT_EQ(static_cast<float>(j["inputs"]["fuel_cost_usd_per_lb"].get<double>()), 0.37f);
    EXPECT_TRUE(j["inputs"]["takeoff_weight_lb"].is_null());
    EXPECT_TRUE(j["trajectory"].is_null());

    const auto report = lines_of(d.read("quorvel.out"));
    ASSERT_GT(report.size(), 10u) << "the cruise table read back is reported before the error";
    ASSERT_LT(report.size(), full_report.size());
    EXPECT_EQ(report, std::vector<std::string>(full_report.begin(), full_report.begin() + report.size()));
    EXPECT_EQ(d.read("quorvel_profile.csv").find('\n') + 1, d.read("quorvel_profile.csv").size())
        << "the profile table holds its header only";
}

TEST_F(ResultFiles, EveryEndAfterTheReportIsCreatedIsTold) {
    struct Case {
        const char* what;
        const char* general;  // mission.inp
        const char* answers;
        const char* dir;      // a folder made where an output goes
        const char* full;     // an output made a link to /dev/full
        int exit_status;
        const char* status;
        const char* message;
    } cases[] = {
        {"the cruise table would be written over the general input", "   0   0   0   0   1   0   0\n",
         "mission.inp\nwind.dat\nmission.inp\nengine.dat\n", nullptr, nullptr, exit_file_clash, "input_protected",
         "The cruise table file mission.inp is the same file as the general input file mission.inp; this run "
         "would write the cruise table over it. Stopping."},
        {"the log cannot be created", nullptr, kAnswers.c_str(), "quorvel.log", nullptr, exit_no_output, "output_error",
         "Unable to open quorvel.log for output. Aborting."},
        {"the start-of-cruise weight lies above the cruise summary",
         "   1   0   0   0   1   0   1\n   200000.     1500.\n     1500.      250.     1500.      250.\n",
         kAnswers.c_str(), nullptr, nullptr, exit_no_result, "stopped", nullptr},
        // A stop without a result whose log was not written in full is a
        // failed output: exit status 1, and the result file says so too.
        {"the run stops without a result and its log is on a full device",
         "   1   0   0   0   1   0   1\n   200000.     1500.\n     1500.      250.     1500.      250.\n",
         kAnswers.c_str(), nullptr, "quorvel.log", exit_no_output, "output_error", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.general) d.write("mission.inp", c.general);
        if (c.dir) {
            std::filesystem::remove(d.path(c.dir));
            std::filesystem::create_directory(d.path(c.dir));
        }
        if (c.full) {
            if (!std::filesystem::exists("/dev/full")) continue;
            std::filesystem::remove(d.path(c.full));
            std::filesystem::create_symlink("/dev/full", d.path(c.full));
        }
        const ProcessResult r = d.prompted(c.answers);
        EXPECT_EQ(r.status, c.exit_status) << r.err;
        const nlohmann::json j = result();
        EXPECT_EQ(j["status"], c.status);
        EXPECT_EQ(j["exit_status"], c.exit_status);
        const std::string full_message = j["message"];
        if (c.message) {
            EXPECT_EQ(full_message, c.message);
        }
        // The message is the report's last word: one line of the report, or
        // the few lines of the stop joined by "; ", without their lead blanks;
        // a stop on a cruise weight outside the table adds its cause in the
        // user's words after the report's "RUN STOPPED; ", which the report
        // does not print.
        std::string message = full_message;
        const size_t stopped = message.find("RUN STOPPED; ");
        if (stopped != std::string::npos) message.resize(stopped + 11);
        const auto report = lines_of(d.read("quorvel.out"));
        ASSERT_FALSE(report.empty());
        const auto trimmed = [](const std::string& l) {
            const size_t first = l.find_first_not_of(' ');
            return first == std::string::npos ? std::string() : l.substr(first);
        };
        bool in_report = false;
        for (size_t a = 0; a < report.size() && !in_report; ++a) {
            std::string joined = trimmed(report[a]);
            for (size_t b = a; b < report.size() && b < a + 4 && !in_report; ++b) {
                if (b > a) joined += "; " + trimmed(report[b]);
                in_report = joined == message;
            }
        }
        EXPECT_TRUE(in_report) << message;
        if (c.dir) std::filesystem::remove(d.path(c.dir));
        if (c.full) std::filesystem::remove(d.path(c.full));
        std::filesystem::remove(d.path("quorvel.json"));
    }
}

TEST_F(ResultFiles, ResultFileThatCannotBeCreatedStopsTheRunOnTheReport) {
    for (const std::string name : {"quorvel.json", "quorvel_profile.csv"}) {
        SCOPED_TRACE(name);
        std::filesystem::create_directory(d.path(name));
        const ProcessResult r = d.prompted(kAnswers);
        EXPECT_EQ(r.status, exit_no_output);
        const auto report = lines_of(d.read("quorvel.out"));
        ASSERT_EQ(report.size(), 1u);
        EXPECT_EQ(free_text(report[0]), "Unable to open " + name + " for output. Aborting.");
        std::filesystem::remove(d.path(name));
        std::filesystem::remove(d.path("quorvel.json"));
    }
}

TEST_F(ResultFiles, NoResultFileWithoutAReport) {
    struct Case {
        const char* what;
        std::string answers;
        const char* dir;
    } cases[] = {
        {"a blank answer", "mission.inp\n\n", nullptr},
        {"the report cannot be created", kAnswers, "quorvel.out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.dir) std::filesystem::create_directory(d.path(c.dir));
        d.prompted(c.answers);
        EXPECT_FALSE(d.exists("quorvel.json"));
        EXPECT_FALSE(d.exists("quorvel_profile.csv"));
        if (c.dir) std::filesystem::remove(d.path(c.dir));
    }
}

TEST_F(ResultFiles, InputNamedAsAResultFileIsNotReplaced) {
    const std::string text = d.read("engine.dat");
    for (const std::string out : {"quorvel.json", "quorvel_profile.csv"}) {
        SCOPED_TRACE(out);
        d.write(out, text);
        const ProcessResult r = d.prompted("mission.inp\nwind.dat\ntable.dat\n" + out + "\n");
        EXPECT_EQ(r.status, exit_file_clash);
        EXPECT_EQ(free_text(lines_of(r.out).back()),
                  "The input file " + out + " is the file " + out + ", which this run would replace. Stopping.");
        EXPECT_EQ(d.read(out), text);
        EXPECT_FALSE(d.exists("quorvel.out"));
        std::filesystem::remove(d.path(out));
    }
}

}  // namespace
}  // namespace quorvel::testing
