#include "trajectory/voptrj.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "cruise/cruise_point.h"
#include "cruise/cruzop.h"
#include "io/format.h"
#include "io/stop.h"
#include "numerics/atmosphere.h"
#include "numerics/constants.h"
#include "numerics/paging.h"
#include "numerics/search.h"
#include "trajectory/updown.h"
#include "trajectory/write1.h"

namespace quorvel {

namespace {

// Landing-fuel quadratic of the estimate, lb by pc.
constexpr float kLandFuel2 = -0.111423f;
constexpr float kLandFuel1 = -1.28974f;
constexpr float kLandFuel0 = 689.89f;

// Cruise distance of the estimate, NM, as a polynomial in pc (ascending powers).
constexpr Arr1<float, 5> kDcoef = {{115.8777f, -15.07233f, 0.8081622f, -0.01865838f, 0.0001527675f}};

// A row and fraction in a profile table.
struct Bracket {
    int32_t l = 1;
    float f = 0.0f;
};

// Bracket of energy e among the profile energies t(1..n). Outside the table
// the search prints its message; the bracket is then held at the nearer end
// row (the top when e lies above it, else the first row).
Bracket bracket(State& st, const R1_110& t, int32_t n, float e) {
    Bracket b;
    float frac = 0.0f;
    int32_t ierr = 0;
    extra::serch1(st.units.report, t, e, n, frac, b.l, ierr);
    if (ierr == 0) {
        b.f = frac;
        return b;
    }
    b.l = (n >= 1 && e > t(n)) ? n : 1;
    b.f = 0.0f;
    return b;
}

// Profile value x at a bracket; with fraction 0 it is the row's own value, so
// a bracket at the top row never reads past it.
float at(const R1_110& x, const Bracket& b) {
    if (b.f == 0.0f) return x(b.l);
    return x(b.l) + (x(b.l + 1) - x(b.l)) * b.f;
}

float sign_of(float s) { return s > 0.0f ? 1.0f : (s < 0.0f ? -1.0f : 0.0f); }

// Energy at which the descent's SUM COST/E changes sign, on the first pair of
// rows that shows it among the rows both profiles have. The energy is
// interpolated on the descent's own rows, where the sums were formed. A row
// whose sum is exactly 0 is the balance point itself.
bool balance_point(const State& st, float& e) {
    const auto& p = st.vupdwn;
    const int32_t last = std::min(p.n_up, p.n_dn) - 1;
    for (int32_t i = 1; i <= last; ++i) {
        const float si = p.sumcost_dn(i);
        const float sj = p.sumcost_dn(i + 1);
        if (!std::isfinite(si) || !std::isfinite(sj)) continue;
        if (std::fabs(sign_of(si) - sign_of(sj)) > 0.5f) {
            const float f = -si / (sj - si);
            e = p.e_dn(i) + (p.e_dn(i + 1) - p.e_dn(i)) * f;
            return true;
        }
    }
    return false;
}

[[noreturn]] void stop_run(State& st, std::string_view why) {
    st.units.report.blank();
    const Line line = Line().A(" TRAJECTORY ASSEMBLY STOPPED: ").A(why);
    st.units.report.line(line);
    throw stopped_without_result({line.str()});
}

void need_profiles(State& st, bool descent) {
    if (st.vupdwn.n_up < 1) stop_run(st, "THE CLIMB PROFILE HAS NO ROWS");
    if (descent && st.vupdwn.n_dn < 1) stop_run(st, "THE DESCENT PROFILE HAS NO ROWS");
}

// A cruise of some length needs a positive ground speed to be flown at all.
void need_ground_speed(State& st, float dist, float gs) {
    if (dist != 0.0f && !(gs > 0.0f)) stop_run(st, "CRUISE GROUND SPEED IS NOT POSITIVE");
}

// Fuel (lb) of a cruise of dist NM at ff lb/hr and gs knots; a cruise of no
// length burns none, whatever the ground speed.
float cruise_fuel(float dist, float ff, float gs) { return dist == 0.0f ? 0.0f : dist * ff / gs; }

// Mach number and indicated airspeed (kt) at altitude h (ft) for a true
// airspeed of v knots, on the day of cost.temp_dev.
void mach_and_ias(const State& st, float h, float v, float& mach, float& kias) {
    Arr1<float, 4> atm;
    extra::at62(h, atm);
    mach = v * kFtPerKnot / (std::sqrt(atm(3) + st.cost.temp_dev) * kSoundFactor);
    kias = kias_of_mach(mach, atm(2));
}

// The summary's table of the initial and final cruise conditions.
void print_cruise_points(State& st, const CruisePointResult& a, const CruisePointResult& b) {
    auto& rep = st.units.report;
    extra::page();
    // A report that keeps only its count of lines is given the count of
    // these eight lines, not their text.
    if (!rep.text_wanted()) {
        rep.count_lines(8);
        return;
    }
    rep.blank();
    rep.line(Line().X(15).A("INITIAL").X(6).A("FINAL").X(20).A("INITIAL").X(9).A("FINAL"));
    rep.line(Line().X(15).A("CRUISE").X(6).A("CRUISE").X(22).A("CRUISE").X(8).A("CRUISE"));
    rep.blank();
    rep.line(Line().A("WEIGHT(LB)").F(11, 0, a.weight).F(12, 0, b.weight).X(6).A("TAS").F(18, 0, a.ktas).F(14, 0, b.ktas));
    rep.line(Line()
                 .A(" COST($/NM)")
                 .F(11, 3, a.cost_per_nm)
                 .F(12, 3, b.cost_per_nm)
                 .X(6)
                 .A("IAS")
                 .F(18, 2, a.kias)
                 .F(14, 2, b.kias));
    rep.line(Line()
                 .A(" ENERGY(FT)")
                 .F(11, 0, a.energy)
                 .F(12, 0, b.energy)
                 .X(6)
                 .A("GR SP KN")
                 .F(13, 2, a.ground_speed)
                 .F(14, 2, b.ground_speed));
    rep.line(Line().A(" ALTITUDE").F(13, 0, a.altitude).F(12, 0, b.altitude).X(6).A("MACH NO").F(14, 5, a.mach).F(14, 5, b.mach));
}

// The segment lines, landing weight and efficiencies of a summary; fills
// the result's segments.
void print_segments(State& st, TrajectoryResult& r, float fuel_climb, float time_climb, float dist_climb,
                    float fuel_descent, float time_descent, float dist_descent, float fuel_cruise,
                    float time_cruise, float dist_cruise, float fuel_tot, float time_tot, float dist_tot,
                    float w_land, float eta_cruise, float eta) {
    auto& rep = st.units.report;
    rep.blank();
    rep.line(Line().X(10).A("FUEL USED(#)    DISTANCE(N M),HR:MIN:SEC,  COST($), $/NM"));
    r.climb = write1(st, fuel_climb, time_climb, dist_climb, "CLIMB   ");
    r.descent = write1(st, fuel_descent, time_descent, dist_descent, "DESCEND ");
    r.cruise = write1(st, fuel_cruise, time_cruise, dist_cruise, "CRUISE  ");
    r.total = write1(st, fuel_tot, time_tot, dist_tot, "TOTAL   ");
    if (!rep.text_wanted()) {
        rep.count_lines(4);
        return;
    }
    rep.blank();
    rep.line(Line().A("LANDING WEIGHT = ").F(10, 0, w_land));
    rep.blank();
    rep.line(Line().A("CRUISE & OVERALL EFFICIENCY").F(10, 3, eta_cruise).F(10, 3, eta).A("#/NM"));
}

}  // namespace

void watest(State& st, float& e_cr, float& w_land, float pc, int32_t ivpi) {
    need_profiles(st, false);
    const auto& p = st.vupdwn;
    st.crurng.e_cruise = std::min(e_cr, p.e_up(p.n_up));

    const Bracket b = bracket(st, p.e_up, p.n_up, st.crurng.e_cruise);
    const float fuel_climb = at(p.fuel_up, b);
    const float fuel_descent = (kLandFuel2 * pc + kLandFuel1) * pc + kLandFuel0;

    if (ivpi != 0) {
        w_land = st.vtrcru.wt_takeoff - fuel_climb - fuel_descent;
        return;
    }

    const float dist = extra::polye1(pc, 5, kDcoef);
    float e_top = 0.0f, gs = 0.0f, vtas = 0.0f;
    wlefhv(st, 2, e_cr, e_top, pc, gs, vtas);
    need_ground_speed(st, dist, gs);
    const float fuel_cruise = dist == 0.0f ? 0.0f : st.crurng.ff_cruise * dist / gs;
    w_land = st.vtrcru.wt_takeoff - fuel_cruise - fuel_descent - fuel_climb;
}

void voptrj(State& st, float& w_land, float& dist_tot, float pc, int32_t more, float trip_range, int32_t ivpi,
            float& e_top, int32_t ipass) {
    need_profiles(st, true);
    const auto& p = st.vupdwn;
    auto& v = st.voptrj;
    const bool first = ipass == 1;

    // Join energy: the balance point of SUM COST/E for a flight too short to
    // cruise, else the cruise energy; the tops of both profiles in the final
    // pass or when the sums never change sign. Climb and descent are each
    // searched in their own energies.
    Bracket up{p.n_up, 0.0f};
    Bracket dn{p.n_dn, 0.0f};
    bool tops = more == 0;
    if (more != 0 && ivpi != 0) {
        float e = 0.0f;
        if (balance_point(st, e)) {
            st.crurng.e_cruise = e;
        } else {
            tops = true;
        }
    }
    if (!tops) {
        if (first) up = bracket(st, p.e_up, p.n_up, st.crurng.e_cruise);
        dn = bracket(st, p.e_dn, p.n_dn, st.crurng.e_cruise);
    }

    if (first) {
        v.climb_join = {up.l, up.f};
        v.fuel_climb = at(p.fuel_up, up);
        v.time_climb = at(p.time_up, up);
        v.dist_climb = at(p.dist_up, up);
    }
    const float fuel_descent = at(p.fuel_dn, dn);
    const float time_descent = at(p.time_dn, dn);
    const float dist_descent = at(p.dist_dn, dn);

    // Cruise distance.
    if (more == 0) {
        v.dist_cruise = trip_range - v.dist_climb - dist_descent;
    } else if (first && ivpi != 0) {
        v.dist_cruise = 0.0f;
        v.fuel_cruise = 0.0f;
        v.time_cruise = 0.0f;
        v.eta_cruise = 0.0f;
    } else if (first) {
        // The length at which the cost of staying at this energy balances
        // the marginal cost of climb and descent, read in the descent table.
        const float e = st.crurng.e_cruise;
        const int32_t iw = st.crurng.iwt;
        const float w = st.crurng.wt_frac;
        const float a1 = st.vtrcru.abcru(1, iw) * e + st.vtrcru.abcru(2, iw);
        const float a2 = st.vtrcru.abcru(1, iw + 1) * e + st.vtrcru.abcru(2, iw + 1);
        const float dlam_de = a1 + (a2 - a1) * w;
        const float s = at(p.sumcost_dn, dn);
        if (dlam_de == 0.0f) stop_run(st, "THE CRUISE COST SLOPE D(LAMBDA)/DE IS ZERO");
        v.dist_cruise = std::fabs(s / dlam_de);
        if (!std::isfinite(v.dist_cruise)) stop_run(st, "THE CRUISE DISTANCE IS NOT A NUMBER");
    }

    // Start of cruise.
    if (first) {
        v.w0 = st.vtrcru.wt_takeoff - v.fuel_climb;
        st.vtrcru.wt_cruise0 = v.w0;
        wlefhv(st, 3, v.e1, e_top, pc, v.gs1, v.v1);
        v.h1 = st.crurng.h_cruise;
        v.lambda1 = st.energy.lambda;
        v.ff1 = st.crurng.ff_cruise;
        mach_and_ias(st, v.h1, v.v1, v.mach1, v.kias1);
    }

    // Cruise fuel by the mid-cruise weight, unless it is kept: none in a
    // flight too short to cruise, and pass 1's in pass 2 of such a flight.
    const bool keep_fuel = more != 0 && (!first || ivpi == 1);
    if (!keep_fuel) {
        need_ground_speed(st, v.dist_cruise, v.gs1);
        v.fuel_cruise = cruise_fuel(v.dist_cruise, st.crurng.ff_cruise, v.gs1);
        st.vtrcru.wt_cruise0 = st.vtrcru.wt_takeoff - v.fuel_climb - v.fuel_cruise / 2.0f;
        float e_mid = 0.0f, v_mid = 0.0f;
        wlefhv(st, 3, e_mid, e_top, pc, v.gs2, v_mid);
        need_ground_speed(st, v.dist_cruise, v.gs2);
        v.fuel_cruise = cruise_fuel(v.dist_cruise, st.crurng.ff_cruise, v.gs2);
    }

    // End of cruise; the cost parameter is converted for the descent.
    const float w1 = v.w0 - v.fuel_cruise;
    w_land = w1 - fuel_descent;
    st.vtrcru.wt_cruise0 = w1;
    float e3 = 0.0f, gs3 = 0.0f, v3 = 0.0f;
    wlefhv(st, 3, e3, e_top, pc, gs3, v3);
    const float h3 = st.crurng.h_cruise;
    const float ff3 = st.crurng.ff_cruise;
    const float lambda3 = st.energy.lambda;
    st.energy.lambda = lambda3 / kFtPerKnot;
    float mach3 = 0.0f, kias3 = 0.0f;
    mach_and_ias(st, h3, v3, mach3, kias3);

    const CruisePointResult start{v.w0, v.h1, v.e1, v.mach1, v.v1, v.kias1, v.gs1, v.lambda1, v.ff1};
    const CruisePointResult end{w1, h3, e3, mach3, v3, kias3, gs3, lambda3, ff3};
    print_cruise_points(st, start, end);

    // Cruise time and fuel per distance are formed only for a cruise of some
    // length; otherwise they keep the values of the last flight that had one
    // (a flight too short to cruise has set both to 0 above).
    if (v.dist_cruise != 0.0f) {
        v.eta_cruise = v.fuel_cruise / v.dist_cruise;
        v.time_cruise = v.dist_cruise * kSecPerHour / v.gs2;
    }

    const float fuel_tot = v.fuel_climb + fuel_descent + v.fuel_cruise;
    dist_tot = v.dist_climb + dist_descent + v.dist_cruise;
    const float time_tot = v.time_climb + time_descent + v.time_cruise;
    const float eta = dist_tot != 0.0f ? fuel_tot / dist_tot : 0.0f;

    TrajectoryResult& r = st.result.trajectory;
    print_segments(st, r, v.fuel_climb, v.time_climb, v.dist_climb, fuel_descent, time_descent, dist_descent,
                   v.fuel_cruise, v.time_cruise, v.dist_cruise, fuel_tot, time_tot, dist_tot, w_land, v.eta_cruise,
                   eta);

    // The summary just printed, with the profiles and joins it was assembled from.
    st.result.has_trajectory = true;
    r.cruise_start = start;
    r.cruise_end = end;
    r.landing_weight = w_land;
    r.cruise_efficiency = v.eta_cruise;
    r.overall_efficiency = eta;
    r.pc = pc;
    r.taken = false;
    r.iterations = 0;
    r.pass = ipass;
    r.takeoff_weight = st.vtrcru.wt_takeoff;
    r.climb_join = v.climb_join;
    r.descent_join = {dn.l, dn.f};
    r.climb_rows = st.result.climb_rows;
    r.descent_rows = st.result.descent_rows;
}

namespace {

// Row and fraction of energy e in the profile energies t(1..n), held to the
// table without a message (the caller keeps e inside it).
Bracket bracket_within(const R1_110& t, int32_t n, float e) {
    Bracket b;
    if (n < 2 || !(e > t(1))) return b;
    if (e >= t(n)) {
        b.l = n;
        return b;
    }
    int32_t l = 1;
    while (l + 1 < n && t(l + 1) <= e) ++l;
    b.l = l;
    b.f = (e - t(l)) / (t(l + 1) - t(l));
    return b;
}

// Climb distance to energy e plus descent distance from it, NM.
float distance_without_cruise(const State& st, float e) {
    const auto& p = st.vupdwn;
    return at(p.dist_up, bracket_within(p.e_up, p.n_up, e)) + at(p.dist_dn, bracket_within(p.e_dn, p.n_dn, e));
}

}  // namespace

bool energy_without_cruise(const State& st, float trip_range, float& e, float& shortest) {
    const auto& p = st.vupdwn;
    shortest = 0.0f;
    if (p.n_up < 2 || p.n_dn < 2) return false;
    float lo = std::max(p.e_up(1), p.e_dn(1));
    float hi = std::min(p.e_up(p.n_up), p.e_dn(p.n_dn));
    if (!(lo < hi)) return false;
    shortest = distance_without_cruise(st, lo);
    if (shortest > trip_range) return false;
    if (distance_without_cruise(st, hi) <= trip_range) {
        e = hi;
        return true;
    }
    // The distance grows with the energy: halve the interval down to
    // adjacent floats.
    for (;;) {
        const float mid = 0.5f * (lo + hi);
        if (mid == lo || mid == hi) break;
        (distance_without_cruise(st, mid) <= trip_range ? lo : hi) = mid;
    }
    e = std::fabs(distance_without_cruise(st, hi) - trip_range) < std::fabs(distance_without_cruise(st, lo) - trip_range)
            ? hi
            : lo;
    return true;
}

void fly_without_cruise(State& st, float pc, float trip_range, float e_top, float& w_land, float& dist_tot,
                        float shortest_with_cruise) {
    const auto& p = st.vupdwn;
    auto& rep = st.units.report;
    float e = 0.0f, shortest = 0.0f;
    // The descent is flown again at the landing weight the join gives, the
    // second time with its table printed; the join is then found on it.
    for (int32_t round = 0; round < 3; ++round) {
        if (!energy_without_cruise(st, trip_range, e, shortest)) {
            rep.blank();
            const std::string why = "the trip is shorter than the shortest flight without a cruise (" +
                                    shortest_text(shortest) + " NM)";
            rep.line(Line().A(" NO CRUISE: THE TRIP IS SHORTER THAN THE CLIMB AND DESCENT ALONE (")
                         .F(10, 2, shortest)
                         .A(" NM)"));
            throw OrderlyStop{exit_orderly, Ending::first_flight_longer, why};
        }
        if (round == 2) break;
        const Bracket up = bracket_within(p.e_up, p.n_up, e);
        const Bracket dn = bracket_within(p.e_dn, p.n_dn, e);
        const float w0 = st.vtrcru.wt_takeoff - at(p.fuel_up, up);
        w_land = w0 - at(p.fuel_dn, dn);
        // The cost parameter for the descent, as the assembly leaves it.
        st.vtrcru.wt_cruise0 = w0;
        float e_cr = 0.0f, top = e_top, gs = 0.0f, v = 0.0f;
        wlefhv(st, 3, e_cr, top, pc, gs, v);
        st.energy.lambda = st.energy.lambda / kFtPerKnot;
        st.climb.phase = 2;
        updown(st, e_top, round, st.vtrcru.wt_takeoff, w_land, e, w0);
    }

    const Bracket up = bracket_within(p.e_up, p.n_up, e);
    const Bracket dn = bracket_within(p.e_dn, p.n_dn, e);
    const float fuel_climb = at(p.fuel_up, up), time_climb = at(p.time_up, up), dist_climb = at(p.dist_up, up);
    const float fuel_descent = at(p.fuel_dn, dn), time_descent = at(p.time_dn, dn), dist_descent = at(p.dist_dn, dn);
    const float w0 = st.vtrcru.wt_takeoff - fuel_climb;
    w_land = w0 - fuel_descent;

    // The top of climb, where the descent begins: the climb's row values
    // at the join (the descent's at its own join for the end).
    const auto point = [&](const std::vector<ProfileRowResult>& rows, const Bracket& b, float w) {
        CruisePointResult c;
        c.weight = w;
        c.energy = e;
        if (rows.empty()) return c;
        const size_t l = std::min(rows.size(), static_cast<size_t>(b.l));
        const ProfileRowResult& a = rows[l - 1];
        const ProfileRowResult& z = l < rows.size() ? rows[l] : a;
        const auto mix = [&](float ProfileRowResult::*f) { return b.f == 0.0f ? a.*f : a.*f + (z.*f - a.*f) * b.f; };
        c.altitude = mix(&ProfileRowResult::altitude);
        c.mach = mix(&ProfileRowResult::mach);
        c.kias = mix(&ProfileRowResult::kias);
        c.ktas = mix(&ProfileRowResult::ktas);
        c.ground_speed = mix(&ProfileRowResult::ground_speed);
        c.fuel_flow = mix(&ProfileRowResult::fuel_flow);
        return c;
    };
    const CruisePointResult start = point(st.result.climb_rows, up, w0);
    const CruisePointResult end = point(st.result.descent_rows, dn, w0);

    print_cruise_points(st, start, end);
    const float fuel_tot = fuel_climb + fuel_descent;
    dist_tot = dist_climb + dist_descent;
    const float time_tot = time_climb + time_descent;
    const float eta = dist_tot != 0.0f ? fuel_tot / dist_tot : 0.0f;
    TrajectoryResult& r = st.result.trajectory;
    print_segments(st, r, fuel_climb, time_climb, dist_climb, fuel_descent, time_descent, dist_descent, 0.0f, 0.0f,
                   0.0f, fuel_tot, time_tot, dist_tot, w_land, 0.0f, eta);
    rep.blank();
    rep.line(Line()
                 .A(" NO CRUISE: THE SHORTEST FLIGHT WITH A CRUISE FLIES")
                 .F(10, 2, shortest_with_cruise)
                 .A(" NM; CLIMB TO ENERGY")
                 .F(10, 0, e)
                 .A(" FT AND DESCENT FROM IT AT COST PERCENTAGE")
                 .F(10, 2, pc));

    st.result.has_trajectory = true;
    st.result.has_no_cruise = true;
    st.result.no_cruise = {e, shortest_with_cruise};
    r.cruise_start = start;
    r.cruise_end = end;
    r.landing_weight = w_land;
    r.cruise_efficiency = 0.0f;
    r.overall_efficiency = eta;
    r.pc = pc;
    r.taken = true;
    r.pass = 2;
    r.takeoff_weight = st.vtrcru.wt_takeoff;
    r.climb_join = {up.l, up.f};
    r.descent_join = {dn.l, dn.f};
    r.climb_rows = st.result.climb_rows;
    r.descent_rows = st.result.descent_rows;
    throw OrderlyStop{exit_orderly, Ending::no_cruise};
}

}  // namespace quorvel
