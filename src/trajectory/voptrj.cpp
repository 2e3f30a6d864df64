#include "trajectory/voptrj.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "cruise/cruise_point.h"
#include "cruise/cruzop.h"
#include "io/format.h"
#include "io/stop.h"
#include "numerics/atmosphere.h"
#include "numerics/constants.h"
#include "numerics/paging.h"
#include "numerics/search.h"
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
    const float lambda3 = st.energy.lambda;
    st.energy.lambda = lambda3 / kFtPerKnot;
    float mach3 = 0.0f, kias3 = 0.0f;
    mach_and_ias(st, h3, v3, mach3, kias3);

    auto& rep = st.units.report;
    extra::page();
    // A report that keeps only its count of lines is given the count of the
    // eight lines of the cruise's ends, not their text.
    const bool text = rep.text_wanted();
    if (text) {
        rep.blank();
        rep.line(Line().X(15).A("INITIAL").X(6).A("FINAL").X(20).A("INITIAL").X(9).A("FINAL"));
        rep.line(Line().X(15).A("CRUISE").X(6).A("CRUISE").X(22).A("CRUISE").X(8).A("CRUISE"));
        rep.blank();
        rep.line(Line().A("WEIGHT(LB)").F(11, 0, v.w0).F(12, 0, w1).X(6).A("TAS").F(18, 0, v.v1).F(14, 0, v3));
        rep.line(Line()
                     .A(" COST($/NM)")
                     .F(11, 3, v.lambda1)
                     .F(12, 3, lambda3)
                     .X(6)
                     .A("IAS")
                     .F(18, 2, v.kias1)
                     .F(14, 2, kias3));
        rep.line(Line()
                     .A(" ENERGY(FT)")
                     .F(11, 0, v.e1)
                     .F(12, 0, e3)
                     .X(6)
                     .A("GR SP KN")
                     .F(13, 2, v.gs1)
                     .F(14, 2, gs3));
        rep.line(Line().A(" ALTITUDE").F(13, 0, v.h1).F(12, 0, h3).X(6).A("MACH NO").F(14, 5, v.mach1).F(14, 5, mach3));
    } else {
        rep.count_lines(8);
    }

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

    rep.blank();
    rep.line(Line().X(10).A("FUEL USED(#)    DISTANCE(N M),HR:MIN:SEC,  COST($), $/NM"));
    TrajectoryResult& r = st.result.trajectory;
    r.climb = write1(st, v.fuel_climb, v.time_climb, v.dist_climb, "CLIMB   ");
    r.descent = write1(st, fuel_descent, time_descent, dist_descent, "DESCEND ");
    r.cruise = write1(st, v.fuel_cruise, v.time_cruise, v.dist_cruise, "CRUISE  ");
    r.total = write1(st, fuel_tot, time_tot, dist_tot, "TOTAL   ");
    if (text) {
        rep.blank();
        rep.line(Line().A("LANDING WEIGHT = ").F(10, 0, w_land));
        rep.blank();
        rep.line(Line().A("CRUISE & OVERALL EFFICIENCY").F(10, 3, v.eta_cruise).F(10, 3, eta).A("#/NM"));
    } else {
        rep.count_lines(4);
    }

    // The summary just printed, with the profiles and joins it was assembled from.
    st.result.has_trajectory = true;
    r.cruise_start = {v.w0, v.h1, v.e1, v.mach1, v.v1, v.kias1, v.gs1, v.lambda1};
    r.cruise_end = {w1, h3, e3, mach3, v3, kias3, gs3, lambda3};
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

}  // namespace quorvel
