/*
 * Finds the cheapest cruise for a series of falling aircraft weights and leaves the results in
 * shared state, the report and the cruise table file. For each weight, cruzop scans altitudes
 * upward to the thrust ceiling, minimises cost over speed at each flyable one, then refines the
 * best altitude with two one-dimensional searches. The fuel-per-distance optimum joins the
 * weight's altitude rows, and fit_slope turns those rows into a linear slope of lambda against
 * energy. The helpers pass values through State, so the atmosphere and the criterion must be set
 * before the objectives run. Table records go out as the work proceeds, so the order of
 * computation is also the file layout.
 */
#include "cruise/cruzop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "air/atmosphere.h"
#include "cruise/cruise_table.h"
#include "cruise/objectives.h"
#include "engine/engine_performance.h"
#include "io/stop.h"
#include "numerics/constants.h"
#include "numerics/least_squares.h"
#include "numerics/minimise.h"
#include "numerics/paging.h"
#include "numerics/search.h"
#include "wind/wind.h"

namespace quorvel {

namespace {

constexpr float kFirstStep = 1000.0f;        // ft, altitude step of the scan
constexpr float kAltitudeCap = 39999.0f;     // ft, highest altitude scanned
constexpr float kCapTolerance = 50.0f;       // ft beyond the cap still scanned at the cap
constexpr int32_t kMostHalvings = 40;        // halvings of the step before the scan gives up
constexpr int32_t kFlyableAfterCeiling = 5;  // flyable trials of the bisection towards the ceiling
constexpr float kFirstEpr = 1.5f;            // starting power setting of the first trim
constexpr float kCoarseInterval = 1000.0f;   // ft either side of the best scanned altitude
constexpr float kFineInterval = 37.0f;       // ft either side of the coarse optimum
constexpr float kFitStartAltitude = 20000.0f;
// A fraction above this counts as having reached the next row, so the fit starts there instead of
// one row lower.
constexpr float kFitStartFraction = 0.9f;
constexpr int32_t kFitCoefficients = 3;      // lambda = c1 + c2 E + c3 E^2
constexpr float kSlopeFactor = 12160.0f;     // 2 x 6080 ft per NM
constexpr float kSlopeZeroOffset = 1000.0f;  // ft above the optimum energy where the slope is 0
// Starting value for the best cost; a scanned cost replaces it only when lower than 1.0e6.
constexpr float kNoBest = 1.0e6f;
constexpr float kIasFactor = 29.0f;

// Uses the sound speed held in dragmn, so the atmosphere there must belong to the altitude at
// which mach was found.
float ktas_of_mach(const State& st, float mach) { return st.dragmn.sound_speed * mach / kFtPerKnot; }

void write_speed_ranges_heading(State& st) {
    st.units.report.blank();
    write_altitude_heading(st, false);
}

// Atmosphere of the current scan altitude into io.atm and dragmn.
void set_atmosphere(State& st, float h) {
    air::at62(st, h, st.io.atm);
    // The deviation changes temperature but not pressure, so a warm day gives lower density and a
    // higher sound speed at the same altitude. Temperature and pressure must be stored before the
    // two lines that derive from them.
    st.dragmn.temp = st.io.atm(3) + st.cost.temp_dev;
    st.dragmn.pressure = st.io.atm(2);
    st.dragmn.rho = st.dragmn.pressure / (kGasConstant * st.dragmn.temp);
    st.dragmn.sound_speed = kSoundFactor * std::sqrt(st.dragmn.temp);
}

// Ends the run by exception when a weight has no stored altitude row, since the optimum search and
// the row insertion need at least one. The same text goes to the report and into the exception.
// The 50 LB in it is fixed text, while the scan tests kThrustMargin, so the two must be changed
// together.
[[noreturn]] void no_flyable_altitude(State& st) {
    const Line why = Line()
                         .A(" NO FLYABLE CRUISE ALTITUDE AT CRUISE WT = ")
                         .F(10, 0, st.cost.weight)
                         .A(" #S: MAX THRUST BELOW MIN DRAG + 50 LB");
    st.units.report.blank();
    st.units.report.line(why);
    st.units.report.line(" RUN STOPPED");
    throw stopped_without_result({why.str(), " RUN STOPPED"});
}

// Fits lambda = c1 + c2 E + c3 E^2 to the rows istart..jjopt of weight iw
// and stores A and B of d(lambda)/dE = A E + B with its zero 1000 ft above
// eopt. Too few rows, or a singular fit, is reported and leaves A = B = 0.
void fit_slope(State& st, int32_t iw, int32_t istart, int32_t jjopt, bool fit_start_found, float eopt) {
    auto& t = st.vtrcru;
    // Cleared first so that both early returns leave a zero slope for this weight.
    t.abcru(1, iw) = 0.0f;
    t.abcru(2, iw) = 0.0f;
    // Both ends count: rows 21 to 36 give 16 rows. Fewer than three rows cannot determine the
    // three coefficients.
    const int32_t rows = jjopt - istart + 1;
    if (!fit_start_found || rows < kFitCoefficients) {
        st.units.report.blank();
        st.units.report.line(Line()
                                 .A(" CRUISE WT = ")
                                 .F(10, 0, t.wcru(iw))
                                 .A(" #S: TOO FEW ROWS BETWEEN 20000 FT AND THE COST MINIMUM FOR THE")
                                 .A(" LAMBDA SLOPE FIT; A AND B SET TO 0"));
        return;
    }
    Arr1<float, kMaxCruiseRows> ones;
    for (int32_t j = 1; j <= rows; ++j) ones(j) = 1.0f;
    std::array<float, kFitCoefficients> c{};
    // The addresses of row istart are passed as plain arrays, which relies on the rows of one
    // weight lying next to each other in memory.
    if (!extra::lsqpol(&t.ecru(istart, iw), &t.lamcru(istart, iw), ones.data(), rows, c.data(), kFitCoefficients)) {
        st.units.report.blank();
        st.units.report.line(Line()
                                 .A(" CRUISE WT = ")
                                 .F(10, 0, t.wcru(iw))
                                 .A(" #S: LAMBDA SLOPE FIT SINGULAR; A AND B SET TO 0"));
        return;
    }
    // Only the curvature c3 of the fit is used; c1 and c2 are dropped because the zero of the line
    // is imposed, not fitted. With eopt = 30000, B = -31000 A, so A E + B is 0 at E = 31000 and,
    // for a positive A, negative below it.
    const float a = kSlopeFactor * c[2];
    t.abcru(1, iw) = a;
    t.abcru(2, iw) = -(eopt + kSlopeZeroOffset) * a;
}

}  // namespace

// Indicated airspeed in knots from Mach number and static pressure p, by way of the compressible
// impact pressure p((1 + 0.2 M^2)^3.5 - 1). For M = 0.5 and p = 2116 the impact pressure is about
// 394, its root 19.85, and 29 times that about 576, which is then divided by kFtPerKnot. Mach 0
// gives 0.
float kias_of_mach(float mach, float p) {
    return kIasFactor * std::sqrt(p * (std::pow(1.0f + 0.2f * (mach * mach), 3.5f) - 1.0f)) / kFtPerKnot;
}

// Takes the next two general-input records, costs first and weights second; crutbl reads the
// mission records after them, so neither may be skipped or read twice. On return io holds summary
// rows 1..nwt from the heaviest weight down when the weight step is positive.
void cruzop(State& st) {
    auto& rep = st.units.report;
    auto& log = st.units.log;
    auto& tab = st.units.table_out;
    auto& io = st.io;
    auto& t = st.vtrcru;
    // These wrappers bind st so that the minimisers see a function of one variable; the criterion
    // to minimise travels in st.cost.criterion.
    auto cost = [&](float& m) -> float { return fcost(st, m); };
    auto altitude = [&](float& h) -> float { return fopt(st, h); };

    log.line(Free().a("entering cruzop"));
    st.iii.itrace = 0;

    Record r2 = st.units.general.next();
    st.cost.fuel_cost = r2.real(10, 2);
    st.cost.time_cost = r2.real(10, 2);
    st.cost.temp_dev = r2.real(10, 2);
    st.windy.heading = r2.real(10, 2);
    {
        InputsResult& in_r = st.result.inputs;
        in_r.has_costs = true;
        in_r.fuel_cost = st.cost.fuel_cost;
        in_r.time_cost = st.cost.time_cost;
        in_r.temp_dev = st.cost.temp_dev;
        in_r.heading = st.windy.heading;
        // Columns 1-10 and 11-20 are the two cost fields already read above, parsed here a second
        // time as typed decimals. The flag is true only when both parse, and the second is not
        // tried after the first fails.
        in_r.has_typed_costs = parse_real_decimal(r2.columns(1, 10), 2, in_r.fuel_cost_typed) &&
                               parse_real_decimal(r2.columns(11, 10), 2, in_r.time_cost_typed);
    }
    log.line(Free()
                 .a("reading #1 in cruzop")
                 .r(st.cost.fuel_cost)
                 .r(st.cost.time_cost)
                 .r(st.cost.temp_dev)
                 .r(st.windy.heading));
    log.line(Free().a("writing to 8 in cruzop 1"));
    write_table_record(tab, {st.cost.fuel_cost, st.cost.time_cost, st.cost.temp_dev, st.windy.heading});

    if (st.windy.wind_flag == 0) {
        rep.line(Free().a("NO WIND RUN (in cruzop)"));
        st.windy.wind_speed = 0.0f;
    } else {
        windin(st);
        rep.blank();
        rep.line(Line().A("AIRCRAFT HEADING = ").F(10, 0, st.windy.heading).A("  DEG"));
    }
    rep.blank();
    rep.line(cost_line(st));

    Record r3 = st.units.general.next();
    st.cost.weight = r3.real(10, 2);
    const float wmin = r3.real(10, 2);
    const float dw = r3.real(10, 2);
    st.result.inputs.has_weights = true;
    st.result.inputs.max_weight = st.cost.weight;
    st.result.inputs.min_weight = wmin;
    st.result.inputs.weight_step = dw;

    int32_t iw = 1;
    // Set once, outside the weight loop, so later weights start from the power setting the
    // previous work left in st.cost.epr.
    st.cost.epr = kFirstEpr;
    for (;;) {
        rep.blank();
        rep.line(Line().A(" AIRCRAFT CRUISE WT = ").F(10, 0, st.cost.weight).X(2).A("#S"));
        int32_t refine = 0;
        log.line(Free().a("writing to 8 in cruzop 2"));
        write_table_record(tab, {st.cost.weight});

        t.ncru(iw) = 0;
        // h is a reference to the shared altitude, so each change of it below also changes
        // st.dragmn.alt.
        float& h = st.dragmn.alt;
        h = 0.0f;
        // Restarted for each weight; otherwise hbest could keep the altitude of the previous
        // weight when the new costs are not lower.
        io.fbest(1) = kNoBest;
        io.fbest(2) = kNoBest;
        float step = kFirstStep;
        write_speed_ranges_heading(st);
        st.dragmn.trim_out = 0.0f;

        int32_t halvings = 0;
        float kias_md = 0.0f;
        float kias_max = 0.0f;
        // Altitude scan: 1000 ft steps up to the first altitude without the
        // thrust margin, then a bisection towards the ceiling.
        for (;;) {
            // The step from 39000 gives 40000, 1 ft over the cap, which is within the tolerance
            // and is scanned as 39999. The step after that gives 40999, 1000 ft over, and ends the
            // scan.
            if (h > kAltitudeCap && h - kAltitudeCap > kCapTolerance) break;
            if (h > kAltitudeCap) h = kAltitudeCap;
            // A trial no higher than the last stored altitude means the
            // ceiling is resolved to the precision of the altitude: the
            // scan ends there rather than store an altitude twice.
            if (t.ncru(iw) > 0 && h <= t.hcru(t.ncru(iw), iw)) {
                h = t.hcru(t.ncru(iw), iw);
                break;
            }
            log.line(Free()
                         .a("at line 92 in cruzop, h=")
                         .r(h)
                         .r(io.atm(1))
                         .r(io.atm(2))
                         .r(io.atm(3))
                         .r(io.atm(4)));
            set_atmosphere(st, h);

            SpeedBounds bounds;
            scan_bounds(st, h, bounds);
            const float dmin = bounds.dmin;
            const float mmd = bounds.mmd;
            const float tmax = bounds.tmax;
            const float margin = tmax - (dmin + kThrustMargin);
            // A margin that is not a number (an atmosphere without meaning,
            // such as a temperature deviation below absolute zero) cannot be
            // flown either.
            if (margin < 0.0f || std::isnan(margin)) {
                // refine stays 0 during the plain climb; the first failure sets it to 1, and from
                // then on each flyable trial advances it.
                if (refine == 0) refine = 1;
                step *= 0.5f;
                if (++halvings > kMostHalvings) {
                    // No altitude found flyable within the bound: the scan
                    // ends at the highest flyable altitude stored, if any.
                    if (t.ncru(iw) == 0) no_flyable_altitude(st);
                    h = t.hcru(t.ncru(iw), iw);
                    break;
                }
                // Steps back by half the last step. With a ceiling at 35300 ft, 36000 fails and
                // the step becomes 500; 35500 fails and it becomes 250; 35250 is flyable, and the
                // next trial is 125 ft higher.
                h -= step;
                continue;
            }
            // With no margin left there is no speed range to minimise over: both criteria take the
            // minimum-drag Mach number and the scan ends without storing a row.
            if (margin == 0.0f) {
                io.machc(1) = mmd;
                io.machc(2) = mmd;
                io.fvalc(2) = st.energy.fuel_flow;
                break;
            }
            const float mlow = bounds.mlow;
            const float mhigh = bounds.mhigh;
            kias_md = kias_of_mach(mmd, st.dragmn.pressure);
            kias_max = kias_of_mach(mhigh, st.dragmn.pressure);
            if (st.windy.wind_flag != 0) st.windy.wind_speed = wind(st, h, st.windy.heading);

            float ff1 = 0.0f;
            // Criterion 1 is fuel cost per distance and criterion 2 fuel per time. Both are
            // minimised between the same speed bounds, and the best altitude of each is remembered
            // separately to start its own altitude search.
            for (int32_t k = 1; k <= 2; ++k) {
                st.cost.criterion = k;
                io.fvalc(k) = extra::minf(st.units.report, mlow, mhigh, cost, io.machc(k), st.iii.itrace);
                if (io.fvalc(k) < io.fbest(k)) {
                    io.fbest(k) = io.fvalc(k);
                    io.hbest(k) = h;
                }
                io.ktasc(k) = ktas_of_mach(st, io.machc(k));
                io.kiasc(k) = kias_of_mach(io.machc(k), st.dragmn.pressure);
                io.eprc(k) = st.cost.epr;
                // Saved before the second pass can replace the shared fuel flow; the stored row
                // belongs to criterion 1.
                if (k == 1) ff1 = st.cost.cruise_fuel_flow;
            }
            const float vt = io.ktasc(1) * kFtPerKnot;
            // Energy height, altitude plus V^2/2g with V in ft/s: 450 kt at 35000 ft adds about
            // 9000 ft, giving about 44000 ft.
            const float e = h + vt * vt / kTwoG;
            append_cruise_row(st, iw, h, ff1, io.fvalc(1), e);

            rep.line(altitude_line(st, h, kias_md, kias_max, e));
            log.line(Free().a("writing to 8 in cruzop 3"));
            // Fourteen values, so the record takes two lines of the file, eight and six.
            write_table_record(tab, {h, kias_md, kias_max, io.kiasc(1), io.ktasc(1), io.machc(1), io.eprc(1),
                                     io.fvalc(1), io.kiasc(2), io.ktasc(2), io.machc(2), io.eprc(2), io.fvalc(2),
                                     ff1});

            if (refine != 0) {
                ++refine;
                // refine is 1 at the first failure, so the fifth flyable trial makes it 6 and
                // stops the scan. With at most 40 rows from the climb (0 to 39000 ft) before a
                // failure, this keeps a weight to 45 rows, or 46 with the optimum, within the
                // table's 50.
                if (refine > kFlyableAfterCeiling) break;
                step *= 0.5f;
                ++halvings;
            }
            h += step;
        }
        if (t.ncru(iw) == 0) no_flyable_altitude(st);

        // Highest altitude the searches may try. The scan can leave h one step above the cap,
        // hence the limit, and the copy keeps the bound independent of the shared altitude.
        const float hmax = std::min(h, kAltitudeCap);
        log.line(Free().a("writing to 8 in cruzop 4"));
        // Stands where the next altitude row would be, with the marker in place of the altitude;
        // the other values repeat the last ones computed. It has 13 values, without the fuel flow
        // that ends a normal row.
        write_table_record(tab, {kEndData, kias_md, kias_max, io.kiasc(1), io.ktasc(1), io.machc(1), io.eprc(1),
                                 io.fvalc(1), io.kiasc(2), io.ktasc(2), io.machc(2), io.eprc(2), io.fvalc(2)});

        float hopt = 0.0f;
        float mopt = 0.0f;
        float epropt = 0.0f;
        float ffopt = 0.0f;
        float eopt = 0.0f;
        for (int32_t k = 1; k <= 2; ++k) {
            st.cost.criterion = k;
            const float coarse_low = io.hbest(k) - kCoarseInterval;
            // Only the upper end is limited, as the thrust margin runs out above it. With hbest
            // 35000 and hmax 35281 the coarse search covers 34000 to 35281; if it finds 35200, the
            // fine search covers 35163 to 35237 and overwrites both hopt and fbest.
            const float coarse_high = std::min(io.hbest(k) + kCoarseInterval, hmax);
            io.fbest(k) = extra::minf2(st.units.report, coarse_low, coarse_high, altitude, io.hopt(k), st.iii.itrace);
            const float fine_low = io.hopt(k) - kFineInterval;
            const float fine_high = std::min(io.hopt(k) + kFineInterval, hmax);
            io.fbest(k) = extra::minf2(st.units.report, fine_low, fine_high, altitude, io.hopt(k), st.iii.itrace);
            // The Mach number, pressure, power setting and fuel flow of the optimum are taken from
            // shared state, so they must be read before another search runs.
            const float ktas_opt = ktas_of_mach(st, st.opt.mach);
            const float kias_opt = kias_of_mach(st.opt.mach, st.dragmn.pressure);
            if (k == 1) {
                rep.line(Free().a(" "));
                rep.line(Free().a("MINIMIZING FUEL/DISTANCE:"));
                const float vt = ktas_opt * kFtPerKnot;
                eopt = io.hopt(1) + vt * vt * 0.5f / kG;
                rep.blank();
                rep.line(Line()
                             .A("OPT ALT= ")
                             .F(7, 0, io.hopt(1))
                             .A(" FT, OPT SPEED = ")
                             .F(7, 4, st.opt.mach)
                             .A("MACH,")
                             .F(7, 0, kias_opt)
                             .A(" KIAS, ")
                             .F(7, 0, ktas_opt)
                             .A("KTAS, MIN (FDOT/V) =")
                             .F(7, 3, io.fbest(1))
                             .A(" $/NM, CRUISE POWER SETG = ")
                             .F(7, 4, st.cost.epr)
                             .A("EPR "));
                rep.line(Line().A(" OPTIMUM CRUISE ENERGY = ").F(8, 0, eopt).X(2).A("FT"));
                log.line(Free().a("writing to 8 in cruzop 5"));
                write_table_record(tab, {io.hopt(1), st.opt.mach, kias_opt, ktas_opt, io.fbest(1), st.cost.epr, eopt,
                                         st.cost.cruise_fuel_flow});
                // Kept in locals because the second pass reuses the same shared fields, while the
                // summary and the inserted row need the fuel-per-distance optimum.
                hopt = io.hopt(1);
                mopt = st.opt.mach;
                epropt = st.cost.epr;
                ffopt = st.cost.cruise_fuel_flow;
                st.energy.lambda = io.fbest(1);
            } else {
                rep.line(Free().a(" "));
                rep.line(Free().a("MINIMIZING FUEL/TIME:"));
                rep.blank();
                rep.line(Line()
                             .A("OPT ALT= ")
                             .F(7, 0, io.hopt(2))
                             .A(" FT, OPT SPEED = ")
                             .F(7, 4, st.opt.mach)
                             .A("MACH,")
                             .F(7, 0, kias_opt)
                             .A(" KIAS, ")
                             .F(7, 0, ktas_opt)
                             .A("KTAS, MIN (FDOT) = ")
                             .F(7, 0, io.fbest(2))
                             .A("#/HR, CRUISE POWER SETG =")
                             .F(7, 4, st.cost.epr)
                             .A("EPR "));
                log.line(Free().a("writing to 8 in cruzop  6"));
                write_table_record(tab, {io.hopt(2), st.opt.mach, kias_opt, ktas_opt, io.fbest(2), st.cost.epr});
            }
        }

        io.cwt(iw) = st.cost.weight;
        io.opte(iw) = eopt;
        io.opth(iw) = hopt;
        io.optm(iw) = mopt;
        io.epr(iw) = epropt;
        io.cstnm(iw) = st.energy.lambda;
        io.fuelfl(iw) = ffopt;
        t.wcru(iw) = st.cost.weight;

        // The optimum row follows the discrete cost minimum.
        const int32_t n = t.ncru(iw);
        // The minimum is sought among the scanned rows only, so this must come before the
        // insertion. Row jjopt keeps its place, and ncru is read afresh afterwards because the
        // table has grown.
        const int32_t jjopt = extra::jtrunc(t.lamcru.col(iw), n);
        const int32_t ins = jjopt + 1;
        insert_cruise_row(st, iw, ins, hopt, ffopt, io.fbest(1), eopt);

        float frac = 0.0f;
        int32_t l = 0;
        int32_t ierr = 0;
        extra::serch1(st.units.report, t.hcru.col(iw), kFitStartAltitude, t.ncru(iw), frac, l, ierr);
        // Searched after the insertion, so istart counts rows of the final table. If the search
        // places 20000 ft at the very end of an interval, the row at its upper end becomes the
        // first one fitted.
        if (frac > kFitStartFraction) ++l;
        const int32_t istart = l;
        const int32_t nh = ins - istart + 1;
        log.line(Free().a("Calling LsqPol, istart,jjopt,nh=").i(istart).i(jjopt).i(nh));
        // The fit stops at jjopt and leaves out the optimum row just inserted; the logged nh
        // includes it and is therefore one larger than the number of rows fitted.
        fit_slope(st, iw, istart, jjopt, ierr == 0, eopt);

        st.cost.weight -= dw;
        // Tested after the work, so the first weight is computed even if it is below wmin. From
        // 150000 down to 120000 in steps of 10000, four weights are computed, and 110000 ends the
        // loop.
        if (st.cost.weight < wmin) break;
        extra::page();
        ++iw;
        if (iw > kMaxCruiseWeights) {
            rep.blank();
            rep.line("DIMENSIONED FOR ONLY TEN DIFFERENT WEIGHTS");
            rep.line(Line().A(" COMPUTING THE ").I(2, iw).A("TH WEIGHT"));
            // The table file is closed with the ten weights computed, so
            // that it is complete and can be read back.
            iw = kMaxCruiseWeights;
            break;
        }
    }

    io.nwt = iw;
    log.line(Free().a("writing to 8 in cruzop 7"));
    // Here the marker stands where the next weight would be and closes the list of weights. The
    // count follows it because the slope record's length depends on it.
    write_table_record(tab, {kEndData});
    write_table_count(tab, io.nwt);
    log.line(Free().a("writing to 8 in cruzop 8"));
    // Takes the pairs straight from the array in the order A, B of weight 1, A, B of weight 2 and
    // so on. Ten weights give 20 values on three lines.
    write_table_record(tab, std::span<const float>(t.abcru.data(), 2 * static_cast<size_t>(io.nwt)));

    extra::page();
    rep.blank();
    rep.line("  CRUISE WT   OPT H      KTAS    OPT MACH    EPR      COST   FUEL FLOW   OPT E");
    rep.line("     LBS       FT                          SETTING    $/NM      #/HR      FT");
    for (int32_t i = 1; i <= io.nwt; ++i) {
        // The atmosphere is computed again at each optimum altitude, because the shared one
        // belongs to the last altitude evaluated; the true airspeed needs the sound speed of its
        // own row.
        air::at62(st, io.opth(i), io.atm);
        st.dragmn.sound_speed = kSoundFactor * std::sqrt(io.atm(3) + st.cost.temp_dev);
        io.ktas(i) = io.optm(i) * st.dragmn.sound_speed / kFtPerKnot;
        log.line(Free().a("writing to 8 in cruzop 9"));
        write_table_record(tab, {io.cwt(i), io.opte(i), io.optm(i), io.opth(i), io.epr(i), io.cstnm(i), io.ktas(i),
                                 io.fuelfl(i)});
        rep.blank();
        rep.line(summary_line(io, i));
    }
    // Nothing has been inserted for a start of cruise at this point, so no row is left out.
    keep_cruise_weights(st, 0);
}

}  // namespace quorvel
