// The mission file: the general input it stands for, field for field; the
// cost index; the errors of a mission file and of keyword construction.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "io/channel.h"
#include "io/reader.h"
#include "mission/mission.h"
#include "tests/support/text_file.h"

namespace quorvel::mission {
namespace {

namespace fs = std::filesystem;

fs::path examples() { return fs::path(QUORVEL_SOURCE_DIR) / "examples"; }

Decimal dec(const char* t) {
    Decimal d;
    EXPECT_TRUE(parse_decimal(t, d)) << t;
    return d;
}

// Every value a run reads from a general input, in the order it reads them.
std::vector<float> read_as_the_run_does(const std::string& text) {
    std::istringstream is(text);
    InChannel in;
    in.attach(is, "g");
    std::vector<float> v;
    Record r1 = in.next();
    int32_t itable = 0;
    for (int i = 0; i < 7; ++i) {
        const int32_t n = r1.integer(4);
        if (i == 0) itable = n;
        v.push_back(static_cast<float>(n));
    }
    const auto reals = [&](int n) {
        Record r = in.next();
        for (int i = 0; i < n; ++i) v.push_back(r.real(10, 2));
    };
    if (itable == 0) {
        reals(4);
        reals(3);
    }
    reals(2);
    reals(4);
    return v;
}

TEST(MissionOfGeneral, EveryExampleTurnsBackIntoItsOwnText) {
    // The examples are written as the mission writes its fields (each value
    // right-justified with its decimal point), so the round trip is exact.
    int n = 0;
    for (const auto& e : fs::directory_iterator(examples())) {
        if (e.path().extension() != ".inp") continue;
        const std::string text = testing::slurp(e.path());
        const Mission m = mission_of_general(text, e.path().filename().string());
        EXPECT_EQ(to_general_input(m), text) << e.path();
        EXPECT_EQ(to_general_input(parse_mission(to_toml(m), "m.toml")), text) << e.path() << "\n" << to_toml(m);
        ++n;
    }
    EXPECT_GE(n, 10);
}

TEST(MissionOfGeneral, OddlyTypedFieldsReadTheSameValuesBack) {
    // Implied decimals, exponents, blanks inside a field, signs, a short
    // record, an all-blank field, columns after the last field, a misread
    // read-back file (records 2 and 3 left in: the run takes them as 4 and 5).
    const std::vector<std::string> inputs = {
        "   0   0   0   0   1   0   1\n"
        "        37    250000   -1.5E1      9 0.\n"
        "  190000.0 1.2E5      1 0 0 0 0\n"
        "  18500000     1.5D3 junk after the fields\n"
        "     1500.      250.\n",
        "   0  12  -3 999   2-999\n"
        "     .0001  1.234567     -.125  359.9999\n"
        "    123456   +1.5E-3    1.E+4\n"
        "1234567890        50\n"
        "    -2000.     450.1    45000.      100.\n",
        "   1   0   0   0   1   0   1\n"
        "      0.37     2500.        0.       90.\n"
        "   190000.   120000.    10000.\n",
    };
    for (const std::string& in : inputs) {
        const std::string out = to_general_input(mission_of_general(in, "g"));
        EXPECT_EQ(read_as_the_run_does(out), read_as_the_run_does(in)) << in << "---\n" << out;
        // And through the mission file's text.
        const std::string again = to_general_input(parse_mission(to_toml(mission_of_general(in, "g")), "m.toml"));
        EXPECT_EQ(again, out);
    }
}

TEST(MissionOfGeneral, AnUnreadableFieldIsTheRunsReadError) {
    try {
        mission_of_general("   0   0   0   0   1   0   1\n      0.37     25X0.\n", "bad.inp");
        FAIL() << "no error";
    } catch (const ReadError& e) {
        EXPECT_EQ(e.record(), 2);
        EXPECT_EQ(e.col_first(), 11);
        EXPECT_EQ(e.found(), "     25X0.");
    }
}

TEST(CostIndex, TimeCostIsTheIndexTimesTheFuelCostInCents) {
    // Hand products: 45 x 37 c = 1665; 33.3 x 37.12 c = 1236.096; the product
    // 1234.567895 has 11 characters and is rounded half away from zero to the
    // 5 decimals of "1234.56790" (the dropped 5 carries up); the negative one
    // has room for 4 decimals after its sign.
    const struct {
        const char *index, *fuel, *time;
    } cases[] = {
        {"45", "0.37", "1665"},          {"33.3", "0.3712", "1236.096"},    {"0", "0.37", "0"},
        {"12.34567895", "1", "1234.5679"}, {"-12.34567895", "1", "-1234.5679"}, {"0.5", "0.00001", "0.0005"},
        {"99.995", "0.01", "99.995"},     {"1.23456789055", "1", "123.456789"},
    };
    for (const auto& c : cases) {
        const auto t = time_cost_of_index(dec(c.index), dec(c.fuel));
        ASSERT_TRUE(t) << c.index;
        EXPECT_EQ(decimal_text(*t), decimal_text(dec(c.time))) << c.index << " x " << c.fuel;
    }
    EXPECT_FALSE(time_cost_of_index(dec("1234567.89"), dec("12345.67"))) << "16 digits have no room in 10 columns";
}

TEST(CostIndex, StandsForTheTimeCostInTheGeneralInput) {
    const Mission m = parse_mission(
        "[costs]\nfuel_cost_usd_per_lb = 0.40\ncost_index = 50\n[mission]\ntakeoff_weight_lb = 160000\n"
        "range_nm = 2200.0\n",
        "ci.toml");
    EXPECT_EQ(to_general_input(m),
              "   0   0   0   0   1   0   1\n"
              "       0.4     2000.        0.        0.\n"
              "   190000.   120000.    10000.\n"
              "   160000.     2200.\n"
              "     1500.      250.     1500.      250.\n");
}

TEST(Keywords, SetByNameWithTheFieldNamedInEveryError) {
    Mission m;
    m.set("takeoff_weight_lb", 160000.0);
    m.set("mission.range_nm", int64_t{2200});
    m.set("wind_run", true);
    m.set("files.wind", std::string("w.dat"));
    EXPECT_EQ(decimal_text(*m.value(Field::range)), "2200.");
    EXPECT_EQ(m.value(Field::wind_run)->mantissa, 1);
    EXPECT_EQ(files_of(m).wind, "w.dat");
    const struct {
        const char* key;
        Value value;
        const char *named, *reason;
    } bad[] = {
        {"rnage_nm", 1.0, "rnage_nm", "mission.range_nm"},
        {"range_nm", std::string("2200"), "mission.range_nm", "a string where a number (NM) is wanted"},
        {"range_nm", 123456789.5, "mission.range_nm", "does not fit"},
        {"range_nm", 1e39, "mission.range_nm", "does not fit"},
        {"fuel_model", 1.0, "options.fuel_model", "where an integer is wanted"},
        {"trace", int64_t{10000}, "options.trace", "does not fit the 4 columns"},
        {"bracketed", int64_t{1}, "options.bracketed", "true or false"},
        {"iteration", true, "options.iteration", "where \"fitted\", \"bracketed\" or \"auto\" is wanted"},
        {"iteration", std::string("sideways"), "options.iteration",
         "the cost iteration must be \"fitted\", \"bracketed\" or \"auto\""},
        {"engine", int64_t{1}, "files.engine", "a file name"},
    };
    for (const auto& b : bad) {
        Mission k;
        try {
            k.set(b.key, b.value);
            ADD_FAILURE() << b.key << ": no error";
        } catch (const MissionError& e) {
            EXPECT_EQ(e.key(), b.named) << e.what();
            EXPECT_NE(std::string(e.what()).find(b.reason), std::string::npos) << e.what();
        }
    }
    Mission both;
    both.set("time_cost_usd_per_hr", 2500.0);
    EXPECT_THROW(both.set("cost_index", 40.0), MissionError);
    // The clash names the other key's line when it came from a file, and no
    // line at all for values given by name.
    try {
        parse_mission("[costs]\nfuel_cost_usd_per_lb = 0.40\ntime_cost_usd_per_hr = 2500.0\ncost_index = 50\n", "m.toml");
        ADD_FAILURE() << "no error for a time cost and a cost index";
    } catch (const MissionError& e) {
        EXPECT_NE(std::string(e.what()).find("a cost index and a time cost (line 3) are both given"), std::string::npos)
            << e.what();
    }
    try {
        Mission k;
        k.set("cost_index", 40.0);
        k.set("time_cost_usd_per_hr", 1000.0);
        ADD_FAILURE() << "no error for a cost index and a time cost";
    } catch (const MissionError& e) {
        EXPECT_NE(std::string(e.what()).find("a time cost and a cost index are both given"), std::string::npos)
            << e.what();
    }
    // An unknown key is shown printable, so that a NUL in it cannot cut the message.
    try {
        Mission k;
        k.set(std::string_view("range\0nm", 8), 1.0);
        ADD_FAILURE() << "no error for a key holding a NUL";
    } catch (const MissionError& e) {
        EXPECT_NE(std::string(e.what()).find("key range\\x00nm: found 1"), std::string::npos) << e.what();
    }
    Mission none;
    none.set("range_nm", 100.0);
    EXPECT_THROW(to_general_input(none), MissionError) << "the take-off weight has no default";
}

TEST(Keywords, TheIterationIsTheOneNamedElseBracketedElseAuto) {
    // A mission must give its take-off weight and range; the options follow.
    const std::string needed = "[mission]\ntakeoff_weight_lb = 160000.0\nrange_nm = 1000.0\n";
    const struct {
        const char* text;
        IterationChoice choice;
    } agreed[] = {
        {"", IterationChoice::automatic},
        {"[options]\nbracketed = true\n", IterationChoice::bracketed},
        {"[options]\nbracketed = false\niteration = \"fitted\"\n", IterationChoice::fitted},
        {"[options]\niteration = \"bracketed\"\nbracketed = true\n", IterationChoice::bracketed},
        {"[options]\niteration = \"auto\"\n", IterationChoice::automatic},
    };
    for (const auto& a : agreed) {
        SCOPED_TRACE(a.text);
        EXPECT_EQ(parse_mission(needed + a.text, "m.toml").iteration_choice(), a.choice);
    }
    // bracketed = true with any other iteration, in either order, names the
    // line of the key given first.
    const struct {
        const char* text;
        const char* message;
    } clash[] = {
        {"[options]\nbracketed = true\niteration = \"fitted\"\n",
         "iteration = \"fitted\" and bracketed = true (line 5) disagree"},
        {"[options]\niteration = \"auto\"\nbracketed = true\n",
         "bracketed = true and iteration = \"auto\" (line 5) disagree"},
    };
    for (const auto& c : clash) {
        try {
            parse_mission(needed + c.text, "m.toml");
            ADD_FAILURE() << c.text << ": no error";
        } catch (const MissionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(MissionFile, FilesAreRelativeToItsFolderAndOptionsKeepEveryValue) {
    const Mission m = parse_mission(
        "[options]\nbracketed = true\noptimise_power = -7\nwind_run = true\n"
        "[mission]\ntakeoff_weight_lb = 1.6e5\nrange_nm = 2_200\n"
        "[files]\nwind = \"../data/w.dat\"\nengine = \"/abs/e.dat\"\n",
        "flights/m1.toml");
    EXPECT_TRUE(m.bracketed());
    const MissionFiles f = files_of(m);
    EXPECT_EQ(f.wind, "flights/../data/w.dat");
    EXPECT_EQ(f.engine, "/abs/e.dat");
    EXPECT_EQ(f.cruise_table, "flights/m1.table") << "the default: the mission file's name";
    EXPECT_EQ(m.line_of(*find_key("range_nm")), 7);
    EXPECT_EQ(m.line_of(*find_key("temp_dev_k")), 0) << "not given";
    EXPECT_EQ(to_general_input(m).substr(0, 29), "   0   0  -7   1   1   0   1\n");
    EXPECT_NE(to_general_input(m).find("   160000.     2200.\n"), std::string::npos);
}

TEST(MissionFile, CharactersBeyondAsciiOnlyInCommentsAndStrings) {
    // Bare keys are ASCII; a key such as "rangé_nm" (or U+0420 in a key, the
    // input that once reached undefined behaviour in the TOML library) is a
    // syntax error naming its line. Comments and file names may hold them.
    const std::string trip = "[mission]  # trajet, données\ntakeoff_weight_lb = 185000.0\nrange_nm = 1500.0\n";
    const Mission m = parse_mission(trip + "[files]\nwind = \"données/vent.dat\"\n", "m.toml");
    EXPECT_EQ(files_of(m).wind, "données/vent.dat");
    for (const std::string& bad : {trip + "rangé_nm = 1.0\n", trip + "limit_25\xd0\xa0 = 0\n",
                                   trip + "x = \"\"\"é\"\"\"\n"}) {
        try {
            parse_mission(bad, "m.toml");
            ADD_FAILURE() << bad;
        } catch (const MissionError& e) {
            EXPECT_EQ(e.line(), 4) << e.what();
        }
    }
}

}  // namespace
}  // namespace quorvel::mission
