// Plausibility of the example engine data file (examples/engine.dat, written
// by tools/make_engine_data) checked with the program's own engine,
// atmosphere, drag and trim models, and the generator's reproduction of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "aero/drag.h"
#include "aero/trim.h"
#include "engine/engine_data.h"
#include "engine/engine_performance.h"
#include "engine/idle.h"
#include "io/array.h"
#include "numerics/atmosphere.h"
#include "numerics/constants.h"
#include "tests/support/example_engine.h"
#include "tests/support/test_state.h"

namespace quorvel {
namespace {

class EngineDeck : public testing::ExampleEngineTest {
protected:
    bool out_of_table() const { return h.report.str().find("OUTSIDE TABLE") != std::string::npos; }

    // Thrust and fuel flow of the three engines at the limit of the rating.
    struct Point {
        float epr, thrust, fuel_flow;
    };
    Point at_limit(float alt, float mach, int32_t irate, int32_t ifuel, float temp_dev = 0.0f) {
        h.s().cost.temp_dev = temp_dev;
        Point p{2.4f, 0.0f, 0.0f};
        engine::engepr(h.s(), alt, mach, p.epr, irate, p.thrust, p.fuel_flow, ifuel);
        return p;
    }
};

// Drag (lb) of the aircraft of weight w in level flight at altitude alt,
// Mach number mach, standard day.
float level_drag(State& st, float alt, float mach, float w) {
    Arr1<float, 4> atm;
    extra::at62(alt, atm);
    const float v = mach * kSoundFactor * std::sqrt(atm(3));
    const float qs = 0.5f * atm(2) / (kGasConstant * atm(3)) * v * v * kWingArea;
    float cd = 0.0f;
    cdrag(st, mach, w / qs, 0, 0.0f, cd);
    return cd * qs;
}

TEST_F(EngineDeck, TakeOffThrustAndLimitAtSeaLevelStatic) {
    for (int32_t ifuel : {1, 2}) {
        const Point p = at_limit(0.0f, 0.0f, 0, ifuel);
        EXPECT_GE(p.epr, 2.0f);
        EXPECT_LE(p.epr, 2.2f);
        EXPECT_GE(p.thrust / 3.0f, 14000.0f);
        EXPECT_LE(p.thrust / 3.0f, 16000.0f);
        const float tsfc = p.fuel_flow / p.thrust;
        EXPECT_GE(tsfc, 0.52f) << "fuel model " << ifuel;
        EXPECT_LE(tsfc, 0.68f) << "fuel model " << ifuel;
    }
    EXPECT_FALSE(out_of_table());
}

TEST_F(EngineDeck, FlatRatedToIsaPlus15ThenFalling) {
    const Point standard = at_limit(0.0f, 0.0f, 0, 1);
    const Point warm = at_limit(0.0f, 0.0f, 0, 1, 14.0f);
    const Point hot = at_limit(0.0f, 0.0f, 0, 1, 25.0f);
    const Point hotter = at_limit(0.0f, 0.0f, 0, 1, 35.0f);
    EXPECT_FLOAT_EQ(warm.epr, standard.epr);
    EXPECT_LT(hot.epr, standard.epr - 0.02f);
    EXPECT_LT(hotter.epr, hot.epr - 0.02f);
    EXPECT_LT(hot.thrust, standard.thrust);
}

// Every condition a mission from sea level to 41,000 ft evaluates lies inside
// the tables: altitudes from a little below sea level to above the cruise
// energy's altitude, Mach 0.1 to 0.9, -20 K to +20 K, power settings from the
// climb and descent searches' lower end to the limit, both ratings and both
// fuel-flow models, and idle.
TEST_F(EngineDeck, MissionEnvelopeStaysInsideEveryTable) {
    State& st = h.s();
    for (float alt = -1000.0f; alt <= 47000.0f; alt += 1000.0f) {
        for (int32_t k = 2; k <= 18; ++k) {
            const float mach = static_cast<float>(k) / 20.0f;
            for (float dt : {-20.0f, 0.0f, 20.0f}) {
                st.cost.temp_dev = dt;
                for (int32_t irate : {0, 1}) {
                    for (int32_t ifuel : {1, 2}) {
                        for (float request : {1.1f, 1.5f, 1.9f, 2.4f}) {
                            float epr = request, thrust = 0.0f, ff = 0.0f;
                            engine::engepr(st, alt, mach, epr, irate, thrust, ff, ifuel);
                        }
                    }
                }
            }
            float thrust = 0.0f, ff = 0.0f;
            engine::idlecharacteristics(st, alt, mach, thrust, ff);
        }
        ASSERT_FALSE(out_of_table()) << "at " << alt << " ft:\n" << h.report.str();
    }
}

TEST_F(EngineDeck, IdleFiguresAndTrends) {
    State& st = h.s();
    float thrust = 0.0f, ff = 0.0f;
    engine::idlecharacteristics(st, 0.0f, 0.0f, thrust, ff);
    EXPECT_GE(thrust / 3.0f, 600.0f);
    EXPECT_LE(thrust / 3.0f, 1000.0f);
    EXPECT_GE(ff / 3.0f, 900.0f);
    EXPECT_LE(ff / 3.0f, 1200.0f);
    const auto& b = st.boeing;
    for (int32_t j = 1; j <= 10; ++j) {
        for (int32_t i = 1; i < 10; ++i) {
            EXPECT_LT(b.idle_ff(i + 1, j), b.idle_ff(i, j)) << "fuel flow, row " << i << " column " << j;
            EXPECT_LE(std::fabs(b.idle_thr(i + 1, j)), std::fabs(b.idle_thr(i, j)))
                << "thrust, row " << i << " column " << j;
        }
    }
    for (int32_t i = 1; i <= 10; ++i) {
        for (int32_t j = 1; j < 10; ++j) EXPECT_LT(b.idle_thr(i, j + 1), b.idle_thr(i, j));
        EXPECT_GT(b.idle_thr(i, 10), -0.15f * b.idle_thr(i, 1)) << "only slightly negative";
    }
}

// Where both fuel-flow models apply (the chart's rows and columns in use),
// they agree within 5 %: the chart is derived from the curves.
TEST_F(EngineDeck, FuelFlowModelsAgree) {
    State& st = h.s();
    float worst = 0.0f;
    std::string where;
    for (float alt = 0.0f; alt <= 41000.0f; alt += 1000.0f) {
        for (int32_t k = 4; k <= 18; ++k) {
            const float mach = static_cast<float>(k) / 20.0f;
            if (alt >= 30000.0f && mach < 0.4f) continue;  // high pages start at Mach 0.4
            for (float dt : {-20.0f, 0.0f, 20.0f}) {
                st.cost.temp_dev = dt;
                for (float request = 1.4f; request <= 2.4f; request += 0.05f) {
                    float e1 = request, e2 = request, t1 = 0.0f, t2 = 0.0f, f1 = 0.0f, f2 = 0.0f;
                    engine::engepr(st, alt, mach, e1, 0, t1, f1, 1);
                    engine::engepr(st, alt, mach, e2, 0, t2, f2, 2);
                    ASSERT_EQ(t1, t2);
                    const float diff = std::fabs(f2 - f1) / f1;
                    if (diff > worst) {
                        worst = diff;
                        where = std::to_string(alt) + " ft, M " + std::to_string(mach) + ", dT " +
                                std::to_string(dt) + ", EPR " + std::to_string(e1);
                    }
                }
            }
        }
    }
    EXPECT_LT(worst, 0.05f) << where;
    ::testing::Test::RecordProperty("worst_fuel_flow_difference", std::to_string(worst));
}

TEST_F(EngineDeck, CruiseThrustMarginAt35000Ft) {
    State& st = h.s();
    const float drag = level_drag(st, 35000.0f, 0.8f, 160000.0f);
    const Point p = at_limit(35000.0f, 0.8f, 1, 1);
    const float margin = p.thrust / drag;
    EXPECT_GE(margin, 1.05f) << "drag " << drag << " thrust " << p.thrust;
    EXPECT_LE(margin, 1.35f) << "drag " << drag << " thrust " << p.thrust;
    ::testing::Test::RecordProperty("thrust_over_drag", std::to_string(margin));
    EXPECT_FALSE(out_of_table());
}

// The ceiling of a 160,000 lb aircraft at maximum cruise thrust lies in
// 36,000-39,000 ft: flyable at Mach 0.8 at 36,000 ft, not at 39,000 ft.
TEST_F(EngineDeck, CeilingNear36000To39000Ft) {
    State& st = h.s();
    auto excess = [&](float alt) {
        float best = -1.0e9f;
        for (float mach = 0.70f; mach <= 0.86f; mach += 0.01f)
            best = std::max(best, at_limit(alt, mach, 1, 1).thrust - level_drag(st, alt, mach, 160000.0f));
        return best;
    };
    EXPECT_GT(excess(36000.0f), 0.0f);
    EXPECT_LT(excess(39000.0f), 0.0f);
}

TEST_F(EngineDeck, TrimmedCruiseAt35000FtMach080) {
    State& st = h.s();
    Arr1<float, 4> atm;
    extra::at62(35000.0f, atm);
    const float v = 0.8f * kSoundFactor * std::sqrt(atm(3));
    for (int32_t model : {1, 2}) {
        st.dragmn.fuel_model = model;
        st.cost.temp_dev = 0.0f;
        float epr = 1.5f, gamma = 0.0f, alpha = 0.0f, ff = 0.0f;
        int32_t ierr = -1;
        trim1(st, epr, v, 35000.0f, 160000.0f, 1, gamma, alpha, ff, ierr);
        ASSERT_EQ(ierr, 0) << h.report.str();
        EXPECT_GE(epr, 1.7f) << "model " << model;
        EXPECT_LE(epr, 2.2f) << "model " << model;
        EXPECT_GE(ff, 7000.0f) << "model " << model;
        EXPECT_LE(ff, 11000.0f) << "model " << model;
        const float tsfc = ff / st.rite.thrust;
        EXPECT_GE(tsfc, 0.72f) << "model " << model;
        EXPECT_LE(tsfc, 0.92f) << "model " << model;
        ::testing::Test::RecordProperty("model" + std::to_string(model), "epr " + std::to_string(epr) + " ff " +
                                                                             std::to_string(ff) + " tsfc " +
                                                                             std::to_string(tsfc));
    }
    EXPECT_FALSE(out_of_table());
}

#ifdef QUORVEL_BINARY_DIR
TEST(EngineDeckGenerator, ReproducesTheExampleFile) {
    const std::string tool = std::string(QUORVEL_BINARY_DIR) + "/tools/make_engine_data";
    if (testing::read_file(tool).empty()) GTEST_SKIP() << "make_engine_data not built";
    const std::string out = ::testing::TempDir() + "engine_regenerated.dat";
    ASSERT_EQ(std::system((tool + " " + out).c_str()), 0);
    const std::string made = testing::read_file(out);
    std::remove(out.c_str());
    EXPECT_EQ(made, testing::read_file(testing::source_path("examples/engine.dat")));
}
#endif

}  // namespace
}  // namespace quorvel
