// The memo of whole evaluations that a sweep lends from case to case hands
// back exactly what the engine model, the idle tables and the standard
// atmosphere compute, only for the engine data it was filled with, and never
// in place of an evaluation that has a message to print.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "engine/idle.h"
#include "numerics/atmosphere.h"
#include "state/memo.h"
#include "state/snapshot.h"
#include "tests/support/example_engine.h"

namespace quorvel {
namespace {

using testing::ExampleEngineTest;
using testing::Harness;

uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }

struct Call {
    float alt, mach, epr;
    int32_t irate, ifuel;
};

// What engepr hands back, and what idle gives at the same condition.
struct Result {
    float epr, thrust, fuel_flow, idle_thrust, idle_ff;
    int64_t lines;  // report lines the two calls printed
};

Result call(State& st, const Call& c) {
    Result r{c.epr, 0.0f, -1.0f, 0.0f, 0.0f, 0};
    const int64_t before = st.units.report.lines_written();
    engine::engepr(st, c.alt, c.mach, r.epr, c.irate, r.thrust, r.fuel_flow, c.ifuel);
    engine::idlecharacteristics(st, c.alt, c.mach, r.idle_thrust, r.idle_ff);
    r.lines = st.units.report.lines_written() - before;
    return r;
}

void expect_same(const Result& got, const Result& want, const std::string& what) {
    EXPECT_EQ(bits(got.epr), bits(want.epr)) << what;
    EXPECT_EQ(bits(got.thrust), bits(want.thrust)) << what;
    EXPECT_EQ(bits(got.fuel_flow), bits(want.fuel_flow)) << what;
    EXPECT_EQ(bits(got.idle_thrust), bits(want.idle_thrust)) << what;
    EXPECT_EQ(bits(got.idle_ff), bits(want.idle_ff)) << what;
    EXPECT_EQ(got.lines, want.lines) << what;
}

// Neighbouring conditions (the last bit, the sign of zero), one condition at
// two power settings, one altitude at two Mach numbers, both ratings and all
// fuel models (0 leaves the fuel flow as it was), one condition above the
// tables (a message each time) and one far below them.
const std::vector<Call> kCalls = {
    {35000.0f, 0.80f, 2.5f, 1, 1},   {35000.0f, 0.80f, 1.6f, 0, 2},
    {std::nextafter(35000.0f, 0.0f), 0.80f, 2.5f, 1, 1},          {0.0f, 0.30f, 2.5f, 0, 1},
    {-0.0f, 0.30f, 2.5f, 0, 1},      {0.0f, 0.30f, 1.2f, 1, 2},  {20000.0f, 0.55f, 9.0f, 0, 2},
    {20000.0f, 0.55f, 1.4f, 0, 0},   {80000.0f, 0.80f, 2.5f, 0, 1}, {-30000.0f, 0.2f, 1.5f, 1, 2},
    {35000.0f, 0.80f, 1.6f, 1, 1},   {20000.0f, 0.55f, 1.4f, 0, 2},  {35000.0f, 0.70f, 2.5f, 1, 1},
};

TEST_F(ExampleEngineTest, MemoGivesWhatTheEvaluationsGiveRunAfterRun) {
    // Three runs lending one memo, each making every call twice and in
    // another order, against a State that never had a memo.
    EvaluationMemo memo;
    for (int run = 0; run < 3; ++run) {
        Harness cold;
        cold.s().boeing = h.s().boeing;
        Harness warm;
        warm.s().boeing = h.s().boeing;
        warm.s().memo = &memo;
        memo.rewind();
        for (float temp_dev : {0.0f, 15.0f}) {
            cold.s().cost.temp_dev = temp_dev;
            warm.s().cost.temp_dev = temp_dev;
            for (int pass = 0; pass < 2; ++pass) {
                for (size_t k = 0; k < kCalls.size(); ++k) {
                    const Call& c = kCalls[(run % 2 == 0) ? k : kCalls.size() - 1 - k];
                    expect_same(call(warm.s(), c), call(cold.s(), c),
                                "run " + std::to_string(run) + ", " + std::to_string(c.alt) + " ft, Mach " +
                                    std::to_string(c.mach) + ", dT " + std::to_string(temp_dev));
                }
            }
        }
        EXPECT_EQ(warm.report.str(), cold.report.str()) << "run " << run;
        EXPECT_EQ(warm.s().engepr_calls, cold.s().engepr_calls);
    }
    // The calls were served from the memo, in the order first made as well
    // as through its index (the measurement is honest).
    EXPECT_GT(memo.engine_hits, 0);
    EXPECT_GT(memo.idle_hits, 0);
    EXPECT_GT(memo.engine.in_order, 0);
    EXPECT_GT(memo.engine.by_index, 0);
}

TEST_F(ExampleEngineTest, AMessageIsPrintedEveryTimeWithAMemo) {
    EvaluationMemo memo;
    h.s().memo = &memo;
    const Call above{80000.0f, 0.8f, 2.5f, 0, 1};
    std::vector<int64_t> lines;
    for (int k = 0; k < 3; ++k) lines.push_back(call(h.s(), above).lines);
    EXPECT_GT(lines[0], 0);
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(lines[2], lines[0]);
    EXPECT_EQ(memo.engine.size(), 0u);
}

TEST(EvaluationMemo, IsForTheEngineDataItWasMadeWith) {
    // A memo filled on the hand-made engine (maximum EPR 2.2), lent next to
    // a run on the example engine, read or restored from a snapshot: that run
    // gets what a run without a memo gets.
    const Call c{30000.0f, 0.7f, 9.0f, 0, 2};
    EvaluationMemo memo;
    Harness synthetic;
    testing::synthetic_engine(synthetic.s());
    synthetic.s().memo = &memo;
    const Result made = call(synthetic.s(), c);
    EXPECT_FLOAT_EQ(made.epr, 2.2f);

    const std::string text = testing::read_file(testing::source_path("examples/engine.dat"));
    ASSERT_FALSE(text.empty());
    Harness fresh;
    fresh.set_engine(text);
    engine::cpmep1(fresh.s(), 0);
    const Result want = call(fresh.s(), c);
    ASSERT_NE(bits(want.epr), bits(made.epr));
    ASSERT_NE(bits(want.idle_thrust), bits(made.idle_thrust));

    // Read into the State that filled the memo.
    synthetic.set_engine(text);
    engine::cpmep1(synthetic.s(), 0);
    synthetic.report.str("");
    expect_same(call(synthetic.s(), c), want, "engine data read");

    // Back to the hand-made engine through a snapshot, then the example again.
    Harness restored;
    testing::synthetic_engine(restored.s());
    const StateSnapshot snap = take_snapshot(restored.s());
    restored.s().memo = &memo;
    restored.set_engine(text);
    engine::cpmep1(restored.s(), 0);
    expect_same(call(restored.s(), c), want, "example engine read");
    restore_snapshot(restored.s(), snap);
    const Result again = call(restored.s(), c);
    EXPECT_EQ(bits(again.epr), bits(made.epr)) << "snapshot restored";
    EXPECT_EQ(bits(again.idle_thrust), bits(made.idle_thrust)) << "snapshot restored";
}

TEST(EvaluationMemo, GivesTheStandardAtmosphereBitForBit) {
    // Two runs on one memo: the second is served from it.
    EvaluationMemo memo;
    const float alts[] = {0.0f, -0.0f, 35000.0f, std::nextafter(35000.0f, 1e9f), 35000.0f, -20000.0f, 300000.0f,
                          2.5e6f, std::numeric_limits<float>::quiet_NaN(), 11000.0f, 0.0f};
    for (int run = 0; run < 2; ++run) {
        auto st = std::make_unique<State>();
        st->memo = &memo;
        memo.rewind();
        for (float h : alts) {
            Arr1<float, 4> want, got;
            extra::at62(h, want);
            air::at62(*st, h, got);
            for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(bits(got(k)), bits(want(k))) << h << " ft, item " << k;
        }
    }
    EXPECT_GT(memo.atmosphere_hits, 0);
}

// A stand-in entry: key and value.
struct Pair {
    uint32_t key = 0;
    int32_t value = 0;
    uint64_t hash() const { return key % 7; }  // sets 0 to 6 alone: keys crowd them
    bool same(const Pair& o) const { return key == o.key; }
};

TEST(EvaluationLog, FindsEveryKeyItHoldsInOrderOrNot) {
    EvaluationLog<Pair, 64> log;
    for (uint32_t k = 1; k <= 40; ++k) log.add(Pair{k, static_cast<int32_t>(10 * k)});
    // In the order made, from the start: all through the in-order path.
    log.rewind();
    for (uint32_t k = 1; k <= 40; ++k) {
        const Pair* p = log.find(Pair{k});
        ASSERT_NE(p, nullptr) << k;
        EXPECT_EQ(p->value, static_cast<int32_t>(10 * k));
    }
    EXPECT_EQ(log.in_order, 40);
    EXPECT_EQ(log.by_index, 0);
    // Backwards: each key but the newest few of a crowded set is found, and
    // a found key is always the right one; an unknown key is not found.
    int32_t found = 0;
    for (uint32_t k = 40; k >= 1; --k) {
        if (const Pair* p = log.find(Pair{k})) {
            EXPECT_EQ(p->key, k);
            EXPECT_EQ(p->value, static_cast<int32_t>(10 * k));
            ++found;
        }
    }
    EXPECT_GE(found, 7 * 4);  // at least the newest kWays keys of each of the 7 sets in use
    EXPECT_EQ(log.find(Pair{99}), nullptr);
    // Full, it starts anew.
    for (uint32_t k = 41; k <= 64; ++k) log.add(Pair{k, 0});
    EXPECT_EQ(log.size(), 64u);
    log.add(Pair{65, 650});
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(log.find(Pair{1}), nullptr);
    ASSERT_NE(log.find(Pair{65}), nullptr);
}


// Keys that fill the 16 sets of a 64-entry log evenly (set key mod 16, tag
// the key), so that every key held can be found by the index.
struct Even {
    uint32_t key = 0;
    int32_t value = 0;
    uint64_t hash() const { return static_cast<uint64_t>(key) << 32 | (key % 16); }
    bool same(const Even& o) const { return key == o.key; }
};

// Every key of keys found in this order from the log's start, each the
// next in order, and nothing else held.
void expect_holds_in_order(EvaluationLog<Even, 64, true>& log, const std::vector<uint32_t>& keys) {
    EXPECT_EQ(log.size(), keys.size());
    log.rewind();
    const int64_t before = log.in_order;
    for (uint32_t k : keys) {
        const Even* e = log.find(Even{k});
        ASSERT_NE(e, nullptr) << k;
        EXPECT_EQ(e->value, static_cast<int32_t>(10 * k)) << k;
    }
    EXPECT_EQ(log.in_order - before, static_cast<int64_t>(keys.size()));
}

// The trims' log, full, keeps the entries found since it was last full (at
// most half of it, the newest of them) with their values, in their order,
// and forgets the rest; the next time it is full only those found since
// then are kept.
TEST(EvaluationLog, KeepsTheEntriesFoundWhenFull) {
    EvaluationLog<Even, 64, true> log;
    for (uint32_t k = 1; k <= 64; ++k) log.add(Even{k, static_cast<int32_t>(10 * k)});
    for (uint32_t k : {40u, 3u, 64u, 17u, 18u}) ASSERT_NE(log.find(Even{k}), nullptr) << k;
    log.add(Even{65, 650});
    expect_holds_in_order(log, {3, 17, 18, 40, 64, 65});

    // Full again, every entry found since (in order): the newest half is kept.
    std::vector<uint32_t> held = {3, 17, 18, 40, 64, 65};
    for (uint32_t k = 66; held.size() < 64; ++k) {
        log.add(Even{k, static_cast<int32_t>(10 * k)});
        held.push_back(k);
    }
    expect_holds_in_order(log, held);
    log.add(Even{500, 5000});
    std::vector<uint32_t> newer(held.begin() + 32, held.end());
    newer.push_back(500);
    expect_holds_in_order(log, newer);

    // Full again: of the entries found since (the 33 the check just
    // found), the newest 32; the 31 added after them, never found, go.
    for (uint32_t k = 600; log.size() < 64; ++k) log.add(Even{k, 0});
    log.add(Even{900, 9000});
    std::vector<uint32_t> last(newer.begin() + 1, newer.end());
    last.push_back(900);
    expect_holds_in_order(log, last);
    // A log cleared forgets what it found.
    log.clear();
    for (uint32_t k = 1; k <= 65; ++k) log.add(Even{k, static_cast<int32_t>(10 * k)});
    expect_holds_in_order(log, {65});
}

}  // namespace
}  // namespace quorvel
