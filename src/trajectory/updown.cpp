#include "trajectory/updown.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "air/atmosphere.h"
#include "cruise/cruise_table.h"
#include "cruise/cruzop.h"
#include "io/format.h"
#include "io/stop.h"
#include "numerics/constants.h"
#include "numerics/paging.h"
#include "numerics/search.h"
#include "state/profile_memo.h"
#include "trajectory/climb_objectives.h"
#include "wind/wind.h"

namespace quorvel {
namespace {

constexpr int32_t kRows = 110;             // rows a stored profile holds
constexpr float kStep = 500.0f;            // ft of energy between levels
constexpr float kGridOffset = 2999.0f;     // ft below the top where the ladder lands exactly
constexpr float kNearTop = 3000.0f;        // ft below the top from which the step is halved
constexpr float kModeChange = 10000.0f;    // ft of energy from which the previous speed bounds the search
constexpr float kEdotSmallest = 5.0f;      // ft/s: a slower energy change cannot be flown
constexpr float kStepSmallest = 10.0f;     // ft: no retry with a step below this
constexpr float kLastBelowTop = 100.0f;    // ft: levels continue while below e_top - 100
constexpr float kFinalBelowTop = 50.0f;    // ft: the final level
constexpr float kNearCruise = 5000.0f;     // ft below the cruise energy that raises the near-top flag
constexpr float kSpeedLow = 330.0f;        // ft/s, lower bound of the speed search
constexpr float kEprStart = 2.4f;          // power setting at the start of a climb

// Columns of a profile table up to the fuel used.
Line row_fields(float e, float alt, float mach, float vias, float vtas, float edot, float gamma_deg, int32_t ih,
                int32_t im, int32_t is, float dist, float fuel) {
    Line l;
    l.F(10, 0, e).F(10, 0, alt).F(9, 3, mach).F(6, 0, vias).F(6, 0, vtas).F(10, 2, edot).F(10, 2, gamma_deg);
    l.X(4).I(2, ih).A(":").I(2, im).A(":").I(2, is);
    l.F(10, 3, dist).F(10, 0, fuel);
    return l;
}

// The two column lines of the climb table; the descent table extends them.
Line columns1() {
    return Line()
        .X(4)
        .A("ENERGY  ALTITUDE    MACH   VIAS  VTAS")
        .X(6)
        .A("EDOT")
        .X(5)
        .A("GAMMA")
        .X(6)
        .A("TIME")
        .X(6)
        .A("DIST")
        .X(5)
        .A("FUEL USED PWR SETG   COST/E");
}

Line columns2() {
    return Line()
        .X(6)
        .A("FT")
        .X(9)
        .A("FT")
        .X(7)
        .A("NO")
        .X(4)
        .A("KNOT  KNOT")
        .X(5)
        .A("FT/SEC")
        .X(5)
        .A("DEG")
        .X(5)
        .A("HR:MN:SEC  N MILE")
        .X(8)
        .A("#")
        .X(8)
        .A("EPR")
        .X(5)
        .A("$/ E FT");
}

void climb_heading(State& st, float h0, float k0, float e_cruise, float w_cruise0) {
    OutChannel& rep = st.units.report;
    rep.blank();
    rep.line(Line()
                 .A("AIRCRAFT TAKE OFF WT = ")
                 .F(8, 0, st.cost.weight)
                 .X(2)
                 .A("#S, INITIAL WT =")
                 .F(10, 0, w_cruise0)
                 .A("#S, CRUISE ENERGY = ")
                 .F(7, 0, e_cruise)
                 .X(2)
                 .A("FT"));
    rep.blank();
    rep.line(Line().A("INITIAL ALT (FT), SPEED (KIAS)").F(10, 0, h0).F(10, 0, k0));
    rep.blank();
    rep.line(cost_line(st)
                 .A("LAMBDA =")
                 .F(10, 3, st.energy.lambda)
                 .A("$/NM"));
    rep.blank();
    rep.line("CLIMB OPTIMIZATION:");
    rep.line(columns1());
    rep.line(columns2());
}

void descent_heading(State& st, int32_t iprt, float h0, float k0, float e_cruise) {
    OutChannel& rep = st.units.report;
    rep.blank();
    rep.line(Line()
                 .A("AIRCRAFT LANDING WT = ")
                 .F(10, 0, st.cost.weight)
                 .X(2)
                 .A("#S, CRUISE ENERGY = ")
                 .F(10, 0, e_cruise)
                 .X(2)
                 .A("FT"));
    if (iprt == 0) return;
    rep.blank();
    rep.line(Line().A("FINAL ALT(FT), SPEED (KIAS) = ").F(10, 0, h0).F(10, 0, k0));
    rep.blank();
    rep.line("DESCEND OPTIMIZATION:");
    rep.line(columns1().A("  SUM COST/E"));
    rep.line(columns2().X(4).A("$/E FT"));
}

// The climb's cost per unit energy at energy e of a descent row. Rows the
// climb did not store, and energies outside the stored climb, add nothing.
float climb_cost_at(State& st, float e, int32_t row, bool same_start) {
    const auto& up = st.vupdwn;
    const auto& cost_up = st.updown.cost_up;
    if (same_start) return cost_up(row);
    const int32_t n = up.n_up;
    if (n < 1) return 0.0f;
    if (e < up.e_up(1) || e > up.e_up(n)) return 0.0f;
    if (n == 1) return cost_up(1);
    float frac = 0.0f;
    int32_t l = 0;
    int32_t ierr = 0;
    extra::serch1(st.units.report, up.e_up, e, n, frac, l, ierr);
    if (ierr != 0 || l < 1) return 0.0f;
    if (l >= n) return cost_up(n);
    // Two climb rows at the same energy leave no fraction: take the lower row.
    if (!std::isfinite(frac)) return cost_up(l);
    return cost_up(l) + (cost_up(l + 1) - cost_up(l)) * frac;
}

void fly(State& st, float e_top, int32_t iprt, float w_takeoff, float w_land, float e_cruise,
         float w_cruise0) {
    const bool climbing = st.climb.phase == 1;
    OutChannel& rep = st.units.report;

    // Start condition.
    st.cruz.flag_updown = 0;
    float h0 = 0.0f;
    float k0 = 0.0f;
    if (climbing) {
        h0 = st.io.h_init;
        k0 = st.io.kias_init;
        st.cost.weight = w_takeoff;
        st.cost.epr = kEprStart;
        st.vupdwn.n_up = 0;
        st.updown.cost_up = {};
        st.result.climb_rows.clear();
    } else {
        extra::page();
        h0 = st.io.h_final;
        k0 = st.io.kias_final;
        st.cost.weight = w_land;
        st.vupdwn.n_dn = 0;
        st.result.descent_rows.clear();
    }
    st.dragmn.alt = h0;
    air::at62(st, h0, st.io.atm);
    const float dtemp = st.cost.temp_dev;
    st.dragmn.rho = st.io.atm(1) * (1.0f + dtemp / st.io.atm(3));
    st.dragmn.pressure = st.io.atm(2);
    st.dragmn.temp = st.io.atm(3) + dtemp;
    st.dragmn.sound_speed = st.io.atm(4);
    const float v_start = std::sqrt(kRhoSeaLevel / st.dragmn.rho) * k0 * kFtPerKnot;
    const float e0 = v_start * v_start * 0.5f / kG + h0;
    st.energy.spec_energy = e0;

    if (climbing) {
        climb_heading(st, h0, k0, e_cruise, w_cruise0);
        // $/NM times knots per ft/s: $/hr per ft/s of ground speed.
        st.energy.lambda = st.energy.lambda * kKnotsPerFtPerSec;
    } else {
        descent_heading(st, iprt, h0, k0, e_cruise);
    }

    // A top or start energy or a start weight that is not a finite number
    // leaves no profile to fly: the run stops here.
    const char* bad = !std::isfinite(e_top)             ? "TOP ENERGY"
                      : !std::isfinite(e0)              ? "START ENERGY"
                      : !std::isfinite(st.cost.weight) ? "START WEIGHT"
                                                        : nullptr;
    if (bad != nullptr) {
        const Free why = Free()
                             .a(climbing ? "CLIMB" : "DESCENT")
                             .a("NOT COMPUTED: THE")
                             .a(bad)
                             .a("IS NOT A NUMBER; THE RUN STOPS");
        rep.line(why);
        throw stopped_without_result({why.str()});
    }

    // The ladder: level 1 at the start energy, level 2 a first step r above it
    // so that the following 500 ft steps land exactly on e_top - 2999.
    float s = kStep;
    st.opt.mode = 1;
    st.energy.v_low = kSpeedLow;
    const float d = (e_top - kGridOffset) - e0;
    const float r = d - kStep * std::trunc(d / kStep);
    const bool same_start = !climbing && e0 == st.io.e_init;
    float t = 0.0f;
    float dist = 0.0f;
    float fuel = 0.0f;
    if (st.windy.wind_flag != 0) st.windy.wind_speed = wind(st, h0, st.windy.heading);
    float vg_prev = st.windy.wind_speed + v_start;
    float h_prev = h0;
    bool near_top_halved = false;
    bool final_level = false;

    float e = e0;
    for (int32_t row = 1;; ++row) {
        if (row > kRows) {
            rep.line(Free().a(climbing ? "CLIMB" : "DESCENT").a("PROFILE CUT AT").i(kRows).a("ROWS, BELOW THE TOP ENERGY"));
            break;
        }

        // The level's optimum. Where energy cannot be changed in the profile's
        // direction (gained in climb, lost in descent) at 5 ft/s or more, or
        // the rate is not a number, retry half way back. Judged by the sign of
        // EDOT, this guards against a climb level that loses energy (or a
        // descent level that gains it) being flown with a negative time.
        st.energy.spec_energy = e;
        float c = fclmb2(st, st.cost.epr);
        bool ceiling = false;
        while (!((climbing ? st.energy.edot : -st.energy.edot) >= kEdotSmallest)) {
            if (s < kStepSmallest) {
                ceiling = true;
                break;
            }
            s = s / 2.0f;
            e = e - s;
            st.energy.spec_energy = e;
            c = fclmb2(st, st.cost.epr);
        }
        if (ceiling) break;
        const float cost_e = c * kFtPerNm / kSecPerHour;
        const float v = st.energy.vtas;

        // Mode for the next level, and the finer step near the top.
        if (st.io.vpi_flag != 0) {
            if (st.opt.mode == 1) {
                if (e >= kModeChange) st.opt.mode = 2;
            } else if (st.opt.mode == 2) {
                if (e_top - e <= kNearTop) {
                    st.opt.mode = 3;
                    s = s / 2.0f;
                }
            }
        } else if (!near_top_halved && e_top - e <= kNearTop) {
            near_top_halved = true;
            s = s / 2.0f;
        }

        // Time, weight and fuel over one nominal step (negative time in descent).
        const float dt = s / st.energy.edot;
        st.cost.weight = st.cost.weight - st.energy.fuel_flow * dt / kSecPerHour;
        t = t + std::fabs(dt);
        int32_t ih = 0;
        int32_t im = 0;
        int32_t is = 0;
        extra::iclock(t, ih, im, is);

        const float w = st.windy.wind_speed;
        float gamma_deg = 0.0f;
        if (row >= 2) {
            const float vg = w + v;
            // A path steeper than vertical (an energy rate above the speed) is
            // flown as vertical; no height change at no ground speed as level.
            float sin_gamma = 2.0f * (st.dragmn.alt - h_prev) / ((vg_prev + vg) * dt);
            if (sin_gamma > 1.0f) sin_gamma = 1.0f;
            if (sin_gamma < -1.0f) sin_gamma = -1.0f;
            if (std::isnan(sin_gamma)) sin_gamma = 0.0f;
            const float gamma = std::asin(sin_gamma);
            dist = dist + std::fabs(std::cos(gamma) * 0.5f * (vg_prev + vg) * dt / kFtPerNm);
            gamma_deg = gamma * kDegPerRad;
        }
        vg_prev = w + v;
        h_prev = st.dragmn.alt;
        fuel = fuel + std::fabs(dt) * st.energy.fuel_flow / kSecPerHour;

        const float vtas_kn = v / kFtPerKnot;
        const float mach = st.climb.mach;
        const float vias = kias_of_mach(mach, st.dragmn.pressure);
        if (e_cruise - (e + s) < kNearCruise) st.cruz.flag_updown = 1;

        // The row's line, unless the report keeps only its count of lines.
        const bool text = rep.text_wanted();
        auto line = [&] {
            return row_fields(e, st.dragmn.alt, mach, vias, vtas_kn, st.energy.edot, gamma_deg, ih, im, is, dist, fuel);
        };
        ProfileRowResult kept{e, st.dragmn.alt, mach, vias, vtas_kn, st.energy.edot, gamma_deg, t, dist, fuel};
        kept.cost_per_energy = cost_e;
        kept.ground_speed = (w + v) / kFtPerKnot;
        kept.fuel_flow = st.energy.fuel_flow;
        if (climbing) {
            kept.epr = st.cost.epr;
            st.result.climb_rows.push_back(kept);
            if (text) rep.line(line().F(10, 3, st.cost.epr).F(10, 3, cost_e)); else rep.count_line();
            st.updown.cost_up(row) = cost_e;
            auto& up = st.vupdwn;
            const int32_t n = ++up.n_up;
            up.e_up(n) = e;
            up.fuel_up(n) = fuel;
            up.dist_up(n) = dist;
            up.time_up(n) = t;
        } else {
            const float sum = cost_e + climb_cost_at(st, e, row, same_start);
            kept.idle = st.cruz.flag_fclmb2 == 1;
            if (!kept.idle) kept.epr = st.cost.epr;
            kept.sum_cost_per_energy = sum;
            st.result.descent_rows.push_back(kept);
            if (iprt != 0 && !text) {
                rep.count_line();
            } else if (iprt != 0) {
                if (st.cruz.flag_fclmb2 == 1)
                    rep.line(line().X(5).A("IDLE ").F(10, 3, cost_e).F(10, 3, sum));
                else
                    rep.line(line().F(10, 3, st.cost.epr).F(10, 3, cost_e).F(10, 3, sum));
            }
            auto& dn = st.vupdwn;
            const int32_t n = ++dn.n_dn;
            dn.e_dn(n) = e;
            dn.fuel_dn(n) = fuel;
            dn.dist_dn(n) = dist;
            dn.time_dn(n) = t;
            dn.sumcost_dn(n) = sum;
        }

        // Next energy.
        if (row == 1) {
            e = e0 + r;
            continue;
        }
        e = e + s;
        if (e < e_top - kLastBelowTop) continue;
        if (final_level) break;
        final_level = true;
        e = e_top - kFinalBelowTop;
    }
}

ProfileBlocks blocks_of(const State& st) {
    ProfileBlocks b{};
    b.cost = st.cost;
    b.climb = st.climb;
    b.energy = st.energy;
    b.windy = st.windy;
    b.epsiln = st.epsiln;
    b.iii = st.iii;
    b.opt = st.opt;
    b.cruz = st.cruz;
    b.dragmn = st.dragmn;
    b.ttrim1 = st.ttrim1;
    b.rite = st.rite;
    b.trim2 = st.trim2;
    b.atm = st.io.atm;
    return b;
}

void put_blocks(State& st, const ProfileBlocks& b) {
    st.cost = b.cost;
    st.climb = b.climb;
    st.energy = b.energy;
    st.windy = b.windy;
    st.epsiln = b.epsiln;
    st.iii = b.iii;
    st.opt = b.opt;
    st.cruz = b.cruz;
    st.dragmn = b.dragmn;
    st.ttrim1 = b.ttrim1;
    st.rite = b.rite;
    st.trim2 = b.trim2;
    st.io.atm = b.atm;
}

uint32_t bits(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

// Everything the profile reads, as exact bits. A climb reads neither the
// landing weight nor the stored profiles; a descent neither the take-off
// weight nor the start-of-cruise weight, which only a climb prints; a report
// that keeps only its count of lines is given no number at all.
void key_of(const State& st, float e_top, int32_t iprt, float w_takeoff, float w_land, float e_cruise,
            float w_cruise0, ProfileKey& k) {
    k = ProfileKey{};
    const bool climbing = st.climb.phase == 1;
    k.e_top = bits(e_top);
    k.iprt = static_cast<uint32_t>(climbing ? 1 : iprt);
    k.w_start = bits(climbing ? w_takeoff : w_land);
    k.e_cruise = bits(e_cruise);
    k.w_cruise0 = climbing && st.units.report.text_wanted() ? bits(w_cruise0) : 0;
    k.h_init = bits(st.io.h_init);
    k.kias_init = bits(st.io.kias_init);
    k.h_final = bits(st.io.h_final);
    k.kias_final = bits(st.io.kias_final);
    k.e_init = bits(st.io.e_init);
    k.vpi_flag = st.io.vpi_flag;
    k.before = blocks_of(st);
    // A wind run's profile asks the along-track wind at its start before it
    // reads it: the wind the state holds before it (at the last altitude
    // asked by whatever came before, which in a sweep differs from range to
    // range) is no input. Without it, a refined sweep of the wind example
    // flew nearly every final pass's climb again.
    if (st.windy.wind_flag != 0) k.before.windy.wind_speed = 0.0f;
    if (!climbing) {
        const int32_t n = st.vupdwn.n_up;
        k.n_up = n;
        for (int32_t i = 1; i <= n && i <= kRows; ++i) k.e_up(i) = st.vupdwn.e_up(i);
        k.cost_up = st.updown.cost_up;
    }
}

// The profile's rows in the stored tables: what fly left there.
void keep_tables(const State& st, ProfileEntry& e) {
    const auto& p = st.vupdwn;
    e.table.clear();
    if (st.climb.phase == 1) {
        e.n = p.n_up;
        for (int32_t i = 1; i <= e.n; ++i)
            e.table.insert(e.table.end(), {p.e_up(i), p.fuel_up(i), p.dist_up(i), p.time_up(i)});
        for (int32_t i = 1; i <= kRows; ++i) e.table.push_back(st.updown.cost_up(i));
    } else {
        e.n = p.n_dn;
        for (int32_t i = 1; i <= e.n; ++i)
            e.table.insert(e.table.end(), {p.e_dn(i), p.fuel_dn(i), p.dist_dn(i), p.time_dn(i), p.sumcost_dn(i)});
    }
}

void put_tables(State& st, const ProfileEntry& e) {
    auto& p = st.vupdwn;
    const float* t = e.table.data();
    if (st.climb.phase == 1) {
        p.n_up = e.n;
        for (int32_t i = 1; i <= e.n; ++i, t += 4) {
            p.e_up(i) = t[0];
            p.fuel_up(i) = t[1];
            p.dist_up(i) = t[2];
            p.time_up(i) = t[3];
        }
        for (int32_t i = 1; i <= kRows; ++i) st.updown.cost_up(i) = *t++;
        st.result.climb_rows = e.rows;
    } else {
        p.n_dn = e.n;
        for (int32_t i = 1; i <= e.n; ++i, t += 5) {
            p.e_dn(i) = t[0];
            p.fuel_dn(i) = t[1];
            p.dist_dn(i) = t[2];
            p.time_dn(i) = t[3];
            p.sumcost_dn(i) = t[4];
        }
        st.result.descent_rows = e.rows;
    }
}

// What a profile found in the memo leaves, as flying it would.
void apply(State& st, const ProfileEntry& e) {
    put_blocks(st, e.after);
    put_tables(st, e);
    st.units.report.count_lines(e.report_lines);
    st.units.log.count_lines(e.log_lines);
}

bool same_rows(const std::vector<ProfileRowResult>& a, const std::vector<ProfileRowResult>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const ProfileRowResult& x = a[i];
        const ProfileRowResult& y = b[i];
        const float fx[] = {x.energy, x.altitude, x.mach, x.kias, x.ktas, x.edot, x.path_angle, x.time,
                            x.distance, x.fuel, x.epr, x.cost_per_energy, x.sum_cost_per_energy, x.ground_speed,
                            x.fuel_flow};
        const float fy[] = {y.energy, y.altitude, y.mach, y.kias, y.ktas, y.edot, y.path_angle, y.time,
                            y.distance, y.fuel, y.epr, y.cost_per_energy, y.sum_cost_per_energy, y.ground_speed,
                            y.fuel_flow};
        if (x.idle != y.idle || std::memcmp(fx, fy, sizeof fx) != 0) return false;
    }
    return true;
}

// The verification of a profile found: flown again from the same state, it
// must leave every block, every row and every line count as the memo does.
void verify(State& st, const ProfileEntry& e, float e_top, int32_t iprt, float w_takeoff, float w_land,
            float e_cruise, float w_cruise0) {
    auto before = std::make_unique<RunBlocks>(static_cast<const RunBlocks&>(st));
    const std::vector<ProfileRowResult> climb_rows = st.result.climb_rows, descent_rows = st.result.descent_rows;
    const int64_t rep0 = st.units.report.lines_written(), log0 = st.units.log.lines_written();
    apply(st, e);
    auto given = std::make_unique<RunBlocks>(static_cast<const RunBlocks&>(st));
    const std::vector<ProfileRowResult> given_rows = st.climb.phase == 1 ? st.result.climb_rows : st.result.descent_rows;
    static_cast<RunBlocks&>(st) = *before;
    st.result.climb_rows = climb_rows;
    st.result.descent_rows = descent_rows;
    const int64_t rep1 = st.units.report.lines_written(), log1 = st.units.log.lines_written();
    fly(st, e_top, iprt, w_takeoff, w_land, e_cruise, w_cruise0);
    const std::vector<ProfileRowResult>& flown_rows = st.climb.phase == 1 ? st.result.climb_rows : st.result.descent_rows;
    const bool same = std::memcmp(given.get(), static_cast<const RunBlocks*>(&st), sizeof(RunBlocks)) == 0 &&
                      same_rows(given_rows, flown_rows) &&
                      st.units.report.lines_written() - rep1 == rep1 - rep0 &&
                      st.units.log.lines_written() - log1 == log1 - log0;
    if (!same) ++st.profiles->mismatches;
}

}  // namespace

void updown(State& st, float e_top, int32_t iprt, float w_takeoff, float w_land, float e_cruise,
            float w_cruise0) {
    ProfileMemo* const memo = st.profiles;
    if (memo == nullptr || st.units.report.text_wanted() || st.units.log.text_wanted() || st.model_calls.on) {
        fly(st, e_top, iprt, w_takeoff, w_land, e_cruise, w_cruise0);
        return;
    }
    if (!st.profiles_bound) {
        // Once a run: comparing the engine data and wind table on every
        // profile was a quarter of the look-ups' cost (a refined sweep of
        // 200 cases: 5.5 M of 20 M instructions).
        memo->bind(st.boeing, st.windtd);
        st.profiles_bound = true;
    }
    ProfileKey& key = memo->scratch_key();
    key_of(st, e_top, iprt, w_takeoff, w_land, e_cruise, w_cruise0, key);
    const uint64_t hash = profile_key_hash(key);
    if (const ProfileEntry* e = memo->find(key, hash)) {
        if (memo->verify)
            verify(st, *e, e_top, iprt, w_takeoff, w_land, e_cruise, w_cruise0);
        else
            apply(st, *e);
        return;
    }
    const int64_t rep0 = st.units.report.lines_written(), log0 = st.units.log.lines_written();
    fly(st, e_top, iprt, w_takeoff, w_land, e_cruise, w_cruise0);
    ProfileEntry& e = memo->slot(hash);
    e.key = key;
    e.after = blocks_of(st);
    keep_tables(st, e);
    e.rows = st.climb.phase == 1 ? st.result.climb_rows : st.result.descent_rows;
    e.report_lines = st.units.report.lines_written() - rep0;
    e.log_lines = st.units.log.lines_written() - log0;
    memo->made(e);
}

}  // namespace quorvel
