// The cruise optimiser's speed bounds handed back from the memo a sweep
// lends from table to table (through st.trim_memo) are the searches' own:
// the same bounds and answer, the same values left in every block of the
// run (bit for bit, whatever the blocks held before), the same report. The
// calls vary each argument and block the searches read, one at a time, so a
// key that leaves one out hands back another call's bounds.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cruise/objectives.h"
#include "numerics/atmosphere.h"
#include "numerics/constants.h"
#include "state/memo.h"
#include "tests/support/example_engine.h"

namespace quorvel {
namespace {

using testing::ExampleEngineTest;
using testing::Harness;

uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }

enum class Search { scan, per_distance, per_time };

struct Call {
    const char* what;
    Search search;
    float h, alt, w, temp_dev, rho, sound_speed;  // alt: dragmn.alt
    int32_t fuel_model;
    float fuel_flow;  // energy.fuel_flow handed in
    bool prints;      // the search has a message to give (checked below)
};

// The density and speed of sound at h with temperature deviation dt, as the
// cruise optimiser sets them.
void standard(float h, float dt, float& rho, float& a) {
    Arr1<float, 4> atm;
    extra::at62(h, atm);
    const float t = atm(3) + dt;
    rho = atm(2) / (t * kGasConstant);
    a = kSoundFactor * std::sqrt(t);
}

std::vector<Call> calls() {
    float rho = 0, a = 0;
    standard(33000.0f, 0.0f, rho, a);
    const Call base{"base", Search::scan, 33000.0f, 33000.0f, 160000.0f, 0.0f, rho, a, 1, 0.0f, false};
    std::vector<Call> v;
    for (Search s : {Search::scan, Search::per_distance, Search::per_time}) {
        // The base with what, then one change made by set.
        auto from_base = [&](const char* what, auto set) {
            Call c = base;
            c.search = s;
            c.what = what;
            set(c);
            v.push_back(c);
        };
        from_base("base", [](Call&) {});
        // Each key field alone changed from the base.
        from_base("altitude", [](Call& c) { c.h = c.alt = 35000.0f; });
        from_base("weight", [](Call& c) { c.w = 175000.0f; });
        from_base("temperature deviation", [](Call& c) { c.temp_dev = 12.0f; });
        from_base("density", [&](Call& c) { c.rho = base.rho * 1.05f; });
        from_base("speed of sound", [&](Call& c) { c.sound_speed = base.sound_speed + 6.0f; });
        from_base("fuel model 2", [](Call& c) { c.fuel_model = 2; });
        // With no fuel model the engine leaves the fuel flow handed in.
        for (auto [what, fuel_flow] : {std::pair{"no fuel model", 1234.5f},
                                       std::pair{"no fuel model, another fuel flow", 987.25f}}) {
            from_base(what, [&](Call& c) {
                c.fuel_model = 0;
                c.fuel_flow = fuel_flow;
            });
        }
        // The thrust boundary's altitude (dragmn.alt) other than h.
        from_base("thrust boundary at another altitude", [](Call& c) { c.alt = 29000.0f; });
        // Not flyable: the drag exceeds the thrust (fopt's searches say so;
        // the scan hands back the margin, printing nothing).
        from_base("not flyable", [&](Call& c) {
            c.w = 3.0e6f;
            c.prints = s != Search::scan;
        });
        // Hot enough for the maximum power setting's table to be left:
        // its look-up reports it, and the altitude is still flown.
        from_base("outside the power setting table", [](Call& c) {
            c.h = c.alt = 1000.0f;
            c.temp_dev = 60.0f;
            standard(c.h, c.temp_dev, c.rho, c.sound_speed);
            c.prints = true;
        });
    }
    return v;
}

struct Out {
    bool flyable;
    SpeedBounds b;
};

Out search(State& st, const Call& c) {
    st.dragmn.alt = c.alt;
    st.cost.weight = c.w;
    st.cost.temp_dev = c.temp_dev;
    st.dragmn.rho = c.rho;
    st.dragmn.sound_speed = c.sound_speed;
    st.dragmn.fuel_model = c.fuel_model;
    st.energy.fuel_flow = c.fuel_flow;
    st.cost.criterion = c.search == Search::per_time ? 2 : 1;
    // What the searches leave, made something else first.
    st.climb.mach = 0.123f;
    st.dragmn.epr_max = 9.5f;
    st.dragmn.cl = -1.0f;
    st.iii.ibound = 7;
    Out o{true, SpeedBounds{}};
    if (c.search == Search::scan) {
        scan_bounds(st, c.h, o.b);
    } else {
        o.flyable = optimum_bounds(st, c.h, o.b);
    }
    return o;
}

TEST_F(ExampleEngineTest, MemoSpeedBoundsAreTheSearchesBlocksAndAll) {
    const std::vector<Call> table = calls();
    EvaluationMemo memo;
    for (int run = 0; run < 3; ++run) {
        Harness cold, warm;
        cold.s().boeing = h.s().boeing;
        warm.s().boeing = h.s().boeing;
        warm.s().trim_memo = &memo;
        memo.rewind();
        for (size_t i = 0; i < table.size(); ++i) {
            const Call& c = table[run == 1 ? table.size() - 1 - i : i];
            const std::string what = "run " + std::to_string(run) + ", " + c.what + " (search " +
                                     std::to_string(static_cast<int>(c.search)) + ")";
            const size_t printed = cold.report.str().size();
            const Out want = search(cold.s(), c);
            const Out got = search(warm.s(), c);
            ASSERT_EQ(cold.report.str().size() != printed, c.prints) << what << ": the case is not what it says";
            EXPECT_EQ(got.flyable, want.flyable) << what;
            EXPECT_EQ(bits(got.b.dmin), bits(want.b.dmin)) << what;
            EXPECT_EQ(bits(got.b.mmd), bits(want.b.mmd)) << what;
            EXPECT_EQ(bits(got.b.tmax), bits(want.b.tmax)) << what;
            EXPECT_EQ(bits(got.b.mlow), bits(want.b.mlow)) << what;
            EXPECT_EQ(bits(got.b.mhigh), bits(want.b.mhigh)) << what;
            const RunBlocks& a = warm.s();
            const RunBlocks& b = cold.s();
            EXPECT_EQ(std::memcmp(&a, &b, sizeof(RunBlocks)), 0) << what << ": the blocks differ";
            EXPECT_EQ(warm.report.str(), cold.report.str()) << what;
        }
    }
    // Every call but the printing ones is found again in the runs after the first.
    EXPECT_GT(memo.bounds_hits, 0);
    EXPECT_GT(memo.bounds_misses, 0);
}

}  // namespace
}  // namespace quorvel
