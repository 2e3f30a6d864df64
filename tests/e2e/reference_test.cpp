// Every example mission run by the built program gives, byte for byte, the
// committed reference report and log (tests/e2e/reference/<mission>.out and
// .log), and every computing mission writes the committed cruise table file
// of examples/. The references are rewritten only on purpose, by
// tools/update_references.sh.
#include <gtest/gtest.h>

#include "tests/e2e/missions.h"

namespace quorvel::e2e {
namespace {

const char* const kRegenerate = "(if the change is intended, run tools/update_references.sh and review the diff)";

class Reference : public ::testing::TestWithParam<std::string> {};
class ComputedTable : public ::testing::TestWithParam<std::string> {};

std::vector<std::string> computing_missions() {
    std::vector<std::string> names;
    for (const std::string& n : mission_names())
        if (read_mission(n).computes_table()) names.push_back(n);
    return names;
}

std::string param_name(const ::testing::TestParamInfo<std::string>& p) { return p.param; }

TEST_P(Reference, ReportAndLogMatchTheCommittedReferences) {
    const MissionRun& r = mission_run(GetParam());
    ASSERT_EQ(r.status, expected_exit_status(GetParam())) << "standard error: " << r.error;
    if (designed_ending(GetParam()) == "stopped") {
        // A stop without a result says why on standard error, in the report's words.
        EXPECT_EQ(r.error.rfind("quorvel: the run stopped without a result: ", 0), 0u) << r.error;
    } else if (r.status == exit_no_result) {
        // A flight that misses its range says so.
        EXPECT_EQ(r.error.rfind("quorvel: the flight covers ", 0), 0u) << r.error;
    } else {
        EXPECT_EQ(r.error, "") << "nothing is written on standard error";
    }
    for (const char* ext : {".out", ".log"}) {
        const fs::path ref = reference_dir() / (GetParam() + ext);
        ASSERT_TRUE(fs::exists(ref)) << ref << " is missing " << kRegenerate;
        const std::string& actual = std::string(ext) == ".out" ? r.report : r.log;
        const std::string diff = first_difference(slurp(ref), actual);
        EXPECT_TRUE(diff.empty()) << (std::string(ext) == ".out" ? "quorvel.out" : "quorvel.log") << " differs from "
                            << ref << ": " << diff << "\n"
                            << kRegenerate;
    }
}

// The console of a run whose four answers all open: the banner and the four
// prompts, each a free-form line, and nothing else (the result files add
// nothing to it).
TEST_P(Reference, ConsoleIsTheBannerAndTheFourPrompts) {
    const MissionRun& r = mission_run(GetParam());
    EXPECT_EQ(r.console,
              " Skelmar Program, version 1.16 (27Oct99)\n"
              " Enter the name of the general input file: \n"
              " Enter the name of the input 7 file: \n"
              " Enter the name of the input 8 file: \n"
              " Enter the name of the input 9 file: \n");
}

TEST_P(ComputedTable, IsTheCommittedCruiseTableFile) {
    const MissionRun& r = mission_run(GetParam());
    ASSERT_EQ(r.status, 0) << r.error;
    const fs::path committed = examples_dir() / r.mission.table_name();
    ASSERT_FALSE(r.table.empty()) << "the run wrote no cruise table";
    const std::string diff = first_difference(slurp(committed), r.table);
    EXPECT_TRUE(diff.empty()) << "the cruise table written differs from " << committed << ": " << diff << "\n"
                        << kRegenerate;
}

INSTANTIATE_TEST_SUITE_P(Examples, Reference, ::testing::ValuesIn(mission_names()), param_name);
INSTANTIATE_TEST_SUITE_P(Examples, ComputedTable, ::testing::ValuesIn(computing_missions()), param_name);

}  // namespace
}  // namespace quorvel::e2e
