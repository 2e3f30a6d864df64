// A trim handed back from the memo a sweep lends from table to table is the
// trim: the same values handed back, the same values left in every block of
// the run (bit for bit, whatever the blocks held before), the same report.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "aero/trim.h"
#include "state/memo.h"
#include "tests/support/example_engine.h"

namespace quorvel {
namespace {

using testing::ExampleEngineTest;
using testing::Harness;

uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }

struct Call {
    float epr, mach, h, w, gamma;
    int32_t fuel_model;
    float fuel_flow;  // handed in
    bool as_cruise;   // the arguments are the blocks' members, as the cruise optimiser hands them
};

struct Out {
    float epr, gamma, alpha, fuel_flow;
    int32_t ierr;
};

Out trim(State& st, const Call& c) {
    st.dragmn.fuel_model = c.fuel_model;
    const float v = c.mach * 65.76f * std::sqrt(288.15f - 0.0019812f * std::fmin(c.h, 36089.0f));
    if (c.as_cruise) {
        st.cost.epr = c.epr;
        st.cost.cruise_fuel_flow = c.fuel_flow;
        st.dragmn.alt = c.h;
        st.cost.weight = c.w;
        float gamma = c.gamma;
        int32_t ierr = -1;
        trim1(st, st.cost.epr, v, st.dragmn.alt, st.cost.weight, 1, gamma, st.dragmn.trim_out,
              st.cost.cruise_fuel_flow, ierr);
        return {st.cost.epr, gamma, st.dragmn.trim_out, st.cost.cruise_fuel_flow, ierr};
    }
    Out o{c.epr, c.gamma, -99.0f, c.fuel_flow, -1};
    trim1(st, o.epr, v, c.h, c.w, 1, o.gamma, o.alpha, o.fuel_flow, o.ierr);
    return o;
}

// Cruise conditions of both fuel models (and of none, whose fuel flow is
// the one handed in), level and climbing (at 0.23 degrees, which the trim
// hands back one bit lower), from a power setting far off the
// trim and from the trim's own (balanced at once: the required thrust is
// left as it was); one the wing cannot carry (a message each time).
std::vector<Call> calls() {
    std::vector<Call> v;
    for (int32_t model : {1, 2})
        for (float h : {31000.0f, 37000.0f})
            for (float w : {150000.0f, 175000.0f})
                for (float gamma : {0.0f, 2.0f, 0.23f}) v.push_back({1.5f, 0.80f, h, w, gamma, model, 0.0f, model == 2});
    // Speeds across the cruise range at one altitude and weight, so that
    // the values a hit makes again (dynamic pressure, Mach number) are made
    // from many speeds.
    for (float mach : {0.70f, 0.7234f, 0.74f, 0.7561f, 0.77f, 0.7893f, 0.81f, 0.8217f, 0.83f, 0.8412f})
        v.push_back({1.5f, mach, 33000.0f, 165000.0f, 0.0f, 1, 0.0f, true});
    // Asked twice in a row, then with another fuel flow: the memo's next
    // entry in order is then the other one, which must not be taken for it.
    v.push_back({1.5f, 0.78f, 35000.0f, 160000.0f, 0.0f, 0, 1234.5f, false});
    v.push_back({1.5f, 0.78f, 35000.0f, 160000.0f, 0.0f, 0, 1234.5f, false});
    v.push_back({1.5f, 0.78f, 35000.0f, 160000.0f, 0.0f, 0, 987.25f, false});
    v.push_back({1.5f, 0.80f, 35000.0f, 3.0e6f, 0.0f, 1, 0.0f, false});
    return v;
}

TEST_F(ExampleEngineTest, MemoTrimsAreTheTrimsBlocksAndAll) {
    std::vector<Call> table = calls();
    // Each condition again from its trimmed power setting.
    {
        Harness probe;
        probe.s().boeing = h.s().boeing;
        const size_t n = table.size();
        for (size_t k = 0; k < n; ++k) {
            Call again = table[k];
            again.epr = trim(probe.s(), table[k]).epr;
            table.push_back(again);
        }
    }
    EvaluationMemo memo;
    int64_t left_as_it_was = 0;  // calls that did not set the required thrust
    for (int run = 0; run < 3; ++run) {
        Harness cold, warm;
        cold.s().boeing = h.s().boeing;
        warm.s().boeing = h.s().boeing;
        warm.s().trim_memo = &memo;
        memo.rewind();
        for (size_t i = 0; i < table.size(); ++i) {
            const Call& c = table[run == 1 ? table.size() - 1 - i : i];
            const float req_before = cold.s().ttrim1.thrust_req;
            const Out want = trim(cold.s(), c);
            const Out got = trim(warm.s(), c);
            if (bits(cold.s().ttrim1.thrust_req) == bits(req_before)) ++left_as_it_was;
            const std::string what = "run " + std::to_string(run) + ", call " + std::to_string(i);
            EXPECT_EQ(bits(got.epr), bits(want.epr)) << what;
            EXPECT_EQ(bits(got.gamma), bits(want.gamma)) << what;
            EXPECT_EQ(bits(got.alpha), bits(want.alpha)) << what;
            EXPECT_EQ(bits(got.fuel_flow), bits(want.fuel_flow)) << what;
            EXPECT_EQ(got.ierr, want.ierr) << what;
            const RunBlocks& a = warm.s();
            const RunBlocks& b = cold.s();
            EXPECT_EQ(std::memcmp(&a, &b, sizeof(RunBlocks)), 0) << what << ": the blocks differ";
        }
        EXPECT_EQ(warm.report.str(), cold.report.str()) << "run " << run;
    }
    EXPECT_GT(left_as_it_was, 0) << "no call left the required thrust as it was";
    EXPECT_GT(memo.trim_hits, 0);
    EXPECT_GT(memo.trim_misses, 0);
}

}  // namespace
}  // namespace quorvel
