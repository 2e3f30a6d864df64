#include "cruise/cruise_point.h"

#include <algorithm>
#include <cmath>

#include "io/format.h"
#include "io/stop.h"
#include "numerics/constants.h"
#include "numerics/paging.h"
#include "numerics/search.h"
#include "wind/wind.h"

namespace quorvel {

namespace {

// Coefficients of the climb fuel estimate: the scheme over speed only, and
// the scheme over speed and power setting.
constexpr float vopt1 = 0.1079f;
constexpr float vopt2 = 4.6849e-6f;
constexpr float evopt1 = 0.113f;
constexpr float evopt2 = 6.1463e-6f;
constexpr float fulest_weight_scale = 136000.0f;  // lb
constexpr float fulest_tolerance = 100.0f;        // lb

// Summary row (io.cwt ...) that belongs to tabulated weight iw. The summary
// may hold one extra row, the start of cruise, inserted in weight order, so
// the rows after it lie one further down than their tabulated weights; this
// guards against reading the start-of-cruise row's optimum energy as that of
// a tabulated weight in the top-energy rule.
int32_t summary_row(const State& st, int32_t iw) {
    const float w = st.vtrcru.wcru(iw);
    for (int32_t r = iw; r <= std::min(st.io.nwt, iw + 1); ++r) {
        if (st.io.cwt(r) == w) return r;
    }
    return iw;
}

// Energy on the falling part of weight iw's cost column where the cost is
// lam: row r and fraction f of the way to row r+1. jopt is the row of the
// column's minimum. A cost above the first row's takes the first row; a cost
// below the minimum takes the minimum row (after the search's message): the
// clamp guards against interpolating with the fraction a failed search left.
void falling_part_point(State& st, int32_t iw, int32_t jopt, float lam, int32_t& r, float& f) {
    if (jopt < 2) {
        // The cost rises from the first row, which is the minimum: a target
        // cost other than its own lies outside the falling part, as the
        // search reports.
        if (!(lam == st.vtrcru.lamcru(1, iw))) {
            int32_t ierr = 0;
            extra::serchd(st.units.report, st.vtrcru.lamcru.col(iw), lam, jopt, f, r, ierr);
        }
        r = 1;
        f = 0.0f;
        return;
    }
    int32_t ierr = 0;
    f = 0.0f;
    extra::serchd(st.units.report, st.vtrcru.lamcru.col(iw), lam, jopt, f, r, ierr);
    if (ierr != 0) {
        if (lam > st.vtrcru.lamcru(1, iw)) {
            r = 1;
            f = 0.0f;
        } else {
            r = jopt - 1;
            f = 1.0f;
        }
    }
}

float along_row(const Arr2<float, 50, 10>& x, int32_t r, float f, int32_t iw) {
    return x(r, iw) + (x(r + 1, iw) - x(r, iw)) * f;
}

[[noreturn]] void weight_outside(State& st, float w, int32_t nw) {
    const float heaviest = nw >= 1 ? st.vtrcru.wcru(1) : 0.0f;
    const float lightest = nw >= 1 ? st.vtrcru.wcru(nw) : 0.0f;
    const Line where = Line()
                           .A(" CRUISE WEIGHT ")
                           .F(10, 0, w)
                           .A(" LB LIES OUTSIDE THE TABULATED CRUISE WEIGHTS ")
                           .F(10, 0, nw >= 1 ? st.vtrcru.wcru(1) : 0.0f)
                           .A(" TO ")
                           .F(10, 0, nw >= 1 ? st.vtrcru.wcru(nw) : 0.0f)
                           .A(" LB");
    constexpr const char* kWhy =
        " THE CRUISE TABLE MUST HOLD AT LEAST TWO WEIGHTS THAT BRACKET EVERY CRUISE WEIGHT; RUN STOPPED";
    st.units.report.blank();
    st.units.report.line(where);
    st.units.report.line(kWhy);
    OrderlyStop stop = stopped_without_result({where.str(), kWhy});
    const float takeoff = st.vtrcru.wt_takeoff;
    if (nw >= 2 && takeoff < lightest)
        stop.cause = "the take-off weight, " + pounds_text(takeoff) + " lb, is below the lightest cruise weight, " +
                     pounds_text(lightest) + " lb: lower the lightest cruise weight well below the take-off "
                     "weight (and give the weights in lb)";
    else if (nw >= 2 && w < lightest)
        stop.cause = "the landing weight would be below the lightest cruise weight, " + pounds_text(lightest) +
                     " lb: the trip is too long for this take-off weight, or add lighter cruise weights";
    else if (nw >= 2 && w > heaviest)
        stop.cause = "the cruise weight is above the heaviest cruise weight, " + pounds_text(heaviest) +
                     " lb: raise the heaviest cruise weight to at least the take-off weight";
    else if (nw < 2)
        stop.cause = "the cruise table holds fewer than two weights: give at least two cruise weights, from the "
                     "take-off weight down to below the landing weight";
    throw stop;
}

[[noreturn]] void table_too_short(State& st, int32_t iw) {
    const Line why = Line()
                         .A(" CRUISE TABLE OF WEIGHT ")
                         .F(10, 0, st.vtrcru.wcru(iw))
                         .A(" LB HOLDS ")
                         .I(3, st.vtrcru.ncru(iw))
                         .A(" ROWS, FEWER THAN THE TWO THE CRUISE POINT NEEDS; RUN STOPPED");
    st.units.report.blank();
    st.units.report.line(why);
    throw stopped_without_result({why.str()});
}

// A zero fuel cost (time over fuel cost without bound) or a start energy
// that is not a number leaves no start-of-cruise weight to cruise at.
[[noreturn]] void estimate_not_a_number(State& st, float fuel_cost, float time_cost, float e_init, float e_cr) {
    const Line why = Line()
                             .A(" CLIMB FUEL ESTIMATE IS NOT A NUMBER: FUEL COST")
                             .F(9, 4, fuel_cost)
                             .A(" $/LB, TIME COST")
                             .F(9, 2, time_cost)
                             .A(" $/HR, START ENERGY")
                             .F(10, 0, e_init)
                             .A(" FT, CRUISE ENERGY")
                             .F(10, 0, e_cr)
                             .A(" FT; RUN STOPPED");
    st.units.report.blank();
    st.units.report.line(why);
    throw stopped_without_result({why.str()});
}

}  // namespace

std::string pounds_text(float w) {
    if (!std::isfinite(w)) return std::isnan(w) ? "nan" : (w < 0 ? "-inf" : "inf");
    const long long v = std::llround(static_cast<double>(w));
    const std::string digits = std::to_string(v < 0 ? -v : v);
    // Appended one by one (a string built by + here makes g++ 12's optimiser
    // report a false -Wrestrict overlap).
    std::string out;
    if (v < 0) out += '-';
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

void warn_of_cruise_weights(State& st, float takeoff_weight, float trip_range) {
    const int32_t nw = tabulated_weights(st);
    if (nw < 2) return;
    const auto& vt = st.vtrcru;
    const float heaviest = vt.wcru(1), lightest = vt.wcru(nw);
    if (takeoff_weight > heaviest)
        st.result.warn({"takeoff_above_cruise_weights", "takeoff_weight_lb", true, takeoff_weight,
                        "take-off weight " + pounds_text(takeoff_weight) + " lb is above the heaviest cruise weight, " +
                            pounds_text(heaviest) + " lb: the cruise table is extrapolated above it, and the run "
                            "may stop without a result (raise the heaviest cruise weight to at least the take-off "
                            "weight)"});
    // The distance a cruise at each weight's optimum covers from the
    // take-off weight down to the lightest cruise weight: the integral of
    // the specific range (true airspeed over fuel flow, NM/lb) over the
    // weight, linear between the summary's weights and held above the
    // heaviest. The climb and descent burn more a mile, so a trip beyond it
    // cannot be flown on these weights.
    const auto& io = st.io;
    const int32_t rows = std::min(io.nwt, io.cwt.size());
    if (rows < 2 || !(takeoff_weight > lightest)) return;
    const auto specific_range = [&io](int32_t i) { return io.fuelfl(i) > 0.0f ? io.ktas(i) / io.fuelfl(i) : 0.0f; };
    double reach = 0.0;
    if (takeoff_weight > io.cwt(1)) reach += static_cast<double>(takeoff_weight - io.cwt(1)) * specific_range(1);
    for (int32_t i = 1; i < rows; ++i) {
        const double hi = std::min(io.cwt(i), takeoff_weight), lo = std::max(io.cwt(i + 1), lightest);
        if (!(hi > lo)) continue;
        // The specific range at lo and hi, linear between rows i and i + 1.
        const double span = io.cwt(i) - io.cwt(i + 1);
        const auto at = [&](double w) {
            const double f = span > 0.0 ? (io.cwt(i) - w) / span : 0.0;
            return specific_range(i) + f * (specific_range(i + 1) - specific_range(i));
        };
        reach += 0.5 * (at(hi) + at(lo)) * (hi - lo);
    }
    if (reach > 0.0 && trip_range > reach)
        st.result.warn({"range_beyond_weights", "range_nm", true, trip_range,
                        "trip range " + pounds_text(trip_range) + " NM is beyond what the weights allow: a cruise "
                        "at the optimum from the take-off weight " + pounds_text(takeoff_weight) +
                        " lb down to the lightest cruise weight, " + pounds_text(lightest) + " lb, covers about " +
                        pounds_text(static_cast<float>(reach)) + " NM before the climb and descent take their fuel "
                        "(the trip is too long for this take-off weight, or add lighter cruise weights)"});
}

int32_t tabulated_weights(const State& st) {
    int32_t n = 0;
    while (n < st.vtrcru.wcru.size() && st.vtrcru.wcru(n + 1) > 0.0f &&
           (n == 0 || st.vtrcru.wcru(n + 1) < st.vtrcru.wcru(n))) {
        ++n;
    }
    return n;
}

void wlefhv(State& st, int32_t iflag, float& e_cr, float& e_top, float pc, float& vg_kn, float& vtas_kn) {
    auto& vt = st.vtrcru;
    auto& cr = st.crurng;
    const float k = (pc + 100.0f) / 100.0f;

    // Bracketing tabulated weights. The search runs over io.nwt entries (at
    // most the ten slots of the weight array): with the start-of-cruise row
    // inserted in the summary that is one more than the tabulated weights,
    // the slot after the last one holding zero. A heavier weight gets the
    // search's out-of-table message and goes on with its bracket.
    const int32_t nw = tabulated_weights(st);
    const float wt = vt.wt_cruise0;
    if (nw < 2) weight_outside(st, wt, nw);
    int32_t ierr = 0;
    // A lighter weight would be bracketed against the empty slot without a
    // message: it is caught here against the lightest tabulated weight, with
    // the search's message over the tabulated weights alone.
    if (!(wt >= vt.wcru(nw)) && !(wt > vt.wcru(1))) {
        extra::serchd(st.units.report, vt.wcru, wt, nw, cr.wt_frac, cr.iwt, ierr);
        weight_outside(st, wt, nw);
    }
    const int32_t searched = std::clamp(st.io.nwt, nw, vt.wcru.size());
    extra::serchd(st.units.report, vt.wcru, wt, searched, cr.wt_frac, cr.iwt, ierr);
    if (ierr != 0)
        st.result.warn({"cruise_weight_outside_table", "", true, wt,
                        "a cruise weight of " + pounds_text(wt) + " lb was looked up above the heaviest cruise "
                        "weight, " + pounds_text(vt.wcru(1)) + " lb (the report's INPUT TO SERCH1 OUTSIDE TABLE "
                        "lines): the cruise there is extrapolated from the heaviest weights; raise the heaviest "
                        "cruise weight to at least the take-off weight"});
    const int32_t iw = cr.iwt;
    const float w = cr.wt_frac;

    // Minimum-cost rows over the filled rows of each weight's table.
    const int32_t n1 = std::min(vt.ncru(iw), vt.lamcru.size1());
    const int32_t n2 = std::min(vt.ncru(iw + 1), vt.lamcru.size1());
    if (n1 < 2) table_too_short(st, iw);
    if (n2 < 2) table_too_short(st, iw + 1);
    vt.jopt(1) = extra::jtrunc(vt.lamcru.col(iw), n1);
    vt.jopt(2) = extra::jtrunc(vt.lamcru.col(iw + 1), n2);

    // Target costs pc per cent above each weight's minimum.
    const float lam1 = vt.lamcru(vt.jopt(1), iw) * k;
    const float lam2 = vt.lamcru(vt.jopt(2), iw + 1) * k;
    st.energy.lambda = lam1 + (lam2 - lam1) * w;

    // Energies at the target costs on the falling parts of the two columns.
    float f1 = 0.0f, f2 = 0.0f;
    falling_part_point(st, iw, vt.jopt(1), lam1, cr.irow1, f1);
    falling_part_point(st, iw + 1, vt.jopt(2), lam2, cr.irow2, f2);
    const float e1 = along_row(vt.ecru, cr.irow1, f1, iw);
    const float e2 = along_row(vt.ecru, cr.irow2, f2, iw + 1);
    cr.e_cruise = e1 + (e2 - e1) * w;

    // Top energy of the profiles: 100 ft above a cruise that lies more than
    // 100 ft below the optimum energy of the weight.
    const float opte1 = st.io.opte(summary_row(st, iw));
    const float opte2 = st.io.opte(summary_row(st, iw + 1));
    const float e_opt = opte1 + (opte2 - opte1) * w;
    e_top = (e_opt - 100.0f > cr.e_cruise) ? cr.e_cruise + 100.0f : cr.e_cruise;

    e_cr = cr.e_cruise;
    if (iflag == 1) return;

    // Fuel flow, altitude and speeds at the cruise point.
    const float ff1 = along_row(vt.ffcru, cr.irow1, f1, iw);
    const float ff2 = along_row(vt.ffcru, cr.irow2, f2, iw + 1);
    cr.ff_cruise = ff1 + (ff2 - ff1) * w;
    const float h1 = along_row(vt.hcru, cr.irow1, f1, iw);
    const float h2 = along_row(vt.hcru, cr.irow2, f2, iw + 1);
    cr.h_cruise = h1 + (h2 - h1) * w;

    vtas_kn = std::sqrt((cr.e_cruise - cr.h_cruise) * kTwoG) / kFtPerKnot;
    vg_kn = vtas_kn;
    if (st.windy.wind_flag != 0) {
        st.windy.wind_speed = wind(st, cr.h_cruise, st.windy.heading);
        vg_kn = vtas_kn + st.windy.wind_speed / kFtPerKnot;
    }
}

float fulest(State& st, int32_t ivpi, float e_init, float fuel_cost, float time_cost, float pc,
             float& e_cr, float& e_top) {
    st.units.log.line(Free().a("entering Fulest"));
    auto& vt = st.vtrcru;
    vt.wt_cruise0 = vt.wt_takeoff;
    float f_prev = 0.0f;

    const float k1 = (ivpi == 0) ? vopt1 : evopt1;
    const float k2 = 1.0f + (time_cost / fuel_cost) * ((ivpi == 0) ? vopt2 : evopt2);
    if (ivpi != 0) st.units.log.line(Free().a("starting the 72 loop in fulest, k1,k2=").r(k1).r(k2));

    float f = 0.0f;
    float vg_kn = 0.0f, vtas_kn = 0.0f;
    for (int32_t pass = 1;; ++pass) {
        wlefhv(st, 1, e_cr, e_top, pc, vg_kn, vtas_kn);
        f = (e_cr - e_init) * k1 * k2 * vt.wt_takeoff / fulest_weight_scale;
        if (!std::isfinite(f)) estimate_not_a_number(st, fuel_cost, time_cost, e_init, e_cr);
        vt.wt_cruise0 = vt.wt_takeoff - f;
        if (std::fabs(f - f_prev) <= fulest_tolerance) return f;
        if (pass == fulest_max_passes) break;
        f_prev = f;
    }

    // The estimate swings between weights whose cruise energies differ too
    // much to settle; the run goes on with the last estimate.
    st.units.report.blank();
    st.units.report.line(Line()
                             .A(" CLIMB FUEL ESTIMATE NOT SETTLED WITHIN 100 LB AFTER ")
                             .I(3, fulest_max_passes)
                             .A(" PASSES; LAST TWO ESTIMATES ")
                             .F(10, 0, f_prev)
                             .F(10, 0, f)
                             .A(" LB; THE LAST IS USED"));
    return f;
}

}  // namespace quorvel
