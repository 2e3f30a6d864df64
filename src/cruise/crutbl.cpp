#include "cruise/crutbl.h"

#include <algorithm>
#include <cmath>

#include "air/atmosphere.h"
#include "cruise/cruise_point.h"
#include "cruise/cruise_table.h"
#include "io/format.h"
#include "io/stop.h"
#include "numerics/constants.h"
#include "numerics/paging.h"
#include "numerics/search.h"
#include "wind/wind.h"

namespace quorvel {

namespace {

constexpr float profile_step = 100.0f;       // NM between cruise profile lines
constexpr int32_t profile_max_lines = 1000;  // lines after the first: 100,000 NM

// The eight summary columns, so that a row can be moved or inserted whole.
void copy_summary_row(blocks::io& io, int32_t from, int32_t to) {
    io.cwt(to) = io.cwt(from);
    io.opte(to) = io.opte(from);
    io.opth(to) = io.opth(from);
    io.optm(to) = io.optm(from);
    io.epr(to) = io.epr(from);
    io.cstnm(to) = io.cstnm(from);
    io.ktas(to) = io.ktas(from);
    io.fuelfl(to) = io.fuelfl(from);
}

float between(float a, float b, float f) { return a + f * (b - a); }

[[noreturn]] void start_outside(State& st, const char* why) {
    const auto& io = st.io;
    const int32_t n = std::min(io.nwt, io.cwt.size());
    const Line weight = Line().A(" START-OF-CRUISE WEIGHT ").F(10, 0, st.vtrcru.wt_cruise0).A(" LB: ").A(why);
    const Line summary = Line()
                             .A(" SUMMARY WEIGHTS ")
                             .F(10, 0, n >= 1 ? io.cwt(1) : 0.0f)
                             .A(" TO ")
                             .F(10, 0, n >= 1 ? io.cwt(n) : 0.0f)
                             .A(" LB, ")
                             .I(2, io.nwt)
                             .A(" ROWS; RUN STOPPED");
    st.units.report.blank();
    st.units.report.line(weight);
    st.units.report.line(summary);
    OrderlyStop stop = stopped_without_result({weight.str(), summary.str()});
    const float w = st.vtrcru.wt_cruise0;
    if (n >= 2 && w > io.cwt(1))
        stop.cause = "the start-of-cruise weight (the take-off weight less the climb fuel) is above the heaviest "
                     "cruise weight, " + pounds_text(io.cwt(1)) +
                     " lb: raise the heaviest cruise weight to at least the take-off weight";
    else if (n >= 2 && w <= io.cwt(n))
        stop.cause = "the start-of-cruise weight (the take-off weight less the climb fuel) is not above the "
                     "lightest cruise weight, " + pounds_text(io.cwt(n)) +
                     " lb: lower the lightest cruise weight well below the take-off weight";
    throw stop;
}

struct ProfilePoint {
    float dist, time, weight, energy, alt, mach, ktas, gs, lambda, epr;
};

void profile_line(State& st, const ProfilePoint& p) {
    int32_t ih = 0, im = 0, is = 0;
    extra::iclock(p.time, ih, im, is);
    st.units.report.blank();
    st.units.report.line(Line()
                             .F(10, 2, p.dist)
                             .X(2)
                             .I(2, ih)
                             .A(":")
                             .I(2, im)
                             .A(":")
                             .I(2, is)
                             .F(10, 0, p.weight)
                             .F(10, 0, p.energy)
                             .F(10, 0, p.alt)
                             .F(10, 4, p.mach)
                             .F(10, 2, p.ktas)
                             .F(10, 2, p.gs)
                             .F(10, 3, p.lambda)
                             .F(10, 3, p.epr));
}

// Ground speed (kt) at true airspeed ktas and altitude h; in a wind run the
// along-track wind there is left in windy.wind_speed.
float ground_speed(State& st, float ktas, float h) {
    if (st.windy.wind_flag == 0) return ktas;
    st.windy.wind_speed = wind(st, h, st.windy.heading);
    return ktas + st.windy.wind_speed / kFtPerKnot;
}

}  // namespace

void crutbl(State& st, int32_t itable, float& cruise_energy, float& cruise_alt, float& wt_cruise0,
            float& cruise_mach, float& lambda, float& trip_range, int32_t itrace, float& e_cruise, float& e_top) {
    auto& io = st.io;
    auto& rep = st.units.report;
    st.units.log.line(Free().a("entering Crutbl"));
    if (itable != 0) read_cruise_table(st, itrace);

    // The mission: take-off weight and range, then the end conditions.
    {
        Record r4 = st.units.general.next();
        st.cost.weight = r4.real(10, 2);
        trip_range = r4.real(10, 2);
        Record r5 = st.units.general.next();
        io.h_init = r5.real(10, 2);
        io.kias_init = r5.real(10, 2);
        io.h_final = r5.real(10, 2);
        io.kias_final = r5.real(10, 2);
        InputsResult& in_r = st.result.inputs;
        in_r.has_mission = true;
        in_r.takeoff_weight = st.cost.weight;
        in_r.range = trip_range;
        in_r.h_init = io.h_init;
        in_r.kias_init = io.kias_init;
        in_r.h_final = io.h_final;
        in_r.kias_final = io.kias_final;
    }
    const float range = trip_range;
    st.vtrcru.wt_takeoff = st.cost.weight;
    warn_of_cruise_weights(st, st.cost.weight, trip_range);

    // Initial energy from the initial altitude and indicated airspeed.
    air::at62(st, io.h_init, io.atm);
    const float rho = io.atm(1) * (1.0f + st.cost.temp_dev / io.atm(3));
    const float v0 = std::sqrt(kRhoSeaLevel / rho) * io.kias_init * kFtPerKnot;
    io.e_init = io.h_init + v0 * v0 * 0.5f / kG;

    // Start-of-cruise weight: take-off weight less the climb fuel estimate.
    const float climb_fuel =
        fulest(st, io.vpi_flag, io.e_init, st.cost.fuel_cost, st.cost.time_cost, 0.0f, e_cruise, e_top);
    st.vtrcru.wt_cruise0 = st.vtrcru.wt_takeoff - climb_fuel;
    const float w0 = st.vtrcru.wt_cruise0;
    wt_cruise0 = w0;

    // Optimum cruise at the start-of-cruise weight, between summary rows l and l+1.
    if (io.nwt < 2) start_outside(st, "THE CRUISE SUMMARY HOLDS FEWER THAN TWO WEIGHTS");
    if (io.nwt >= io.cwt.size()) start_outside(st, "THE CRUISE SUMMARY HAS NO ROOM FOR A START-OF-CRUISE ROW");
    float f = 0.0f;
    int32_t l = 0, ierr = 0;
    extra::serchd(st.units.report, io.cwt, w0, io.nwt, f, l, ierr);
    if (ierr != 0) start_outside(st, "OUTSIDE THE TABULATED CRUISE WEIGHTS");
    if (f == 1.0f && l + 1 == io.nwt) {
        start_outside(st, "THE LIGHTEST TABULATED WEIGHT; NO CRUISE ROW BELOW IT");
    }
    const float e_opt0 = between(io.opte(l), io.opte(l + 1), f);
    const float h_opt0 = between(io.opth(l), io.opth(l + 1), f);
    const float m_opt0 = between(io.optm(l), io.optm(l + 1), f);
    const float epr0 = between(io.epr(l), io.epr(l + 1), f);
    const float lam0 = between(io.cstnm(l), io.cstnm(l + 1), f);
    const float ff0 = between(io.fuelfl(l), io.fuelfl(l + 1), f);
    cruise_energy = e_opt0;
    cruise_alt = h_opt0;
    cruise_mach = m_opt0;
    st.energy.lambda = lam0;
    lambda = lam0;
    st.cost.cruise_fuel_flow = ff0;

    // The start-of-cruise row, inserted in weight order unless it is a
    // tabulated weight already.
    const int32_t r0 = l + 1;
    if (f != 1.0f) {
        for (int32_t i = io.nwt; i >= r0; --i) copy_summary_row(io, i, i + 1);
        io.cwt(r0) = w0;
        io.opte(r0) = e_opt0;
        io.opth(r0) = h_opt0;
        io.optm(r0) = m_opt0;
        io.epr(r0) = epr0;
        io.cstnm(r0) = lam0;
        io.fuelfl(r0) = ff0;
        io.nwt += 1;
    }

    // Cruise summary with the true airspeed of every row.
    extra::page();
    rep.blank();
    rep.line("  CRUISE WT   OPT H      KTAS    OPT MACH    EPR     COST   FUEL FLOW   OPT E");
    rep.line("      LBS       FT                          SETTING    $/NM      #/HR      FT");
    st.units.log.line(Free().a("297 loop with iwmax=").i(io.nwt));
    for (int32_t i = 1; i <= io.nwt; ++i) {
        air::at62(st, io.opth(i), io.atm);
        const float a = kSoundFactor * std::sqrt(io.atm(3) + st.cost.temp_dev);
        io.ktas(i) = io.optm(i) * a / kFtPerKnot;
        rep.blank();
        if (rep.text_wanted())
            rep.line(summary_line(io, i));
        else
            rep.count_line();
    }
    keep_cruise_weights(st, f != 1.0f ? r0 : 0);
    {
        CruiseTableResult& ct = st.result.cruise_table;
        ct.has_start = true;
        ct.start_of_cruise = {io.cwt(r0), io.opth(r0), io.optm(r0), io.ktas(r0), io.epr(r0), io.cstnm(r0),
                              io.fuelfl(r0), io.opte(r0), {}};
    }

    // Cruise distance and time from the start of cruise, weight row by row:
    // the fuel burnt over the mean fuel flow, times the mean ground speed.
    io.cdist(1) = 0.0f;
    io.ctime(1) = 0.0f;
    int32_t m = 1;
    for (int32_t j = r0; j <= io.nwt - 1; ++j) {
        const int32_t k = j - r0 + 2;
        float w1 = 0.0f, w2 = 0.0f;
        if (st.windy.wind_flag != 0) {
            w1 = wind(st, io.opth(j), st.windy.heading);
            w2 = wind(st, io.opth(j + 1), st.windy.heading);
        }
        const float g1 = io.ktas(j) + w1 / kFtPerKnot;
        const float g2 = io.ktas(j + 1) + w2 / kFtPerKnot;
        const float dd = (io.cwt(j) - io.cwt(j + 1)) * (g1 + g2) / (io.fuelfl(j) + io.fuelfl(j + 1));
        io.cdist(k) = io.cdist(k - 1) + dd;
        io.ctime(k) = io.ctime(k - 1) + dd * kSecPerHour / ((g1 + g2) / 2.0f);
        m = k;
    }
    const int32_t m_all = m;
    if (range < io.cdist(m)) {
        float fr = 0.0f;
        int32_t r = 0, ie = 0;
        extra::serch1(st.units.report, io.cdist, range, m, fr, r, ie);
        if (ie == 0) m = r + 1;
    }

    // Cruise profile every 100 NM, its last line at the trip range.
    extra::page();
    rep.line(" CRUISE DIST  TIME      WEIGHT    ENERGY  ALTITUDE  MACH NO       KTAS   GRD SPEED   LAMBDA  PWR SETG");
    rep.line("      NM    HR:MN:SEC     #         FT         FT                         KNOT      $/NM       EPR");
    profile_line(st, {0.0f, 0.0f, io.cwt(r0), io.opte(r0), io.opth(r0), io.optm(r0), io.ktas(r0),
                      ground_speed(st, io.ktas(r0), io.opth(r0)), io.cstnm(r0), io.epr(r0)});
    float d = profile_step;
    bool last = false;
    for (int32_t line = 1;; ++line) {
        // A range or a cruise distance too large to be flown (a fuel flow
        // near zero in the summary) would give lines without end.
        if (line > profile_max_lines) {
            rep.line(Line()
                         .A(" CRUISE PROFILE ENDS: LIMIT OF ")
                         .I(4, profile_max_lines)
                         .A(" LINES REACHED BEFORE ")
                         .F(10, 2, d)
                         .A(" NM"));
            return;
        }
        // A line past the entries that cover the range (the line at 100 NM
        // of a shorter range) gets the search's out-of-table message and is
        // still written, read from all entries the cruise fills; only a line
        // beyond all of them ends the profile early.
        float fd = 0.0f;
        int32_t k = 0, ie = 0;
        extra::serch1(st.units.report, io.cdist, d, m, fd, k, ie);
        if (ie != 0 && d <= io.cdist(m_all) && d >= io.cdist(1)) {
            extra::serch1(st.units.report, io.cdist, d, m_all, fd, k, ie);
        }
        if (ie != 0) {
            rep.line(Line()
                         .A(" CRUISE PROFILE ENDS: ")
                         .F(10, 2, d)
                         .A(" NM LIES BEYOND THE CRUISE OF THE TABULATED WEIGHTS (")
                         .F(10, 2, io.cdist(m_all))
                         .A(" NM)"));
            return;
        }
        const int32_t r = r0 + k - 1;
        ProfilePoint p{};
        p.dist = d;
        p.time = between(io.ctime(k), io.ctime(k + 1), fd);
        p.weight = between(io.cwt(r), io.cwt(r + 1), fd);
        p.energy = between(io.opte(r), io.opte(r + 1), fd);
        p.alt = between(io.opth(r), io.opth(r + 1), fd);
        p.mach = between(io.optm(r), io.optm(r + 1), fd);
        p.ktas = between(io.ktas(r), io.ktas(r + 1), fd);
        p.lambda = between(io.cstnm(r), io.cstnm(r + 1), fd);
        p.epr = between(io.epr(r), io.epr(r + 1), fd);
        p.gs = ground_speed(st, p.ktas, p.alt);
        profile_line(st, p);
        if (last) return;
        d += profile_step;
        if (d > range) {
            if (d - profile_step >= range) return;
            d = range;
            last = true;
        }
        if (d == range) last = true;
    }
}

}  // namespace quorvel
