// The run's caches of the engine model's condition and of the standard
// atmosphere hand back exactly what the evaluation computes, keep printing
// the out-of-table message of a condition outside the engine tables, and are
// emptied when engine data are read.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "air/atmosphere.h"
#include "engine/engine_data.h"
#include "engine/engine_performance.h"
#include "numerics/atmosphere.h"
#include "state/snapshot.h"
#include "tests/support/example_engine.h"

namespace quorvel {
namespace {

using testing::ExampleEngineTest;

struct Call {
    float alt, mach, epr;
    int32_t irate, ifuel;
};

struct Result {
    float epr, thrust, fuel_flow;
    bool operator==(const Result& o) const {
        return std::bit_cast<uint32_t>(epr) == std::bit_cast<uint32_t>(o.epr) &&
               std::bit_cast<uint32_t>(thrust) == std::bit_cast<uint32_t>(o.thrust) &&
               std::bit_cast<uint32_t>(fuel_flow) == std::bit_cast<uint32_t>(o.fuel_flow);
    }
};

Result call(State& st, const Call& c) {
    Result r{c.epr, 0.0f, -1.0f};
    engine::engepr(st, c.alt, c.mach, r.epr, c.irate, r.thrust, r.fuel_flow, c.ifuel);
    return r;
}

// Conditions repeated in both orders and both ratings and fuel models, with
// altitudes that differ only in the last bit or in the sign of zero.
const std::vector<Call> kCalls = {
    {35000.0f, 0.80f, 2.5f, 1, 1}, {35000.0f, 0.80f, 1.6f, 0, 2}, {35000.0f, 0.80f, 2.5f, 1, 1},
    {std::nextafter(35000.0f, 0.0f), 0.80f, 2.5f, 1, 1}, {0.0f, 0.30f, 2.5f, 0, 1},
    {-0.0f, 0.30f, 2.5f, 0, 1}, {0.0f, 0.30f, 1.2f, 1, 2}, {20000.0f, 0.55f, 9.0f, 0, 2},
    {35000.0f, 0.80f, 2.5f, 0, 2}, {20000.0f, 0.55f, 9.0f, 0, 2},
};

TEST_F(ExampleEngineTest, CachedConditionsGiveTheEvaluatedBits) {
    // Each call on a warm cache against the same call in a State whose cache
    // has never seen the condition.
    for (float temp_dev : {0.0f, 15.0f}) {
        h.s().cost.temp_dev = temp_dev;
        for (const Call& c : kCalls) {
            testing::Harness cold;
            cold.s().boeing = h.s().boeing;
            cold.s().cost.temp_dev = temp_dev;
            const Result want = call(cold.s(), c);
            const Result got = call(h.s(), c);
            EXPECT_TRUE(got == want) << c.alt << " ft, Mach " << c.mach << ", dT " << temp_dev << ": got " << got.epr
                                     << "/" << got.thrust << "/" << got.fuel_flow << ", want " << want.epr << "/"
                                     << want.thrust << "/" << want.fuel_flow;
        }
    }
    // Repeats were served from the cache (the measurement is honest).
    EXPECT_GT(h.s().engepr_cache.hits, 0);
    EXPECT_GT(h.s().engepr_cache.misses, 0);
}

TEST_F(ExampleEngineTest, ConditionOutsideTheTablesIsReportedEveryTime) {
    // Far above the maximum-EPR table: every evaluation prints the message.
    const Call c{80000.0f, 0.8f, 2.5f, 0, 1};
    std::vector<int64_t> lines;
    for (int k = 0; k < 3; ++k) {
        const int64_t before = h.s().units.report.lines_written();
        call(h.s(), c);
        lines.push_back(h.s().units.report.lines_written() - before);
    }
    EXPECT_GT(lines[0], 0);
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(lines[2], lines[0]);
}

TEST(EngineConditionCache, ReadingEngineDataEmptiesIt) {
    // A condition evaluated on the hand-made engine (maximum EPR 2.2), then
    // the example engine read into the same State: the power setting must
    // be limited by the example's table, as in a State that only ever had it.
    const Call c{30000.0f, 0.7f, 9.0f, 0, 1};
    testing::Harness h;
    testing::synthetic_engine(h.s());
    const Result synthetic = call(h.s(), c);
    EXPECT_FLOAT_EQ(synthetic.epr, 2.2f);

    const std::string text = testing::read_file(testing::source_path("examples/engine.dat"));
    ASSERT_FALSE(text.empty());
    h.set_engine(text);
    engine::cpmep1(h.s(), 0);
    testing::Harness fresh;
    fresh.set_engine(text);
    engine::cpmep1(fresh.s(), 0);
    const Result want = call(fresh.s(), c);
    ASSERT_NE(want.epr, synthetic.epr);
    EXPECT_TRUE(call(h.s(), c) == want);
}

TEST(EngineConditionCache, RestoringOtherEngineDataEmptiesIt) {
    // The same with the hand-made engine put back by a snapshot of a State
    // that has it: the cache must not give the example's maximum EPR for it.
    // A snapshot of the same data keeps the cache (its conditions still hold).
    const Call c{30000.0f, 0.7f, 9.0f, 0, 1};
    testing::Harness hand;
    testing::synthetic_engine(hand.s());
    const StateSnapshot other = take_snapshot(hand.s());
    const Result want = call(hand.s(), c);
    EXPECT_FLOAT_EQ(want.epr, 2.2f);

    testing::Harness h;
    const std::string text = testing::read_file(testing::source_path("examples/engine.dat"));
    ASSERT_FALSE(text.empty());
    h.set_engine(text);
    engine::cpmep1(h.s(), 0);
    const StateSnapshot same = take_snapshot(h.s());
    const Result example = call(h.s(), c);
    ASSERT_NE(example.epr, want.epr);
    const int64_t hits = h.s().engepr_cache.hits;
    restore_snapshot(h.s(), same);
    EXPECT_TRUE(call(h.s(), c) == example);
    EXPECT_EQ(h.s().engepr_cache.hits, hits + 1) << "a restore of the same engine data emptied the cache";
    restore_snapshot(h.s(), other);
    EXPECT_TRUE(call(h.s(), c) == want);
}

TEST(AtmosphereCache, GivesTheStandardAtmosphereBitForBit) {
    auto st = std::make_unique<State>();
    const float alts[] = {0.0f, 0.0f, -0.0f, 35000.0f, std::nextafter(35000.0f, 1e9f), 35000.0f, 35000.0f,
                          -20000.0f, 300000.0f, 2.5e6f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::quiet_NaN(), 11000.0f};
    for (float h : alts) {
        Arr1<float, 4> want, got;
        extra::at62(h, want);
        air::at62(*st, h, got);
        for (int32_t k = 1; k <= 4; ++k)
            EXPECT_EQ(std::bit_cast<uint32_t>(got(k)), std::bit_cast<uint32_t>(want(k))) << h << " ft, item " << k;
    }
}

}  // namespace
}  // namespace quorvel
