// quorvel run, check and sweep on a mission file that cannot be used: one
// message naming the file, the line, the key and the value found, exit 2,
// nothing written; quorvel check on a mission file: every warning of the
// checker, naming the key and the line; a mission file named like a command.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/check.h"
#include "io/stop.h"
#include "tests/support/process.h"

namespace quorvel::testing {
namespace {

const std::string kTrip = "[mission]\ntakeoff_weight_lb = 185000.0\nrange_nm = 1500.0\n";

// Every fault goes through run, check and sweep in turn, so the three commands are held to the
// same message and the same exit status for the same mission file.
TEST(MissionFault, EachIsOneMessageNamingFileLineKeyAndValueAndWritesNothing) {
    const struct {
        const char* what;
        std::string text;
        int line;           // 0: the message names no line
        const char* key;    // "": names no key
        const char* found;  // "": shows no value
        const char* reason;
    } cases[] = {
        {"TOML syntax", "[mission]\ntakeoff_weight_lb = 185000.0\nrange_nm = 1500.\n", 3, "", "'range_nm = 1500.'",
         "not TOML"},
        {"unknown key", "[mission]\ntakeoff_weight_lb = 185000.0\nrange = 1500.0\n", 3, "mission.range", "1500.0",
         "nearest known key is mission.range_nm"},
        {"key outside the tables", "range_nm = 1500.0\n" + kTrip, 1, "range_nm", "1500.0", "mission.range_nm"},
        {"unknown table", kTrip + "[cruse]\nmax_lb = 190000.0\n", 4, "cruse", "", "no such table"},
        {"wrong type", "[mission]\ntakeoff_weight_lb = 185000.0\nrange_nm = \"1500 NM\"\n", 3, "mission.range_nm",
         "\"1500 NM\"", "a string where a number (NM) is wanted"},
        {"a table for a value", "[mission]\ntakeoff_weight_lb = 185000.0\nrange_nm = [1500.0]\n", 3,
         "mission.range_nm", "[1500.0]", "single value"},
        {"fraction in an integer option", "[options]\nfuel_model = 1.5\n" + kTrip, 2, "options.fuel_model", "1.5",
         "where an integer is wanted"},
        {"too wide for its field", "[mission]\ntakeoff_weight_lb = 185000.0\nrange_nm = 123456789.25\n", 3,
         "mission.range_nm", "123456789.25", "does not fit the 10 columns"},
        {"option too wide", "[options]\ntrace = 12345\n" + kTrip, 2, "options.trace", "12345", "4 columns"},
        {"cost index with a time cost", "[costs]\ntime_cost_usd_per_hr = 2500.0\ncost_index = 50\n" + kTrip, 3,
         "costs.cost_index", "50", "both given"},
        {"costs of a read-back mission", "[options]\nread_cruise_table = 1\n[costs]\nfuel_cost_usd_per_lb = 0.37\n" + kTrip,
         4, "costs.fuel_cost_usd_per_lb", "", "reads its cruise table back"},
        {"missing file", kTrip + "[files]\nwind = \"nowhere.dat\"\n", 5, "files.wind", "\"nowhere.dat\"",
         "cannot open nowhere.dat"},
        {"missing range", "[mission]\ntakeoff_weight_lb = 185000.0\n", 0, "mission.range_nm", "", "not given"},
        {"line beyond the bound", "# " + std::string(5000, 'x') + "\n" + kTrip, 1, "", "", "longer than 4096"},
    };
    for (const auto& c : cases) {
        ExampleDir d;
        d.write("bad.toml", c.text);
        // Taken before the three commands and compared after each of them, so a rewrite of the
        // cruise table by any one of them shows up.
        const std::string table = d.read("mission_compute.table");
        // Only the first list spells out its type; the loop's element type is deduced from it and
        // the other two lists are converted to it. The output names given here, out and out.csv,
        // are the ones looked for below, so change them together.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"run", "bad.toml", "-C", "out"}, {"check", "bad.toml"},
              {"sweep", "--mission", "bad.toml", "--range", "1000:1500:500", "-o", "out.csv"}}) {
            const ProcessResult r = d.run(args);
            const std::string where = std::string(c.what) + ", quorvel " + args[0] + ": " + r.err;
            EXPECT_EQ(r.status, exit_read_error) << where;
            EXPECT_EQ(lines_of(r.err).size(), 1u) << where;
            EXPECT_NE(r.err.find("bad.toml"), std::string::npos) << where;
            // A key that is not given at all, such as the missing range, has no line to point to;
            // the file name alone was checked above.
            if (c.line > 0) {
                EXPECT_NE(r.err.find("bad.toml, line " + std::to_string(c.line)), std::string::npos) << where;
            }
            if (*c.key) {
                EXPECT_NE(r.err.find(std::string("key ") + c.key), std::string::npos) << where;
            }
            if (*c.found) {
                EXPECT_NE(r.err.find(std::string("found ") + c.found), std::string::npos) << where;
            }
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << where;
            EXPECT_FALSE(d.exists("out")) << where;
            EXPECT_FALSE(d.exists("out.csv")) << where;
            // The run was told to use the folder out, so this catches a report that lands in the
            // working folder instead.
            EXPECT_FALSE(d.exists("quorvel.out")) << where;
            EXPECT_EQ(d.read("mission_compute.table"), table) << where;
        }
    }
}

// Three names that give no readable mission: one that does not exist, a FIFO and a folder. All
// must end in the same message, with the name as it was typed.
TEST(MissionFault, AMissionFileThatIsNoFileOrNoneIsExit2) {
    ExampleDir d;
    ::mkfifo(d.path("fifo.toml").c_str(), 0600);
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here. A
    // program that simply opened it would hang this test instead of failing it, so the kind of
    // file has to be noticed without waiting.
    for (const char* name : {"nothere.toml", "fifo.toml", "."}) {
        const ProcessResult r = d.run({"run", name, "-C", "out"});
        EXPECT_EQ(r.status, exit_read_error) << name << ": " << r.err;
        EXPECT_NE(r.err.find(std::string(name) + ": cannot open the mission file"), std::string::npos) << r.err;
        EXPECT_FALSE(d.exists("out"));
    }
}

// The warnings of `quorvel check` on a mission file, run in the process.
std::vector<std::string> mission_warnings(const ExampleDir& d, const std::string& text, int& status) {
    // Each call replaces the previous m.toml, so one ExampleDir serves a whole table of cases. The
    // status comes back through the reference, beside the returned list.
    d.write("m.toml", text);
    cli::CheckRequest req;
    // The check runs inside the test process and not through d.run, so the mission is named by its
    // path in d and not by the bare file name. Warnings are expected to begin with this same
    // string.
    req.mission = d.path("m.toml").string();
    std::ostringstream out, err;
    status = cli::run_check(req, out, err);
    std::vector<std::string> w;
    // Keeps only lines that start with the nine characters "warning: " and cuts them off, so each
    // entry begins directly with the location. Other lines of the check's output are dropped.
    for (const std::string& l : lines_of(out.str()))
        if (l.rfind("warning: ", 0) == 0) w.push_back(l.substr(9));
    // An empty list alone could also come from a check that gave up; requiring an empty error
    // stream tells that apart from a mission without warnings.
    EXPECT_EQ(err.str(), "");
    return w;
}

TEST(MissionCheck, EveryWarningOfTheCheckerNamesTheKeyAndTheLine) {
    ExampleDir d;
    const std::string m = d.path("m.toml").string();
    // One doubtful value at a time in an otherwise clean mission; the
    // warning must name the mission file, the line and the key.
    const auto mission = [](const std::string& costs, const std::string& trip, const std::string& cruise) {
        return "[costs]\n" + costs + "\n[mission]\n" + trip + "\n[cruise]\n" + cruise + "\n[files]\n" +
               "cruise_table = \"mission_compute.table\"\n";
    };
    const std::string costs = "fuel_cost_usd_per_lb = 0.37\ntime_cost_usd_per_hr = 2500.0";
    const std::string trip = "takeoff_weight_lb = 185000.0\nrange_nm = 1500.0";
    const std::string cruise = "max_lb = 190000.0\nmin_lb = 120000.0\nstep_lb = 10000.0";
    int status = -1;
    // The unchanged mission must give no warning at all; otherwise a warning found in a case below
    // could not be put down to the value changed there.
    EXPECT_TRUE(mission_warnings(d, mission(costs, trip, cruise), status).empty());
    EXPECT_EQ(status, exit_orderly);
    // Some cases depend on several values: a 30000 lb step fails because the span of 190000 -
    // 120000 = 70000 lb is not a multiple of it, and a take-off weight of 110000 lb is within
    // 50000 to 300000 but below min_lb. Where min_lb and step_lb are left out, the location says
    // "default" in place of a line.
    const struct {
        std::string text;
        std::string at;      // location the warning begins with
        const char* says;
    } cases[] = {
        {mission("fuel_cost_usd_per_lb = 0.0\ntime_cost_usd_per_hr = 2500.0", trip, cruise),
         m + ", line 2, key costs.fuel_cost_usd_per_lb", "zero or below"},
        {mission("fuel_cost_usd_per_lb = 12.0\ntime_cost_usd_per_hr = 2500.0", trip, cruise),
         m + ", line 2, key costs.fuel_cost_usd_per_lb", "outside 0 to 10"},
        {mission("fuel_cost_usd_per_lb = 0.37\ntime_cost_usd_per_hr = -1.0", trip, cruise),
         m + ", line 3, key costs.time_cost_usd_per_hr", "zero or below"},
        {mission("fuel_cost_usd_per_lb = 0.37\ntime_cost_usd_per_hr = 200000.0", trip, cruise),
         m + ", line 3, key costs.time_cost_usd_per_hr", "outside 0 to 100000"},
        {mission("fuel_cost_usd_per_lb = 0.37\ncost_index = 0", trip, cruise),
         m + ", line 3, key costs.cost_index (the time cost it makes)", "zero or below"},
        {mission(costs, "takeoff_weight_lb = 185000.0\nrange_nm = 0.0", cruise),
         m + ", line 6, key mission.range_nm", "zero or below"},
        {mission(costs, "takeoff_weight_lb = 185000.0\nrange_nm = 7000.0", cruise),
         m + ", line 6, key mission.range_nm", "outside 50 to 6000"},
        {mission(costs, "takeoff_weight_lb = 400000.0\nrange_nm = 1500.0", cruise),
         m + ", line 5, key mission.takeoff_weight_lb", "outside 50000 to 300000"},
        {mission(costs, "takeoff_weight_lb = 110000.0\nrange_nm = 1500.0", cruise),
         m + ", line 5, key mission.takeoff_weight_lb", "below the lightest cruise weight"},
        {mission(costs, trip + "\ntemp_dev_k = 45.0", cruise), m + ", line 7, key mission.temp_dev_k",
         "outside -40 to 40"},
        {mission(costs, trip + "\ninitial_altitude_ft = 50000.0", cruise),
         m + ", line 7, key mission.initial_altitude_ft", "outside -2000 to 45000"},
        {mission(costs, trip + "\nfinal_kias = 90.0", cruise), m + ", line 7, key mission.final_kias",
         "outside 100 to 450"},
        {mission(costs, trip, "max_lb = 190000.0\nmin_lb = 20000.0\nstep_lb = 10000.0"),
         m + ", line 9, key cruise.min_lb", "outside 50000 to 300000"},
        {mission(costs, trip, "max_lb = 120000.0\nmin_lb = 190000.0\nstep_lb = 10000.0"),
         m + ", keys cruise.max_lb (line 8), cruise.min_lb (line 9), cruise.step_lb (line 10)", "not above the lowest"},
        {mission(costs, trip, "max_lb = 190000.0\nmin_lb = 120000.0\nstep_lb = 0.0"),
         m + ", keys cruise.max_lb (line 8)", "not above zero"},
        {mission(costs, trip, "max_lb = 190000.0\nmin_lb = 120000.0\nstep_lb = 30000.0"),
         m + ", keys cruise.max_lb (line 8)", "does not divide the span"},
        {mission(costs, "takeoff_weight_lb = 100000.0\nrange_nm = 1500.0", "max_lb = 100000.0"),
         m + ", keys cruise.max_lb (line 8), cruise.min_lb (default), cruise.step_lb (default)",
         "not above the lowest weight 120000"},
    };
    for (const auto& c : cases) {
        const auto w = mission_warnings(d, c.text, status);
        // The status has to agree with the list whatever it holds; whether the wanted warning is
        // in it is judged separately below.
        EXPECT_EQ(status, w.empty() ? exit_orderly : exit_check_warned);
        bool found = false;
        // Location and wording must be in the same warning. Further warnings are allowed, since a
        // changed value may upset more than one check.
        for (const std::string& l : w) found = found || (l.rfind(c.at, 0) == 0 && l.find(c.says) != std::string::npos);
        std::string all;
        for (const std::string& l : w) all += l + "\n";
        EXPECT_TRUE(found) << c.at << " / " << c.says << "\n" << c.text << "\nwarnings:\n" << all;
    }
}

TEST(Convert, RefusesWhatItCannotTurnIntoTheOtherForm) {
    ExampleDir d;
    const struct {
        // The loop reads the input name from index 1 and the output name from index 3, so every
        // case keeps this order and puts extra options last. The order of the cases matters too:
        // the file written by the first orderly conversion is the input of the second.
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"convert", "mission_compute.toml", "-o", "x.toml"}, exit_read_error, "both .toml"},
        {{"convert", "mission_compute.inp", "-o", "x.inp"}, exit_read_error, "neither .toml"},
        {{"convert", "mission_compute.toml", "-o", "x.inp", "--wind", "w.dat"}, exit_read_error, "names none"},
        {{"convert", "nothere.inp", "-o", "x.toml"}, exit_read_error, "cannot open the general input file"},
        {{"convert", "wind.dat", "-o", "x.toml"}, exit_read_error, "read error in file 'wind.dat'"},
        {{"convert", "mission_compute.toml", "-o", "mission_compute.toml.inp"}, exit_orderly, ""},
        {{"convert", "mission_compute.toml.inp", "-o", "./mission_compute.toml.inp.toml"}, exit_orderly, ""},
        {{"convert", "mission_compute.inp", "-o", "full.toml"}, exit_no_output, "No space left on device"},
    };
    ::symlink("/dev/full", d.path("full.toml").c_str());
    for (const auto& c : cases) {
        const ProcessResult r = d.run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1] << " -> " << c.args[3] << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Only refused conversions are checked for a missing output: the orderly ones create it,
        // and full.toml is a link made before the loop, to a device on which every write fails for
        // lack of space.
        if (c.status == exit_read_error) {
            EXPECT_FALSE(d.exists(c.args[3])) << c.args[3];
        }
    }
    // A general input given as its own output is not replaced.
    d.write("same.toml", d.read("mission_compute.toml"));
    ::symlink("same.toml", d.path("same.inp").c_str());
    // The two names differ and have the right endings, so nothing in the command line shows the
    // clash; both lead to one file through the link. The untouched mission_compute.toml then
    // serves as the reference for its contents.
    const ProcessResult r = d.run({"convert", "same.toml", "-o", "same.inp"});
    EXPECT_EQ(r.status, exit_file_clash) << r.err;
    EXPECT_EQ(d.read("same.toml"), d.read("mission_compute.toml"));
}

TEST(MissionRun, AFileNamedLikeACommandIsGivenWithItsFolder) {
    // "run" and "convert" are commands; ./run is a file.
    ExampleDir d;
    // The files hold the two forms of the same mission: run has the general input and convert the
    // TOML text. Neither name has an ending that would tell the form.
    d.write("run", d.read("mission_compute.inp"));
    d.write("convert", d.read("mission_compute.toml"));
    const ProcessResult a = d.run({"-C", "a", "-q", "./run", "wind.dat", "mission_compute.table", "engine.dat"});
    EXPECT_EQ(a.status, 0) << a.err;
    const ProcessResult b = d.run({"run", "./convert", "-C", "b", "-q"});
    EXPECT_EQ(b.status, 0) << b.err;
    // Both forms must give the same report to the byte, whether the run is started by file
    // arguments or by the run command. The next check is needed because two empty reports would
    // also be equal.
    EXPECT_EQ(d.read("a/quorvel.out"), d.read("b/quorvel.out"));
    EXPECT_FALSE(d.read("a/quorvel.out").empty());
}

}  // namespace
}  // namespace quorvel::testing
