// quorvel check: the listing of the general input, one case per warning
// (each input differs from a clean one in one field), the bounds held
// inclusive, read errors, and the exit statuses 0, 2 and 6.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/check.h"
#include "io/stop.h"
#include "tests/support/process.h"

namespace quorvel::testing {
namespace {

// A computing run's records 1 to 5, clean: eight cruise weights 190,000 to
// 120,000 lb, take-off at 185,000 lb, 1500 NM.
struct General {
    // Seven options, four columns each and right-justified. The first is 0 to compute the cruise
    // table and 1 to read it back; the sixth, 0, keeps the engine data echo off and the seventh,
    // 1, keeps the 250-knot limit on.
    std::string r1 = "   0   0   0   0   1   0   1";
    // Reals take ten columns each: fuel cost, time cost, temperature deviation and aircraft
    // heading.
    std::string r2 = "      0.37     2500.        0.       90.";
    // Heaviest weight, lowest weight and step. The span of 70,000 lb is seven whole steps, which
    // gives the eight weights.
    std::string r3 = "   190000.   120000.    10000.";
    // Take-off weight and trip range. The weight lies between the lightest and the heaviest cruise
    // weight, so no comparison between records warns.
    std::string r4 = "   185000.     1500.";
    // Altitude and speed at the start, then the same pair at the end.
    std::string r5 = "     1500.      250.     1500.      250.";
    std::string text() const { return r1 + "\n" + r2 + "\n" + r3 + "\n" + r4 + "\n" + r5 + "\n"; }
};

struct Checked {
    // No exit status has this value, so a result that was never filled in cannot pass for a clean
    // check.
    int status = -1;
    std::string out, err;
    std::vector<std::string> warnings;
};

// Runs the check inside the test process and collects its output. The general input is written
// anew on each call, so one folder can serve a whole loop of cases. An empty engine or wind name
// leaves that file out of the request.
Checked check(const ExampleDir& d, const std::string& general_text, const std::string& engine = "",
              const std::string& wind = "") {
    d.write("check.inp", general_text);
    cli::CheckRequest req;
    // Full paths are passed because the test process does not run in the example folder.
    req.general = d.path("check.inp").string();
    req.engine = engine.empty() ? "" : d.path(engine).string();
    req.wind = wind.empty() ? "" : d.path(wind).string();
    std::ostringstream out, err;
    Checked c;
    c.status = cli::run_check(req, out, err);
    c.out = out.str();
    c.err = err.str();
    // Only lines that start with the prefix count. The closing line, such as "1 warning", is
    // therefore not taken for a warning, and the order of the listing is kept.
    for (const auto& l : lines_of(c.out))
        if (l.rfind("warning: ", 0) == 0) c.warnings.push_back(l);
    return c;
}

TEST(Check, CleanInputListsEveryFieldWithNameUnitAndValue) {
    ExampleDir d;
    const Checked c = check(d, General().text(), "engine.dat", "wind.dat");
    EXPECT_EQ(c.status, exit_orderly) << c.out << c.err;
    EXPECT_TRUE(c.warnings.empty());
    const auto lines = lines_of(c.out);
    // 7 options and 4 + 3 + 2 + 4 reals, one line each, then the other files.
    size_t field_lines = 0;
    // A field's line shows its text from the file in quotes, so a quote marks it; 7 + 4 + 3 + 2 +
    // 4 gives the 20 expected below.
    for (const auto& l : lines)
        if (l.find('"') != std::string::npos) ++field_lines;
    EXPECT_EQ(field_lines, 20u) << c.out;
    const auto has = [&](const std::string& text) { return c.out.find(text) != std::string::npos; };
    EXPECT_TRUE(has("take-off weight")) << c.out;
    for (const auto& l : lines) {
        if (l.find("fuel cost") != std::string::npos) {
            EXPECT_NE(l.find("$/lb"), std::string::npos) << l;
            // The value as read comes first, then the ten columns as typed with their blanks, so a
            // user can compare the two.
            EXPECT_NE(l.find(" 0.37  \"      0.37\""), std::string::npos) << l;
        }
    }
    // Record number, column range and name: the trip range is the second ten-column field of
    // record 4.
    EXPECT_TRUE(has("     4   11-20  trip range")) << c.out;
    EXPECT_TRUE(has("engine data file")) << c.out;
    EXPECT_TRUE(has("wind data file")) << c.out;
    EXPECT_EQ(lines.back(), "no warnings");
}

// Every shipped example is clean but mission_heavy_takeoff, whose take-off
// weight lies above its heaviest cruise weight on purpose.
TEST(Check, EveryExampleMissionIsCleanButTheHeavyTakeOff) {
    ExampleDir d;
    size_t checked = 0;
    for (const auto& e : std::filesystem::directory_iterator(d.dir())) {
        if (e.path().extension() != ".inp") continue;
        const std::string name = e.path().filename().string();
        const Checked c = check(d, d.read(name), "engine.dat", "wind.dat");
        ++checked;
        if (name == "mission_heavy_takeoff.inp") {
            EXPECT_EQ(c.status, exit_check_warned) << c.out;
            ASSERT_EQ(c.warnings.size(), 1u) << c.out;
            EXPECT_NE(c.warnings[0].find("take-off weight: 182000 lb is above the heaviest cruise weight 180000 lb"),
                      std::string::npos)
                << c.warnings[0];
        } else {
            EXPECT_EQ(c.status, exit_orderly) << name << "\n" << c.out << c.err;
        }
    }
    // Without this lower limit the test would pass on a folder that holds no general inputs.
    EXPECT_GE(checked, 11u);
}

// Typing mistakes in a clean general input, each of which a run reads
// without complaint: the three that once passed the check (a time cost
// shifted three columns to the right, read as 0.25 $/hr; a time cost
// without its point, read as 25 $/hr; an extra blank in record 1, which
// turns the engine data echo on and the 250-knot limit off), then eight
// more of a trial. Each must warn with the field, its text and the likely
// cause.
struct Mistake {
    // Label for failure messages. It also steers the test: the words "without its point" in it
    // switch on the check that no warning speaks of a shift.
    const char* what;
    // Counted from one, as the records are; the text replaces that whole record of the clean
    // input.
    int record;
    const char* text;
    std::vector<const char*> says;  // each in some warning
};

// Fields are cut by column, not by blanks. In the first case three extra blanks leave "25" in
// columns 11-20 and push "00." into the next field; 25 with two implied decimals is 0.25. In the
// third case columns 17-20 are blank, so the 1 lands in columns 21-24 and the last 1 in column 29,
// past the end of the record's fields.
const Mistake kMistakes[] = {
    {"time cost shifted three columns right", 2, "      0.37        2500.        0.       90.",
     {"time cost: \"        25\" has no decimal point, so its last two digits are decimals: read as 0.25 $/hr; with "
      "a point (\"25.\") it would be 25 $/hr (likely a shifted column",
      "columns 20-21, time cost and temperature deviation: \"        25\" and \"00.       \" meet"}},
    {"time cost without its point", 2, "      0.37      2500        0.       90.",
     {"time cost: \"      2500\" has no decimal point, so its last two digits are decimals: read as 25 $/hr; with a "
      "point (\"2500.\") it would be 2500 $/hr (likely a missing decimal point"}},
    {"extra blank in record 1", 1, "   0   0   0   0    1   0   1",
     {"columns 21-24, engine data echo print code (0 = no echo): \"1   \" is not right-justified",
      "columns 25-28, 250-knot limit below 10,000 ft (0 = off): \"0   \" is not right-justified",
      "likely an extra blank before it", "columns 29-29: \"1\" after the last field"}},
    {"take-off weight without its point", 4, "    185000     1500.",
     {"take-off weight: \"    185000\" has no decimal point, so its last two digits are decimals: read as 1850 lb; "
      "with a point (\"185000.\") it would be 185000 lb (likely a missing decimal point"}},
    {"range with an extra zero", 4, "   185000.    15000.", {"trip range: 15000 NM is outside 50 to 6000 NM"}},
    {"initial altitude with an extra zero", 5, "   150000.      250.     1500.      250.",
     {"initial altitude: 150000 ft is outside -2000 to 45000 ft"}},
    {"fuel cost in cents", 2, "       37.     2500.        0.       90.", {"fuel cost: 37 $/lb is outside 0 to 10 $/lb"}},
    {"heading past a full turn", 2, "      0.37     2500.        0.      450.",
     {"aircraft heading: 450 deg is outside 0 to 360 deg"}},
    {"speed typed as a Mach number", 5, "     1500.       0.8     1500.      250.",
     {"initial speed: 0.8 KIAS is outside 100 to 450 KIAS"}},
    {"weight step one column to the right", 3, "   190000.   120000.     10000.",
     {"cruise weight step: \"     10000\" has no decimal point, so its last two digits are decimals: read as 100 "
      "lb; with a point (\"10000.\") it would be 10000 lb (likely a shifted column",
      "columns 31-31: \".\" after the last field"}},
    {"heaviest cruise weight below the take-off weight", 3, "   180000.   120000.    10000.",
     {"take-off weight: 185000 lb is above the heaviest cruise weight 180000 lb"}},
};

TEST(Check, EachTypingMistakeIsCaughtWithItsLikelyCause) {
    ExampleDir d;
    for (const Mistake& m : kMistakes) {
        // A fresh clean input for each case, so that changes do not add up.
        General g;
        // Pointers to the five records let the case choose one by number, record 1 being index 0.
        std::string* records[] = {&g.r1, &g.r2, &g.r3, &g.r4, &g.r5};
        *records[m.record - 1] = m.text;
        const Checked c = check(d, g.text());
        EXPECT_EQ(c.status, exit_check_warned) << m.what << "\n" << c.out << c.err;
        for (const char* want : m.says) {
            bool found = false;
            // The texts may be spread over several warnings in any order, and further warnings are
            // allowed; the exact count is tested by the other table.
            for (const std::string& w : c.warnings) found = found || w.find(want) != std::string::npos;
            EXPECT_TRUE(found) << m.what << ": no warning says\n  " << want << "\n" << c.out;
        }
        // A missing point is never blamed on a shift, nor a shift on a point.
        if (std::string(m.what).find("without its point") != std::string::npos) {
            for (const std::string& w : c.warnings) {
                EXPECT_EQ(w.find("shifted"), std::string::npos) << w;
            }
        }
    }
}

// Which record of the clean input to change, its new text, and what the one
// warning (or the first of them) says.
struct WarnCase {
    const char* what;
    int record;
    const char* text;
    // The exact number of warnings, so a case also fails when the check says too much.
    size_t warnings;
    // Must be part of the first warning, which makes the order of the warnings part of the test.
    const char* says;
};

const WarnCase kWarnCases[] = {
    {"cruise weight without its point", 3, "  19000000   120000.    10000.", 1,
     "columns 1-10, first (heaviest) cruise weight: \"  19000000\" has no decimal point"},
    {"weight typed whole, read as hundredths", 4, "    185000     1500.", 3,
     "take-off weight: \"    185000\" has no decimal point, so its last two digits are decimals: read as 1850 lb"},
    {"range without its point", 4, "   185000.    500000", 1, "trip range: \"    500000\" has no decimal point"},
    {"altitude without its point", 5, "    150000      250.     1500.      250.", 1,
     "initial altitude: \"    150000\" has no decimal point"},
    {"speed without its point", 5, "     1500.      250.     1500.     25000", 1,
     "columns 31-40, final speed: \"     25000\" has no decimal point"},
    {"cruise weights rising", 3, "   120000.   190000.    10000.", 2,
     "the first weight 120000 lb is not above the lowest weight 190000 lb"},
    {"step that does not divide the span", 3, "   190000.   120000.    30000.", 1,
     "the weight step 30000 lb does not divide the span 190000 - 120000 = 70000 lb"},
    {"step of zero", 3, "   190000.   120000.        0.", 2, "the weight step 0 lb is not above zero"},
    {"take-off below the lightest cruise weight", 4, "   115000.     1500.", 1,
     "take-off weight: 115000 lb is below the lightest cruise weight 120000 lb"},
    {"range of zero", 4, "   185000.        0.", 1, "trip range: 0 NM is zero or below"},
    {"fuel cost of zero", 2, "        0.     2500.        0.       90.", 1, "fuel cost: 0 $/lb is zero or below"},
    // Zero without its point is still zero: doubtful as a fuel cost, not as
    // a missing point.
    {"fuel cost of zero without its point", 2, "         0     2500.        0.       90.", 1,
     "fuel cost: 0 $/lb is zero or below"},
    {"time cost below zero", 2, "      0.37    -2500.        0.       90.", 1,
     "time cost: -2500 $/hr is zero or below"},
    {"weight above 300,000 lb", 3, "   310000.   120000.    10000.", 2,
     "first (heaviest) cruise weight: 310000 lb is outside 50000 to 300000 lb"},
    {"lowest weight below 50,000 lb", 3, "   190000.    40000.    10000.", 1,
     "lowest cruise weight: 40000 lb is outside 50000 to 300000 lb"},
    {"range above 6,000 NM", 4, "   185000.     6001.", 1, "trip range: 6001 NM is outside 50 to 6000 NM"},
    {"range below 50 NM", 4, "   185000.       49.", 1, "trip range: 49 NM is outside 50 to 6000 NM"},
    {"altitude above 45,000 ft", 5, "     1500.      250.    45001.      250.", 1,
     "final altitude: 45001 ft is outside -2000 to 45000 ft"},
    {"altitude below -2,000 ft", 5, "    -2001.      250.     1500.      250.", 1,
     "initial altitude: -2001 ft is outside -2000 to 45000 ft"},
    {"speed below 100 KIAS", 5, "     1500.       99.     1500.      250.", 1,
     "initial speed: 99 KIAS is outside 100 to 450 KIAS"},
    {"speed above 450 KIAS", 5, "     1500.      250.     1500.      451.", 1,
     "final speed: 451 KIAS is outside 100 to 450 KIAS"},
    {"temperature deviation above 40 K", 2, "      0.37     2500.       41.       90.", 1,
     "temperature deviation: 41 K is outside -40 to 40 K"},
    {"temperature deviation below -40 K", 2, "      0.37     2500.      -41.       90.", 1,
     "temperature deviation: -41 K is outside -40 to 40 K"},
    {"fuel cost above 10 $/lb", 2, "       11.     2500.        0.       90.", 1,
     "fuel cost: 11 $/lb is outside 0 to 10 $/lb"},
    {"time cost above 100,000 $/hr", 2, "      0.37   100001.        0.       90.", 1,
     "time cost: 100001 $/hr is outside 0 to 100000 $/hr"},
};

TEST(Check, EachDoubtfulValueIsAWarningAndExitSix) {
    ExampleDir d;
    for (const WarnCase& w : kWarnCases) {
        General g;
        std::string* records[] = {&g.r1, &g.r2, &g.r3, &g.r4, &g.r5};
        *records[w.record - 1] = w.text;
        const Checked c = check(d, g.text());
        EXPECT_EQ(c.status, exit_check_warned) << w.what << "\n" << c.out << c.err;
        // Asserted because front() below needs at least one warning.
        ASSERT_EQ(c.warnings.size(), w.warnings) << w.what << "\n" << c.out;
        EXPECT_NE(c.warnings.front().find(w.says), std::string::npos) << w.what << "\n" << c.warnings.front();
        EXPECT_NE(c.warnings.front().find("record " + std::to_string(w.record)), std::string::npos) << w.what;
        // The listing ends with its count, in the singular for one.
        EXPECT_EQ(lines_of(c.out).back(), std::to_string(w.warnings) + (w.warnings == 1 ? " warning" : " warnings"));
    }
}

// 280,000 down to 50,000 lb by 10,000 lb would be 24 weights, but the
// cruise optimiser computes ten: the tenth, 190,000 lb, is the lightest, so a
// take-off at it is clean and one 5,000 lb below it is warned about.
TEST(Check, LightestCruiseWeightIsTheTenthOfALongerSeries) {
    ExampleDir d;
    General g;
    // The span is 23 steps, so the series as typed would reach far below both take-off weights
    // tested here.
    g.r3 = "   280000.    50000.    10000.";
    g.r4 = "   190000.     1500.";
    const Checked at = check(d, g.text());
    EXPECT_EQ(at.status, exit_orderly) << at.out;
    g.r4 = "   185000.     1500.";
    const Checked below = check(d, g.text());
    // This half shows the limit of ten at work: 185,000 lb is well above the typed lowest weight
    // of 50,000 lb and would be clean if that were the one compared.
    EXPECT_EQ(below.status, exit_check_warned) << below.out;
    ASSERT_EQ(below.warnings.size(), 1u) << below.out;
    EXPECT_NE(below.warnings[0].find("take-off weight: 185000 lb is below the lightest cruise weight 190000 lb"),
              std::string::npos)
        << below.warnings[0];
}

TEST(Check, ValuesOnTheBoundsAreClean) {
    ExampleDir d;
    General g;
    // A fuel cost above 5 $/lb reads as cents and a time cost below 100 $/hr
    // as a cost index (their warnings are tested with the other slips), so
    // the costs stop at those thresholds inside the bounds of 0 to 10 $/lb
    // and 0 to 100,000 $/hr.
    g.r2 = "        5.   100000.       40.        0.";
    g.r3 = "   300000.    50000.    50000.";
    g.r4 = "    50000.       50.";
    g.r5 = "    -2000.      100.    45000.      450.";
    EXPECT_EQ(check(d, g.text()).status, exit_orderly) << check(d, g.text()).out;
    g.r2 = "      0.01      100.      -40.        0.";
    g.r4 = "   300000.     6000.";
    EXPECT_EQ(check(d, g.text()).status, exit_orderly) << check(d, g.text()).out;
}

// A field without a decimal point has its last two digits read as
// decimals, so the check warns about one; but a zero reads as zero with or
// without its point, so a zero typed bare, right-justified or with blanks
// after it, is clean wherever zero is a value the field may hold.
TEST(Check, ZeroIsZeroWithOrWithoutItsPoint) {
    const struct {
        const char* what;
        int record;
        const char* text;
    } cases[] = {
        {"temperature deviation, a blank after it", 2, "      0.37     2500.        0        90."},
        {"temperature deviation", 2, "      0.37     2500.         0       90."},
        {"heading", 2, "      0.37     2500.        0.         0"},
        {"initial altitude", 5, "         0      250.     1500.      250."},
        {"final altitude", 5, "     1500.      250.         0      250."},
    };
    ExampleDir d;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        General g;
        std::string* records[] = {&g.r1, &g.r2, &g.r3, &g.r4, &g.r5};
        *records[c.record - 1] = c.text;
        const Checked checked = check(d, g.text());
        EXPECT_EQ(checked.status, exit_orderly) << checked.out << checked.err;
        EXPECT_TRUE(checked.warnings.empty()) << checked.out;
    }
}

TEST(Check, ReadBackInputHasNoCruiseWeightsToJudge) {
    ExampleDir d;
    const General g;
    // With the first option at 1 the file has no records 2 and 3: options, take-off and range,
    // then the altitudes and speeds.
    const Checked c = check(d, "   1   0   0   0   1   0   1\n" + g.r4 + "\n" + g.r5 + "\n");
    EXPECT_EQ(c.status, exit_orderly) << c.out;
    // Record 4 is the file's second line.
    EXPECT_NE(c.out.find("     4    1-10  take-off weight"), std::string::npos) << c.out;
    // The same mistyped weight gives three warnings in a computing run. Here it gives two, since
    // there is no cruise weight to compare 1,850 lb with.
    const Checked w = check(d, "   1   0   0   0   1   0   1\n    185000     1500.\n" + g.r5 + "\n");
    ASSERT_EQ(w.warnings.size(), 2u) << w.out;
    // The line is added in brackets because it differs from the record number once records 2 and 3
    // are left out.
    EXPECT_NE(w.warnings[0].find("record 4 (line 2), columns 1-10, take-off weight"), std::string::npos);
}

TEST(Check, ReadErrorsAreExitTwoNamingFileRecordAndColumns) {
    ExampleDir d;
    General g;
    g.r4 = "   185000.     15O0.";  // letter O for a zero
    Checked c = check(d, g.text());
    EXPECT_EQ(c.status, exit_read_error);
    // The message quotes all ten columns with their blanks, so the wrong letter can be found in
    // the file.
    EXPECT_NE(c.err.find("check.inp', record 4, columns 11-20: found '     15O0.'"), std::string::npos) << c.err;

    // The file ends after record 3, so the first record that cannot be read is the one to name.
    c = check(d, g.r1 + "\n" + g.r2 + "\n" + g.r3 + "\n");  // records 4 and 5 missing
    EXPECT_EQ(c.status, exit_read_error);
    EXPECT_NE(c.err.find("record 4"), std::string::npos) << c.err;

    // An empty file opens without trouble and fails only when read, which is a different path from
    // the absent file below. Both end in the same status.
    d.write("empty.dat", "");
    c = check(d, General().text(), "empty.dat");
    EXPECT_EQ(c.status, exit_read_error);
    EXPECT_NE(c.err.find("empty.dat"), std::string::npos) << c.err;
    // The same empty file given as wind data, with no engine file, so the error can only come from
    // the wind check.
    c = check(d, General().text(), "", "empty.dat");
    EXPECT_EQ(c.status, exit_read_error);
    c = check(d, General().text(), "absent.dat");
    EXPECT_EQ(c.status, exit_read_error);
    EXPECT_NE(c.err.find("cannot open the engine data file"), std::string::npos) << c.err;
}

// The other tests call the check directly; this one starts the program, to show that the options
// reach the check and that its status becomes the exit status.
TEST(Check, TheProgramExitsWithTheCheckStatus) {
    ExampleDir d;
    EXPECT_EQ(d.run({"check", "--general", "mission_compute.inp", "--engine", "engine.dat", "--wind", "wind.dat"})
                  .status,
              exit_orderly);
    General g;
    // The clean weight without its point, read as 1,850 lb: enough for a warning, but not a read
    // error.
    g.r4 = "    185000     1500.";
    d.write("typo.inp", g.text());
    const ProcessResult warned = d.run({"check", "--general", "typo.inp"});
    EXPECT_EQ(warned.status, exit_check_warned);
    EXPECT_NE(warned.out.find("warning: record 4, columns 1-10, take-off weight"), std::string::npos);
    EXPECT_EQ(d.run({"check", "--general", "absent.inp"}).status, exit_read_error);
    // None of the three checks may start a run, so no report is left behind.
    EXPECT_FALSE(d.exists("quorvel.out"));
}

}  // namespace
}  // namespace quorvel::testing
