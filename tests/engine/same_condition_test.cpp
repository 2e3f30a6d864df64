// The engine model's shortcuts for callers that ask again at one condition
// (a trim's secant on the power setting: engepr_again) or read the thrust
// alone (the cruise thrust boundaries: engepr_thrust) give the bits, the
// messages and the call counts of engepr itself, on the example engine:
// inside its tables, at and above the rated limit, below the thrust table's
// power settings, above its altitudes and with a NaN power setting.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/engine_performance.h"
#include "tests/support/example_engine.h"

namespace quorvel {
namespace {

using testing::ExampleEngineTest;
using testing::Harness;

uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }

struct Condition {
    float alt, mach;
    int32_t irate;
};

// Cruise and climb conditions, the tables' Mach grid line 0.8, an altitude
// above the limit table (a message from every evaluation) and both ratings.
const std::vector<Condition> kConditions = {
    {35000.0f, 0.80f, 1}, {31000.0f, 0.7731f, 1}, {12000.0f, 0.45f, 0},
    {0.0f, 0.25f, 0},     {80000.0f, 0.80f, 1},   {39000.0f, 0.8512f, 0},
};

// The power settings a secant may try: inside the table, at its grid
// points, at and far above the rated limit (clamped in place), below the
// thrust table's first row (a message) and not a number.
const std::vector<float> kPowerSettings = {1.55f, 1.6f, 1.71234f, 2.0f, 2.4f, 9.0f,
                                           0.3f,  1.5f, std::numeric_limits<float>::quiet_NaN(), 1.62f};

struct Result {
    float epr, thrust, fuel_flow;
};

class SameConditionTest : public ExampleEngineTest {
protected:
    void SetUp() override {
        ExampleEngineTest::SetUp();
        plain.s().boeing = h.s().boeing;
        // One call first, as a run makes before any trim, so that the
        // look-ups know their tables.
        for (Harness* x : {&h, &plain}) {
            float epr = 1.8f, thrust = 0.0f, ff = 0.0f;
            engine::engepr(x->s(), 20000.0f, 0.6f, epr, 0, thrust, ff, 1);
        }
    }
    Harness plain;  // a state that evaluates every call with engepr
};

void expect_same(const Result& got, const Result& want, const std::string& what) {
    EXPECT_EQ(bits(got.epr), bits(want.epr)) << what;
    EXPECT_EQ(bits(got.thrust), bits(want.thrust)) << what;
    EXPECT_EQ(bits(got.fuel_flow), bits(want.fuel_flow)) << what;
}

TEST_F(SameConditionTest, AgainGivesWhatEngeprGives) {
    for (int32_t ifuel : {1, 2, 0}) {
        for (float temp_dev : {0.0f, 12.5f}) {
            h.s().cost.temp_dev = temp_dev;
            plain.s().cost.temp_dev = temp_dev;
            for (const Condition& c : kConditions) {
                const std::string where = std::to_string(c.alt) + " ft, Mach " + std::to_string(c.mach) +
                                          ", fuel model " + std::to_string(ifuel) + ", dT " + std::to_string(temp_dev);
                engine::SameCondition keep;
                // The first asks for far more than the limit, which it
                // leaves in place of the request: the rated limit.
                Result first{9.0f, 0.0f, -1.0f}, want{9.0f, 0.0f, -1.0f};
                engine::engepr(h.s(), c.alt, c.mach, first.epr, c.irate, first.thrust, first.fuel_flow, ifuel, keep);
                engine::engepr(plain.s(), c.alt, c.mach, want.epr, c.irate, want.thrust, want.fuel_flow, ifuel);
                expect_same(first, want, where + ", first call");
                std::vector<float> settings = kPowerSettings;
                const float limit = want.epr;
                for (float e : {limit, std::nextafter(limit, 10.0f), limit + 0.01f, limit - 0.01f}) settings.push_back(e);
                for (float epr : settings) {
                    Result got{epr, 0.0f, -2.0f};
                    Result ref{epr, 0.0f, -2.0f};
                    engine::engepr_again(h.s(), keep, got.epr, got.thrust, got.fuel_flow);
                    engine::engepr(plain.s(), c.alt, c.mach, ref.epr, c.irate, ref.thrust, ref.fuel_flow, ifuel);
                    expect_same(got, ref, where + ", EPR " + std::to_string(epr));
                }
                // The shortcut is taken where it may be (the measure of the
                // test's reach): inside the tables with the makers' curves.
                if (ifuel == 1 && c.alt < 50000.0f) {
                    EXPECT_TRUE(keep.ready) << where;
                }
                if (c.alt > 50000.0f) {
                    EXPECT_FALSE(keep.ready) << where;
                }
            }
        }
    }
    EXPECT_EQ(h.report.str(), plain.report.str());
    EXPECT_NE(plain.report.str(), "");  // the out-of-table calls printed
    EXPECT_EQ(h.s().engepr_calls, plain.s().engepr_calls);
}

TEST_F(SameConditionTest, ThrustAloneGivesEngeprsPowerSettingAndThrust) {
    for (int32_t ifuel : {1, 2, 0}) {
        for (const Condition& c : kConditions) {
            for (float epr : kPowerSettings) {
                const std::string where = std::to_string(c.alt) + " ft, Mach " + std::to_string(c.mach) +
                                          ", fuel model " + std::to_string(ifuel) + ", EPR " + std::to_string(epr);
                Result got{epr, 0.0f, 0.0f}, want{epr, 0.0f, 0.0f};
                engine::engepr_thrust(h.s(), c.alt, c.mach, got.epr, c.irate, got.thrust, ifuel);
                engine::engepr(plain.s(), c.alt, c.mach, want.epr, c.irate, want.thrust, want.fuel_flow, ifuel);
                EXPECT_EQ(bits(got.epr), bits(want.epr)) << where;
                EXPECT_EQ(bits(got.thrust), bits(want.thrust)) << where;
            }
        }
    }
    // The tabulated TSFC's look-ups, which print outside their tables, are
    // made as engepr makes them.
    EXPECT_EQ(h.report.str(), plain.report.str());
    EXPECT_EQ(h.s().engepr_calls, plain.s().engepr_calls);
}

}  // namespace
}  // namespace quorvel
