#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "io/reader.h"
#include "tests/support/test_state.h"
#include "wind/wind.h"

namespace quorvel {
namespace {

// One level of a wind data file: direction field (2 columns) and speed field
// (3 columns), written as they appear in the file.
struct Level {
    std::string dir, speed;
};

// Two records of six-column pairs: levels 1-13, then levels 14-24.
std::string wind_file(const std::vector<Level>& levels) {
    std::string rec1, rec2;
    for (size_t k = 0; k < levels.size(); ++k) {
        std::string pair = levels[k].dir + " " + levels[k].speed;
        (k < 13 ? rec1 : rec2) += pair;
    }
    return rec1 + "\n" + rec2 + "\n";
}

std::vector<Level> uniform(const std::string& dir, const std::string& speed) {
    return std::vector<Level>(24, Level{dir, speed});
}

constexpr float kKt = 1.68781f;

TEST(WindIn, ReadsBothRecordsAndListsTheProfile) {
    testing::Harness h;
    std::vector<Level> lv = uniform("27", "500");
    lv[1] = {"18", "125"};   // 12.5 kt, blowing toward 0 deg
    lv[2] = {" 0", "12."};   // explicit point: 12 kt, blowing toward 180 deg
    lv[3] = {"  ", "   "};   // blank: calm, direction 0 read as 180 deg
    lv[12] = {"09", "999"};  // last pair of record 1: toward 270 deg
    lv[13] = {"36", " 10"};  // first pair of record 2: 360 + 180 reduced to 180
    lv[23] = {"23", "876"};  // level 24, 46000 ft
    h.set_wind(wind_file(lv));
    windin(h.s());

    const auto& td = h.s().windtd;
    for (int k = 1; k <= 24; ++k) EXPECT_EQ(td.alt(k), 2000.0f * (k - 1));
    EXPECT_FLOAT_EQ(td.psiw(1), 90.0f);
    EXPECT_NEAR(td.vw(1), 84.39f, 0.005f);
    EXPECT_EQ(td.psiw(2), 0.0f);
    EXPECT_FALSE(std::signbit(td.psiw(2)));
    EXPECT_NEAR(td.vw(2), 12.5f * kKt, 1e-4f);
    EXPECT_FLOAT_EQ(td.psiw(3), 180.0f);
    EXPECT_NEAR(td.vw(3), 12.0f * kKt, 1e-4f);
    EXPECT_FLOAT_EQ(td.psiw(4), 180.0f);
    EXPECT_EQ(td.vw(4), 0.0f);
    EXPECT_FLOAT_EQ(td.psiw(13), 270.0f);
    EXPECT_NEAR(td.vw(13), 99.9f * kKt, 1e-3f);
    EXPECT_FLOAT_EQ(td.psiw(14), 180.0f);
    EXPECT_NEAR(td.vw(14), 1.0f * kKt, 1e-4f);
    EXPECT_FLOAT_EQ(td.psiw(24), 50.0f);
    EXPECT_NEAR(td.vw(24), 87.6f * kKt, 1e-3f);

    const auto lines = h.report_lines();
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[0], " wind data");
    EXPECT_EQ(lines[1], " alt(ft),  vw(knots), vw(ft/sec), psiw(deg)");
    EXPECT_EQ(lines[2], "        0.     50.00     84.39       90.");
    EXPECT_EQ(lines[3], "     2000.     12.50     21.10        0.");
    EXPECT_EQ(lines[25], "    46000.     87.60    147.85       50.");
}

TEST(WindIn, ColumnsAfterThe11thPairOfRecord2AndLaterRecordsAreIgnored) {
    testing::Harness h;
    std::string text = wind_file(uniform("27", "500"));
    text.insert(text.size() - 1, "xx xxx");  // a 12th pair of rubbish on record 2
    text += "this record is never read\n";
    h.set_wind(text);
    windin(h.s());
    EXPECT_NEAR(h.s().windtd.vw(24), 84.39f, 0.005f);
    EXPECT_EQ(h.s().units.wind.records_read(), 2);
}

TEST(WindIn, ShortOrBadFileIsAReadError) {
    {
        testing::Harness h;
        h.set_wind(wind_file(uniform("27", "500")).substr(0, 79));  // record 1 only
        EXPECT_THROW(windin(h.s()), ReadError);
    }
    {
        testing::Harness h;
        h.set_wind("");
        EXPECT_THROW(windin(h.s()), ReadError);
    }
    {
        testing::Harness h;
        std::vector<Level> lv = uniform("27", "500");
        lv[5] = {"27", "abc"};
        h.set_wind(wind_file(lv));
        EXPECT_THROW(windin(h.s()), ReadError);
    }
}

TEST(WindIn, ExampleFileIsAMidLatitudeWesterlyWithAJetNear35000Ft) {
    testing::Harness h;
    const std::string text = testing::read_file(testing::source_path("examples/wind.dat"));
    ASSERT_FALSE(text.empty());
    h.set_wind(text);
    windin(h.s());
    const auto& td = h.s().windtd;
    int kmax = 1;
    for (int k = 1; k <= 24; ++k) {
        // Coming from the west: blowing toward the east, within 30 deg.
        EXPECT_GE(td.psiw(k), 60.0f) << k;
        EXPECT_LE(td.psiw(k), 120.0f) << k;
        if (td.vw(k) > td.vw(kmax)) kmax = k;
    }
    EXPECT_GE(td.alt(kmax), 32000.0f);
    EXPECT_LE(td.alt(kmax), 38000.0f);
    for (int k = 2; k <= kmax; ++k) EXPECT_GT(td.vw(k), td.vw(k - 1)) << k;
    EXPECT_GT(td.vw(kmax), 60.0f * kKt);
    EXPECT_GT(wind(h.s(), 35000.0f, 90.0f), 60.0f * kKt);    // eastbound: tailwind
    EXPECT_LT(wind(h.s(), 35000.0f, 270.0f), -60.0f * kKt);  // westbound: headwind
}

class WindComponent : public ::testing::Test {
protected:
    void load(const std::vector<Level>& lv) {
        h.set_wind(wind_file(lv));
        windin(h.s());
        h.report.str("");
    }
    float at(float alt, float heading) { return wind(h.s(), alt, heading); }
    testing::Harness h;
};

TEST_F(WindComponent, SignFollowsTheHeading) {
    load(uniform("27", "500"));  // 50 kt from the west
    const float v = 50.0f * kKt;
    EXPECT_NEAR(at(10000.0f, 90.0f), v, 1e-3f);     // tailwind
    EXPECT_NEAR(at(10000.0f, 270.0f), -v, 1e-3f);   // headwind
    EXPECT_NEAR(at(10000.0f, 0.0f), 0.0f, 1e-3f);   // crosswind
    EXPECT_NEAR(at(10000.0f, 150.0f), v * 0.5f, 1e-3f);
    EXPECT_NEAR(at(10000.0f, 120.0f), v * 0.8660254f, 1e-3f);
    EXPECT_NEAR(at(10000.0f, -270.0f), v, 1e-3f);
    EXPECT_EQ(h.report.str(), "");
}

TEST_F(WindComponent, SpeedAndDirectionInterpolatedSeparatelyWithoutWrapAround) {
    std::vector<Level> lv = uniform("27", "500");
    lv[0] = {"17", "400"};  // blowing toward 350 deg
    lv[1] = {"19", "400"};  // blowing toward 10 deg
    lv[2] = {"27", "100"};  // 10 kt toward 90 deg at 4000 ft
    lv[3] = {"27", "300"};  // 30 kt at 6000 ft
    load(lv);
    // Halfway between 350 and 10 deg by the numbers is 180 deg, not north.
    EXPECT_NEAR(at(1000.0f, 180.0f), 40.0f * kKt, 1e-3f);
    EXPECT_NEAR(at(1000.0f, 0.0f), -40.0f * kKt, 1e-3f);
    // Speed 10 -> 30 kt at a constant direction: 20 kt halfway, 15 kt a quarter up.
    EXPECT_NEAR(at(5000.0f, 90.0f), 20.0f * kKt, 1e-3f);
    EXPECT_NEAR(at(4500.0f, 90.0f), 15.0f * kKt, 1e-3f);
    // Level values at a level.
    EXPECT_NEAR(at(4000.0f, 90.0f), 10.0f * kKt, 1e-3f);
}

TEST_F(WindComponent, TopLevelAndOutsideTheProfileUseTheNearestLevel) {
    std::vector<Level> lv = uniform("27", "500");
    lv[0] = {"18", "200"};   // 20 kt toward 0 deg at 0 ft
    lv[22] = {"27", "400"};  // 40 kt toward 90 deg at 44000 ft
    lv[23] = {"27", "800"};  // 80 kt toward 90 deg at 46000 ft
    load(lv);
    EXPECT_NEAR(at(46000.0f, 90.0f), 80.0f * kKt, 1e-3f);
    EXPECT_EQ(h.report.str(), "");

    EXPECT_NEAR(at(47000.0f, 90.0f), 80.0f * kKt, 1e-3f);
    EXPECT_NEAR(at(60000.0f, 270.0f), -80.0f * kKt, 1e-3f);
    EXPECT_NEAR(at(-500.0f, 0.0f), 20.0f * kKt, 1e-3f);
    EXPECT_NEAR(at(-500.0f, 180.0f), -20.0f * kKt, 1e-3f);
    // The search reports each altitude outside the profile.
    const auto lines = h.report_lines();
    ASSERT_EQ(lines.size(), 8u);
    for (size_t i = 1; i < lines.size(); i += 2) {
        EXPECT_NE(lines[i].find("INPUT TO SERCH1 OUTSIDE TABLE"), std::string::npos) << lines[i];
    }
}

}  // namespace
}  // namespace quorvel
