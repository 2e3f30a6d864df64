// A profile handed back by the memo of climbs and descents is the one the
// profile would fly from the state it is asked in: each input the profile
// reads (an argument, a block member, a leftover of the evaluation before, a
// climb row a descent adds its cost to), changed alone after the memo holds
// the profile of the unchanged state, gives what flying it without a memo
// gives, and not the profile kept.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "state/profile_memo.h"
#include "tests/support/test_state.h"
#include "trajectory/updown.h"

namespace quorvel {
namespace {

constexpr float kTakeoff = 120000.0f;
constexpr float kLanding = 100000.0f;
constexpr float kTop = 36000.0f;

struct Args {
    float e_top = kTop;
    int32_t iprt = 1;
    float w_takeoff = kTakeoff, w_land = kLanding, e_cruise = kTop, w_cruise0 = 110000.0f;
};

// A state about to fly a climb (phase 1) or, after one, a descent (phase 2),
// its report and log keeping only their count of lines as a sweep case's do.
void prepare(State& s, int32_t phase) {
    testing::synthetic_engine(s);
    s.units.report.count_only();
    s.units.log.count_only();
    s.cost.fuel_cost = 0.1f;
    s.cost.time_cost = 1000.0f;
    s.epsiln.tol_fine = 0.162f * 4.0f;
    s.epsiln.tol_coarse = 2.0f * s.epsiln.tol_fine;
    s.epsiln.kias250 = 1;
    s.io.h_init = 1500.0f;
    s.io.kias_init = 200.0f;
    s.io.h_final = 1500.0f;
    s.io.kias_final = 200.0f;
    s.climb.phase = 1;
    s.energy.lambda = 4.0f;
    const Args a;
    updown(s, a.e_top, 1, a.w_takeoff, a.w_land, a.e_cruise, a.w_cruise0);
    s.climb.phase = phase;
    s.energy.lambda = phase == 1 ? 4.0f : 4.0f * 0.59210527f;
}

struct Flown {
    std::unique_ptr<RunBlocks> blocks;
    std::vector<ProfileRowResult> rows;
    int64_t report = 0, log = 0;
};

Flown fly(testing::Harness& h, const Args& a, ProfileMemo* memo) {
    State& s = h.s();
    s.profiles = memo;
    const int64_t r0 = s.units.report.lines_written(), l0 = s.units.log.lines_written();
    updown(s, a.e_top, a.iprt, a.w_takeoff, a.w_land, a.e_cruise, a.w_cruise0);
    Flown f;
    f.blocks = std::make_unique<RunBlocks>(static_cast<const RunBlocks&>(s));
    f.rows = s.climb.phase == 1 ? s.result.climb_rows : s.result.descent_rows;
    f.report = s.units.report.lines_written() - r0;
    f.log = s.units.log.lines_written() - l0;
    return f;
}

bool same(const Flown& a, const Flown& b) {
    if (std::memcmp(a.blocks.get(), b.blocks.get(), sizeof(RunBlocks)) != 0) return false;
    if (a.rows.size() != b.rows.size() || a.report != b.report || a.log != b.log) return false;
    for (size_t i = 0; i < a.rows.size(); ++i)
        if (std::memcmp(&a.rows[i], &b.rows[i], sizeof(ProfileRowResult)) != 0) return false;
    return true;
}

struct Change {
    const char* what;
    int32_t phase;
    std::function<void(State&, Args&)> apply;
};

// Each changes what the profile flies (checked below), so a key without it
// would hand back the wrong profile.
const std::vector<Change> kChanges = {
    {"climb: cost parameter", 1, [](State& s, Args&) { s.energy.lambda *= 1.25f; }},
    {"climb: take-off weight", 1, [](State&, Args& a) { a.w_takeoff -= 8000.0f; }},
    {"climb: top energy", 1, [](State&, Args& a) { a.e_top -= 4000.0f; }},
    {"climb: start altitude", 1, [](State& s, Args&) { s.io.h_init = 2500.0f; }},
    {"climb: start speed", 1, [](State& s, Args&) { s.io.kias_init = 230.0f; }},
    {"climb: time cost", 1, [](State& s, Args&) { s.cost.time_cost = 3000.0f; }},
    {"climb: fuel cost", 1, [](State& s, Args&) { s.cost.fuel_cost = 0.3f; }},
    {"climb: temperature deviation", 1, [](State& s, Args&) { s.cost.temp_dev = 15.0f; }},
    {"climb: no 250-knot limit", 1, [](State& s, Args&) { s.epsiln.kias250 = 0; }},
    {"climb: coarser tolerances", 1, [](State& s, Args&) { s.epsiln.tol_coarse *= 40.0f; s.epsiln.tol_fine *= 40.0f; }},
    {"climb: speed and power setting", 1, [](State& s, Args&) { s.io.vpi_flag = 1; }},
    {"climb: the last evaluation's Mach number", 1, [](State& s, Args&) { s.climb.mach = 0.85f; }},
    {"climb: the along-track wind of a run without wind", 1, [](State& s, Args&) { s.windy.wind_speed = 30.0f; }},
    {"climb: other engine data", 1, [](State& s, Args&) { for (auto& t : s.boeing.thrust_corr.v) t *= 0.9f; }},
    {"descent: cost parameter", 2, [](State& s, Args&) { s.energy.lambda *= 1.25f; }},
    {"descent: landing weight", 2, [](State&, Args& a) { a.w_land -= 8000.0f; }},
    {"descent: final altitude", 2, [](State& s, Args&) { s.io.h_final = 3000.0f; }},
    {"descent: not printed", 2, [](State&, Args& a) { a.iprt = 0; }},
    {"descent: the climb's cost by row", 2, [](State& s, Args&) { for (auto& c : s.updown.cost_up.v) c *= 2.0f; }},
    {"descent: the climb's energies", 2, [](State& s, Args&) { s.vupdwn.e_up(3) += 250.0f; }},
    {"descent: cruise energy", 2, [](State&, Args& a) { a.e_cruise = 20000.0f; }},
    {"descent: other idle tables", 2, [](State& s, Args&) { for (auto& t : s.boeing.idle_ff.v) t *= 1.5f; }},
};

TEST(ProfileMemoKey, EveryInputChangedAloneIsFlownAgain) {
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.what);
        ProfileMemo memo;
        testing::Harness kept_h, plain_h, changed_h, memo_h;
        for (testing::Harness* h : {&kept_h, &plain_h, &changed_h, &memo_h}) prepare(h->s(), c.phase);
        const Args base;
        Args changed;
        c.apply(changed_h.s(), changed);
        c.apply(memo_h.s(), changed);
        const Flown kept = fly(kept_h, base, &memo);  // the memo now holds it
        ASSERT_EQ(memo.size(), 1u);
        const Flown plain = fly(plain_h, base, nullptr);
        ASSERT_TRUE(same(kept, plain)) << "the profile kept is not the one flown";
        const Flown truth = fly(changed_h, changed, nullptr);
        ASSERT_FALSE(same(truth, plain)) << "the change does not change the profile: it proves nothing";
        const Flown given = fly(memo_h, changed, &memo);
        EXPECT_TRUE(same(given, truth)) << "the memo handed back the profile of another state";
        EXPECT_EQ(memo.hits, 0);
    }
}

// A wind run's profile asks the wind at its start before it reads it: the
// along-track wind the state holds before it (another range's leftover in a
// sweep) changes nothing, and the profile kept is given.
TEST(ProfileMemoKey, AWindRunsLeftoverWindIsNoInput) {
    for (int32_t phase : {1, 2}) {
        SCOPED_TRACE(phase == 1 ? "climb" : "descent");
        ProfileMemo memo;
        testing::Harness first, second, plain;
        for (testing::Harness* h : {&first, &second, &plain}) {
            State& s = h->s();
            for (int32_t k = 1; k <= 24; ++k) {
                s.windtd.alt(k) = 2000.0f * static_cast<float>(k - 1);
                s.windtd.vw(k) = 20.0f + 3.0f * static_cast<float>(k);
                s.windtd.psiw(k) = 250.0f;
            }
            s.windy.wind_flag = 1;
            s.windy.heading = 90.0f;
            prepare(s, phase);
        }
        second.s().windy.wind_speed += 17.0f;
        plain.s().windy.wind_speed += 17.0f;
        const Args a;
        fly(first, a, &memo);
        const Flown given = fly(second, a, &memo);
        const Flown truth = fly(plain, a, nullptr);
        EXPECT_EQ(memo.hits, 1);
        EXPECT_TRUE(same(given, truth));
    }
}

// The same state asks for the same profile: the memo gives it, whole, and
// leaves the state where flying it leaves it, the climb's and the descent's.
TEST(ProfileMemoKey, TheSameStateIsGivenTheProfileKept) {
    for (int32_t phase : {1, 2}) {
        SCOPED_TRACE(phase == 1 ? "climb" : "descent");
        ProfileMemo memo;
        testing::Harness first, second, plain;
        for (testing::Harness* h : {&first, &second, &plain}) prepare(h->s(), phase);
        const Args a;
        fly(first, a, &memo);
        const Flown given = fly(second, a, &memo);
        const Flown truth = fly(plain, a, nullptr);
        EXPECT_EQ(memo.hits, 1);
        EXPECT_TRUE(same(given, truth));
        EXPECT_GT(given.rows.size(), 5u);
    }
}

}  // namespace
}  // namespace quorvel
