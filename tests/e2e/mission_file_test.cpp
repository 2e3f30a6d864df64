// Every example mission as a mission file: its run is the run of the general
// input it stands for, byte for byte, and quorvel convert turns each form
// into the other without changing a value.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/missions.h"
#include "tests/support/process.h"

namespace quorvel::e2e {
namespace {

using testing::ExampleDir;
using testing::ProcessResult;

// What a run of the built program left in a fresh copy of examples/, its
// outputs in out/.
struct Outputs {
    ProcessResult run;
    std::string report, log, json, profile, table;
    std::string table_beside;  // the cruise table file of that name beside the inputs, after the run
};

Outputs run_in_copy(const std::vector<std::string>& args, const std::string& table_name) {
    ExampleDir d;
    Outputs o;
    o.run = d.run(args);
    o.report = d.read("out/quorvel.out");
    o.log = d.read("out/quorvel.log");
    o.json = d.read("out/quorvel.json");
    o.profile = d.read("out/quorvel_profile.csv");
    // The table the run wrote or read: in the output folder when it is
    // there, else beside the inputs.
    o.table_beside = d.read(table_name);
    o.table = d.exists("out/" + table_name) ? d.read("out/" + table_name) : o.table_beside;
    return o;
}

std::vector<std::string> fixed_column_args(const Mission& m) {
    return {"-C", "out", m.answers[0], m.answers[1], m.answers[2], m.answers[3]};
}

TEST(MissionFile, EveryExampleRunsByteForByteAsItsFixedColumnInput) {
    // quorvel.json names the input file as given: the mission file in one
    // run, the general input in the other, and the iteration asked for:
    // auto, the mission file's default, or fitted, the fixed-column run's;
    // everything else is the same, with --iteration fitted always and by
    // default wherever the fitted iteration meets the trip (or the run
    // stops before the iteration). mission_longer's fitted flight is 34 NM
    // long: auto flies it with the bracketed iteration, after the fitted
    // one's report and one line saying why.
    for (const std::string& name : mission_names()) {
        const Mission m = read_mission(name);
        const Outputs fixed = run_in_copy(fixed_column_args(m), m.table_name());
        const Outputs fitted = run_in_copy({"run", name + ".toml", "-C", "out", "--iteration", "fitted"}, m.table_name());
        const Outputs automatic = run_in_copy({"run", name + ".toml", "-C", "out"}, m.table_name());
        const bool turns = name == "mission_longer";
        if (turns) {
            EXPECT_EQ(automatic.run.status, 0) << automatic.run.err;
            EXPECT_EQ(automatic.report.substr(0, fixed.report.size()), fixed.report);
            EXPECT_EQ(automatic.report.substr(fixed.report.size(), 18), "\n ITERATION AUTO: ");
            EXPECT_EQ(nlohmann::ordered_json::parse(automatic.json)["iteration_used"], "bracketed");
        } else {
            EXPECT_EQ(automatic.run.status, fixed.run.status) << name << ": " << automatic.run.err;
            EXPECT_EQ(first_difference(fixed.report, automatic.report), "") << name << ": quorvel.out, auto";
            EXPECT_EQ(first_difference(fixed.log, automatic.log), "") << name << ": quorvel.log, auto";
            EXPECT_EQ(first_difference(fixed.profile, automatic.profile), "") << name << ": quorvel_profile.csv, auto";
        }
        const Outputs& toml = fitted;
        EXPECT_EQ(fixed.run.status, expected_exit_status(name)) << name << ": " << fixed.run.err;
        EXPECT_EQ(toml.run.status, fixed.run.status) << name << ": " << toml.run.err;
        EXPECT_EQ(toml.run.out, fixed.run.out) << name << ": the summary line";
        // The warnings name the key and line of the mission file, the record
        // and columns of the general input: their lines are told apart from
        // the rest, which is the same.
        const auto split_warnings = [](const std::string& err, std::string& rest) {
            size_t n = 0;
            for (const std::string& l : lines_of(err)) {
                if (l.rfind("quorvel: warning: ", 0) == 0) ++n; else rest += l + "\n";
            }
            return n;
        };
        std::string fixed_rest, toml_rest;
        EXPECT_EQ(split_warnings(toml.run.err, toml_rest), split_warnings(fixed.run.err, fixed_rest)) << name;
        EXPECT_EQ(toml_rest, fixed_rest) << name;
        EXPECT_FALSE(fixed.report.empty()) << name;
        EXPECT_EQ(first_difference(fixed.report, toml.report), "") << name << ": quorvel.out";
        EXPECT_EQ(first_difference(fixed.log, toml.log), "") << name << ": quorvel.log";
        EXPECT_EQ(first_difference(fixed.profile, toml.profile), "") << name << ": quorvel_profile.csv";
        EXPECT_EQ(fixed.table, toml.table) << name << ": the cruise table file";
        // A mission file's computing run writes its table where its outputs
        // go, and leaves the one beside the mission file as it was.
        const bool computes = m.answers.size() >= 3 && slurp(examples_dir() / (name + ".toml")).find(
                                                           "read_cruise_table = 0") != std::string::npos;
        EXPECT_EQ(toml.table_beside, slurp(examples_dir() / m.table_name())) << name;
        nlohmann::ordered_json a = nlohmann::ordered_json::parse(fixed.json);
        nlohmann::ordered_json b = nlohmann::ordered_json::parse(toml.json);
        EXPECT_EQ(a["inputs"]["files"]["general"], m.answers[0]) << name;
        EXPECT_EQ(b["inputs"]["files"]["general"], name + ".toml") << name;
        a["inputs"]["files"].erase("general");
        b["inputs"]["files"].erase("general");
        EXPECT_EQ(a["inputs"]["iteration"], "fitted");
        EXPECT_EQ(b["inputs"]["iteration"], "fitted");
        EXPECT_EQ(b["inputs"]["files"]["cruise_table"], (computes ? "out/" : "") + m.table_name()) << name;
        EXPECT_EQ(b["inputs"]["cruise_table_from"], computes ? "output_folder" : "mission_folder") << name;
        EXPECT_TRUE(a["inputs"]["cruise_table_from"].is_null()) << name;
        a["inputs"]["files"].erase("cruise_table");
        b["inputs"]["files"].erase("cruise_table");
        a["inputs"].erase("cruise_table_from");
        b["inputs"].erase("cruise_table_from");
        // The same warnings, each where its form of the input has the value.
        ASSERT_EQ(a["warnings"].size(), b["warnings"].size()) << name;
        for (size_t i = 0; i < a["warnings"].size(); ++i) {
            const std::string at_fixed = a["warnings"][i]["message"], at_toml = b["warnings"][i]["message"];
            if (at_fixed.rfind("record ", 0) == 0) {
                EXPECT_EQ(at_toml.rfind(name + ".toml, line ", 0), 0u) << at_toml;
            } else {
                EXPECT_EQ(at_toml, at_fixed);
            }
            a["warnings"][i].erase("message");
            b["warnings"][i].erase("message");
        }
        EXPECT_EQ(a.dump(1), b.dump(1)) << name << ": quorvel.json beyond the input's name";
        if (!turns) {
            nlohmann::ordered_json c = nlohmann::ordered_json::parse(automatic.json);
            EXPECT_EQ(c["inputs"]["iteration"], "auto");
            c["inputs"]["files"].erase("general");
            c["inputs"]["files"].erase("cruise_table");
            c["inputs"].erase("cruise_table_from");
            c["inputs"]["iteration"] = "fitted";
            // Its warnings are the fitted mission run's, messages and all.
            EXPECT_EQ(c["warnings"], nlohmann::ordered_json::parse(fitted.json)["warnings"]) << name;
            for (auto& w : c["warnings"]) w.erase("message");
            EXPECT_EQ(a.dump(1), c.dump(1)) << name << ": quorvel.json of auto beyond the input's name and choice";
        }
    }
}

TEST(MissionFile, BracketedInTheFileOrOnTheCommandIsTheBracketedRun) {
    // The 150 NM trip, whose first flight is too long: the bracketed
    // iteration flies on where the plain one stops.
    const Mission m = read_mission("mission_longer");
    std::vector<std::string> fixed_args = fixed_column_args(m);
    fixed_args.insert(fixed_args.begin(), "--bracketed");
    const Outputs fixed = run_in_copy(fixed_args, m.table_name());
    ASSERT_EQ(fixed.run.status, 0) << fixed.run.err;
    const Outputs flag = run_in_copy({"run", "--bracketed", "mission_longer.toml", "-C", "out"}, m.table_name());
    EXPECT_EQ(first_difference(fixed.report, flag.report), "");
    EXPECT_NE(run_in_copy({"run", "mission_longer.toml", "-C", "out"}, m.table_name()).report, fixed.report);
    ExampleDir d;
    std::string text = d.read("mission_longer.toml");
    const size_t at = text.find("bracketed = false");
    ASSERT_NE(at, std::string::npos);
    d.write("mission_longer.toml", text.replace(at, 17, "bracketed = true"));
    ASSERT_EQ(d.run({"run", "mission_longer.toml", "-C", "out"}).status, 0);
    EXPECT_EQ(first_difference(fixed.report, d.read("out/quorvel.out")), "");
    EXPECT_EQ(nlohmann::json::parse(d.read("out/quorvel.json"))["inputs"]["bracketed"], true);
}

TEST(MissionFile, ConvertTurnsEachExampleIntoTheOtherFormAndBack) {
    // The shipped mission file is what convert writes for the general input
    // (with the files of the mission's answers), and converted back it is
    // the general input byte for byte: the same values, the same report.
    for (const std::string& name : mission_names()) {
        const Mission m = read_mission(name);
        ExampleDir d;
        const ProcessResult a = d.run({"convert", m.answers[0], "-o", "x.toml", "--wind", m.answers[1], "--table",
                                       m.answers[2], "--engine", m.answers[3]});
        ASSERT_EQ(a.status, 0) << name << ": " << a.err;
        EXPECT_EQ(d.read("x.toml"), slurp(examples_dir() / (name + ".toml"))) << name << ": examples/" << name << ".toml";
        const ProcessResult b = d.run({"convert", name + ".toml", "-o", "x.inp"});
        ASSERT_EQ(b.status, 0) << name << ": " << b.err;
        EXPECT_EQ(d.read("x.inp"), slurp(examples_dir() / m.answers[0])) << name;
    }
    // And a general input converted there and back runs as the original.
    const Mission m = read_mission("mission_compute");
    const Outputs original = run_in_copy(fixed_column_args(m), m.table_name());
    ExampleDir d;
    ASSERT_EQ(d.run({"convert", "mission_compute.inp", "-o", "x.toml"}).status, 0);
    ASSERT_EQ(d.run({"convert", "x.toml", "-o", "x.inp"}).status, 0);
    const ProcessResult twice = d.run({"-C", "out", "x.inp", "wind.dat", "mission_compute.table", "engine.dat"});
    EXPECT_EQ(twice.status, 0) << twice.err;
    EXPECT_EQ(first_difference(original.report, d.read("out/quorvel.out")), "");
}

TEST(MissionFile, TheIterationIsChosenOnEverySurface) {
    // mission_longer: 150 NM, whose fitted flight is 184 NM long (exit 5);
    // the bracketed iteration flies it (exit 0). Each way of asking, with
    // the exit status, the choice quorvel.json records and the iteration
    // that flew; a value that is no choice, or two that disagree, is a
    // usage error (exit 2) naming what is wrong, and writes nothing.
    const Mission m = read_mission("mission_longer");
    const std::string bad_key = "[options]\niteration = \"sideways\"\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* asked;  // inputs.iteration; "" for a refused run
        const char* used;   // iteration_used
        const char* error;  // in standard error
    } cases[] = {
        {"argument mode: fitted by default", fixed_column_args(m), 5, "fitted", "fitted",
         "not the trip range of 150 NM: the first flight is already at least the trip range\nquorvel: --iteration "
         "auto may fly this trip"},
        {"argument mode, --iteration auto", {"--iteration", "auto", "-C", "out", m.answers[0], m.answers[1],
                                             m.answers[2], m.answers[3]}, 0, "auto", "bracketed", ""},
        {"argument mode, --bracketed", {"--bracketed", "-C", "out", m.answers[0], m.answers[1], m.answers[2],
                                        m.answers[3]}, 0, "bracketed", "bracketed", ""},
        {"a mission file: auto by default", {"run", "mission_longer.toml", "-C", "out"}, 0, "auto", "bracketed", ""},
        {"a mission file, --iteration fitted", {"run", "mission_longer.toml", "-C", "out", "--iteration", "fitted"},
         5, "fitted", "fitted", "\nquorvel: --iteration auto may fly this trip"},
        {"a mission file, --iteration bracketed",
         {"run", "mission_longer.toml", "-C", "out", "--iteration", "bracketed"}, 0, "bracketed", "bracketed", ""},
        {"a value that is no choice", {"run", "mission_longer.toml", "-C", "out", "--iteration", "sideways"}, 2, "",
         "", "--iteration: sideways not in {fitted,bracketed,auto}"},
        {"two that disagree", {"run", "mission_longer.toml", "-C", "out", "--bracketed", "--iteration", "fitted"}, 2,
         "", "", "--bracketed and --iteration fitted disagree"},
        {"argument mode, no choice", {"--iteration", "best", "-C", "out", m.answers[0], m.answers[1], m.answers[2],
                                      m.answers[3]}, 2, "", "", "--iteration: best not in"},
        {"a mission file's key that is no choice", {"run", "bad.toml", "-C", "out"}, 2, "", "",
         "key options.iteration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExampleDir d;
        std::string text = slurp(examples_dir() / "mission_longer.toml");
        const size_t options = text.find("[options]\n");
        ASSERT_NE(options, std::string::npos);
        d.write("bad.toml", text.replace(options, 10, bad_key));
        const ProcessResult r = d.run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        if (*c.asked == '\0') {
            EXPECT_FALSE(d.exists("out/quorvel.json"));
            continue;
        }
        const nlohmann::ordered_json j = nlohmann::ordered_json::parse(d.read("out/quorvel.json"));
        EXPECT_EQ(j["inputs"]["iteration"], c.asked);
        EXPECT_EQ(j["iteration_used"], c.used);
        EXPECT_EQ(j["range_met"], c.status == 0);
    }
    // A sweep of the same trip from the computing mission (a sweep computes
    // its cruise table): the choice of every case, in its CSV row.
    for (const auto& [args, used] : {std::pair{std::vector<std::string>{}, "bracketed"},
                                     std::pair{std::vector<std::string>{"--iteration", "fitted"}, "fitted"}}) {
        ExampleDir d;
        std::vector<std::string> all = {"sweep", "--mission", "mission_compute.toml", "--range", "150", "-o", "s.csv"};
        all.insert(all.end(), args.begin(), args.end());
        const ProcessResult r = d.run(all);
        EXPECT_EQ(r.status, std::string(used) == "fitted" ? 5 : 0) << r.err;
        const auto rows = lines_of(d.read("s.csv"));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].substr(rows[0].rfind(',') + 1), "iteration_used");
        EXPECT_EQ(rows[1].substr(rows[1].rfind(',') + 1), used);
    }
}

}  // namespace
}  // namespace quorvel::e2e
