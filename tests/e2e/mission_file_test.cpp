// Every example mission as a mission file: its run is the run of the general
// input it stands for, byte for byte, and quorvel convert turns each form
// into the other without changing a value.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/missions.h"

namespace quorvel::e2e {
namespace {

// What one command of the built program left in a fresh copy of examples/.
struct Outputs {
    int status = -1;
    std::string out, err;
    std::string report, log, json, profile, table;
};

Outputs run_in_copy(const std::string& args, const std::string& table_name) {
    std::string tmpl = (fs::temp_directory_path() / "quorvel-mission-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path root = tmpl;
    const fs::path dir = root / "run";
    fs::create_directory(dir);
    for (const auto& e : fs::directory_iterator(examples_dir()))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    const std::string cmd = "cd '" + dir.string() + "' && '" QUORVEL_BINARY_DIR "/quorvel' " + args + " < /dev/null > '" +
                            (root / "stdout").string() + "' 2> '" + (root / "stderr").string() + "'";
    const int rc = std::system(cmd.c_str());
    Outputs o;
    o.status = (rc != -1 && WIFEXITED(rc)) ? WEXITSTATUS(rc) : -1;
    o.out = slurp(root / "stdout");
    o.err = slurp(root / "stderr");
    o.report = slurp(dir / "out" / "quorvel.out");
    o.log = slurp(dir / "out" / "quorvel.log");
    o.json = slurp(dir / "out" / "quorvel.json");
    o.profile = slurp(dir / "out" / "quorvel_profile.csv");
    o.table = slurp(dir / table_name);
    std::error_code ec;
    fs::remove_all(root, ec);
    return o;
}

std::string fixed_column_args(const Mission& m) {
    return "-C out " + m.answers[0] + " " + m.answers[1] + " " + m.answers[2] + " " + m.answers[3];
}

TEST(MissionFile, EveryExampleRunsByteForByteAsItsFixedColumnInput) {
    // quorvel.json names the input file as given: the mission file in one
    // run, the general input in the other; everything else is the same.
    for (const std::string& name : mission_names()) {
        const Mission m = read_mission(name);
        const Outputs fixed = run_in_copy(fixed_column_args(m), m.table_name());
        const Outputs toml = run_in_copy("run " + name + ".toml -C out", m.table_name());
        EXPECT_EQ(fixed.status, expected_exit_status(name)) << name << ": " << fixed.err;
        EXPECT_EQ(toml.status, fixed.status) << name << ": " << toml.err;
        EXPECT_EQ(toml.out, fixed.out) << name << ": the summary line";
        EXPECT_EQ(toml.err, fixed.err) << name;
        EXPECT_FALSE(fixed.report.empty()) << name;
        EXPECT_EQ(first_difference(fixed.report, toml.report), "") << name << ": quorvel.out";
        EXPECT_EQ(first_difference(fixed.log, toml.log), "") << name << ": quorvel.log";
        EXPECT_EQ(first_difference(fixed.profile, toml.profile), "") << name << ": quorvel_profile.csv";
        EXPECT_EQ(fixed.table, toml.table) << name << ": the cruise table file";
        nlohmann::ordered_json a = nlohmann::ordered_json::parse(fixed.json);
        nlohmann::ordered_json b = nlohmann::ordered_json::parse(toml.json);
        EXPECT_EQ(a["inputs"]["files"]["general"], m.answers[0]) << name;
        EXPECT_EQ(b["inputs"]["files"]["general"], name + ".toml") << name;
        a["inputs"]["files"].erase("general");
        b["inputs"]["files"].erase("general");
        EXPECT_EQ(a.dump(1), b.dump(1)) << name << ": quorvel.json beyond the input's name";
    }
}

TEST(MissionFile, ConvertTurnsEachExampleIntoTheOtherFormAndBack) {
    // The shipped mission file is what convert writes for the general input
    // (with the files of the mission's answers), and converted back it is
    // the general input byte for byte: the same values, the same report.
    for (const std::string& name : mission_names()) {
        const Mission m = read_mission(name);
        const std::string to_toml = "convert " + m.answers[0] + " -o x.toml --wind " + m.answers[1] + " --table " +
                                    m.answers[2] + " --engine " + m.answers[3] + " && cat x.toml";
        const Outputs a = run_in_copy(to_toml, m.table_name());
        ASSERT_EQ(a.status, 0) << name << ": " << a.err;
        EXPECT_EQ(a.out, slurp(examples_dir() / (name + ".toml"))) << name << ": examples/" << name << ".toml";
        const Outputs b = run_in_copy("convert " + name + ".toml -o x.inp && cat x.inp", m.table_name());
        ASSERT_EQ(b.status, 0) << name << ": " << b.err;
        EXPECT_EQ(b.out, slurp(examples_dir() / m.answers[0])) << name;
    }
    // And a converted general input runs as the original.
    const Mission m = read_mission("mission_compute");
    const Outputs original = run_in_copy(fixed_column_args(m), m.table_name());
    const Outputs twice = run_in_copy("convert mission_compute.inp -o x.toml && '" QUORVEL_BINARY_DIR "/quorvel' convert x.toml -o x.inp && '" QUORVEL_BINARY_DIR
                                      "/quorvel' -C out x.inp wind.dat mission_compute.table engine.dat",
                                      m.table_name());
    EXPECT_EQ(twice.status, 0) << twice.err;
    EXPECT_EQ(first_difference(original.report, twice.report), "");
}

}  // namespace
}  // namespace quorvel::e2e
