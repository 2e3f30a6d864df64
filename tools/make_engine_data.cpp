// make_engine_data: writes the example engine data file (the layout read by
// engine::cpmep1) for a synthetic low-bypass two-spool turbofan of the class
// that powers a 1960s-70s three-engine narrow-body transport: about
// 15,800 lb of take-off thrust at sea level, static, at EPR 2.16-2.22.
//
//   make_engine_data [output-file]      (standard output when no file is named)
//
// The data are synthetic. They come from a one-dimensional model of the
// engine, in corrected form (thrust over delta, flows over delta_t/sqrt(theta_t)),
// so that every table is a function of EPR and Mach number alone:
//  - corrected airflow grows with the power setting and, at a given EPR, with
//    the ram pressure ratio (the spools run faster behind the choked core);
//  - the mixed exhaust leaves a convergent nozzle at a total pressure
//    ratio and total temperature that rise with EPR; thrust is the gross
//    nozzle thrust (momentum plus pressure term when choked) less ram drag;
//  - idle is a fixed fraction of the take-off airflow at an EPR that falls
//    with Mach number as the fan windmills, so that idle thrust turns
//    slightly negative at high Mach number and low altitude; idle fuel flow
//    scales with delta_t * sqrt(theta_t) from its sea-level static value.
// The maximum EPR is flat-rated up to a total temperature of 30 C (ISA + 15 K
// at sea level, static) and falls by 0.007 per K above it.
// The TSFC chart is derived from the program's own models: for every row
// (thrust of the three engines over delta) and Mach column of a page, the EPR
// is found by inverting the corrected-thrust table written above, and the
// fuel flow of the maker's curves (engine::curve_fuel_flow) at that EPR is
// divided by the thrust and sqrt(theta) of the page's standard day. The two
// fuel-flow models therefore agree up to the interpolation of the chart.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "state/state.h"
#include "engine/engine_performance.h"
#include "io/array.h"
#include "io/format.h"
#include "numerics/atmosphere.h"
#include "numerics/constants.h"

using namespace quorvel;

namespace {

// Gas and unit constants of the engine model (SI inside the model).
constexpr double kGamma = 1.4;
constexpr double kR = 287.05;               // J/(kg K)
constexpr double kTref = 288.15;            // K, sea-level standard temperature
constexpr double kPref = 101325.0;          // Pa, sea-level standard pressure
constexpr double kKgPerLb = 0.45359237;
constexpr double kNewtonPerLbf = 4.4482216;

// Design constants of the synthetic engine.
constexpr double kTakeoffAirflow = 320.0;   // corrected airflow at the reference EPR, lb/s
constexpr double kReferenceEpr = 2.2;       // EPR at which the airflow is kTakeoffAirflow
constexpr double kAirflowExponent = 0.45;   // airflow ~ (EPR - 1)^0.45
constexpr double kRamMatching = 0.33;       // airflow gain per unit rise of the ram pressure ratio
constexpr double kMixedTempRise = 1.1;      // mixed exhaust Tt/Tt2 = 1 + 1.1 (EPR-1)/(EPRref-1)
constexpr double kMixingLoss = 0.97;        // nozzle pt/pt2 = 1 + 0.97 (EPR - 1)
constexpr double kVelocityCoeff = 0.985;    // nozzle velocity coefficient

constexpr double kIdleAirflowFraction = 0.30;  // of kTakeoffAirflow at sea level, static
constexpr double kIdleEprStatic = 1.04;
constexpr double kIdleEprMachDrop = 0.22;      // idle EPR = 1.04 - 0.22 M^2
constexpr double kIdleMixedTemp = 1.35;        // Tt/Tt2 of the idle exhaust
constexpr double kIdleFuelFlowStatic = 1000.0; // lb/hr per engine at sea level, static

// Maximum EPR: flat-rated up to 30 C total temperature, falling above.
constexpr float kFlatRatingTemp = 30.0f;    // deg C
constexpr float kEprLapsePerK = 0.007f;

// Grids.
constexpr float kMachGrid[10] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
constexpr float kIdleAlts[10] = {-2000, 0, 5000, 10000, 15000, 20000, 25000, 30000, 40000, 50000};
constexpr float kLimitTemps[13] = {-80, -65, -50, -35, -20, -5, 10, 20, 30, 45, 60, 80, 100};
constexpr float kLimitAlts[5] = {-2000, 10000, 20000, 35000, 50000};
constexpr float kLimitFlatEpr[5] = {2.16f, 2.18f, 2.20f, 2.22f, 2.22f};
constexpr float kEprRows[14] = {1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f, 2.1f, 2.2f, 2.3f};

// TSFC chart: page altitudes, Mach columns (the lookup uses the first 6 or 7;
// the file's remaining columns repeat the last one in use) and the rows the
// lookup uses per page. Rows
// are spaced geometrically from kRowFirst to kRowLast (thrust of the three
// engines over delta, lb) over the rows in use and continue beyond.
constexpr float kPageAlts[9] = {-2000, 5000, 12000, 19000, 25000, 30000, 35000, 42000, 50000};
constexpr float kPageMachLow[8] = {0.0f, 0.2f, 0.4f, 0.6f, 0.75f, 0.9f, 0.9f, 0.9f};
constexpr float kPageMachMid[8] = {0.0f, 0.15f, 0.3f, 0.45f, 0.6f, 0.75f, 0.9f, 0.9f};
constexpr float kPageMachHigh[8] = {0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.9f, 0.9f};
constexpr int32_t kRowsUsed[9] = {30, 30, 30, 30, 30, 30, 28, 29, 29};
constexpr double kRowFirst = 1500.0;
constexpr double kRowLast = 66000.0;

// DELTA CL section (carried in the file, not used by the program).
constexpr float kDclMach[10] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};

// Net thrust of one engine (lbf) at sea-level standard ambient conditions,
// flight Mach number mach, corrected airflow w2c (lb/s), exhaust total
// temperature ratio tau = Tt/Tt2 and nozzle total pressure ratio ptr = pt/pt2.
// At sea-level standard ambient conditions net thrust equals thrust over delta.
double net_thrust(double w2c, double tau, double ptr, double mach) {
    const double k = 1.0 + 0.5 * (kGamma - 1.0) * mach * mach;
    const double ram = std::pow(k, kGamma / (kGamma - 1.0));  // pt2 / p0
    const double tt2 = kTref * k;
    const double mass = w2c * kKgPerLb * ram / std::sqrt(k);  // kg/s
    const double ttn = tt2 * tau;
    const double ptn = kPref * ram * ptr;
    const double npr = ptn / kPref;
    const double critical = std::pow((kGamma + 1.0) / 2.0, kGamma / (kGamma - 1.0));
    double gross = 0.0;
    if (npr > critical) {
        const double v_throat = kVelocityCoeff * std::sqrt(2.0 * kGamma / (kGamma + 1.0) * kR * ttn);
        const double p_throat = ptn / critical;
        const double flux = ptn * std::sqrt(kGamma / (kR * ttn)) *
                            std::pow(2.0 / (kGamma + 1.0), (kGamma + 1.0) / (2.0 * (kGamma - 1.0)));
        gross = mass * v_throat + mass / flux * (p_throat - kPref);
    } else if (npr > 1.0) {
        const double v = kVelocityCoeff *
                         std::sqrt(2.0 * kGamma / (kGamma - 1.0) * kR * ttn *
                                   (1.0 - std::pow(npr, -(kGamma - 1.0) / kGamma)));
        gross = mass * v;
    }
    const double v0 = mach * std::sqrt(kGamma * kR * kTref);
    return (gross - mass * v0) / kNewtonPerLbf;
}

// Thrust over delta of one engine at a power setting, lb.
double corrected_thrust(double epr, double mach) {
    const double k = 1.0 + 0.2 * mach * mach;
    const double x = std::max(epr - 1.0, 0.0) / (kReferenceEpr - 1.0);
    const double w2c = kTakeoffAirflow * std::pow(x, kAirflowExponent) *
                       (1.0 + kRamMatching * (std::pow(k, 3.5) - 1.0));
    return net_thrust(w2c, 1.0 + kMixedTempRise * x, 1.0 + kMixingLoss * (epr - 1.0), mach);
}

// Idle thrust over delta of one engine at altitude alt (ft), lb; the idle
// spools turn at a fixed physical speed, so the corrected airflow rises as
// the inlet total temperature falls.
double idle_corrected_thrust(double alt, double mach) {
    Arr1<float, 4> atm;
    extra::at62(static_cast<float>(alt), atm);
    const double k = 1.0 + 0.2 * mach * mach;
    const double theta_t = atm(3) * k / kTref;
    const double w2c = kIdleAirflowFraction * kTakeoffAirflow / std::sqrt(theta_t);
    const double epr = kIdleEprStatic - kIdleEprMachDrop * mach * mach;
    return net_thrust(w2c, kIdleMixedTemp, 1.0 + kMixingLoss * (epr - 1.0), mach);
}

// Idle fuel flow of one engine, lb/hr.
double idle_fuel_flow(double alt, double mach) {
    Arr1<float, 4> atm;
    extra::at62(static_cast<float>(alt), atm);
    const double k = 1.0 + 0.2 * mach * mach;
    const double delta_t = atm(2) / kPressureSeaLevel * std::pow(k, 3.5);
    const double theta_t = atm(3) * k / kTref;
    return kIdleFuelFlowStatic * delta_t * std::sqrt(theta_t);
}

double delta_at(double alt) {
    Arr1<float, 4> atm;
    extra::at62(static_cast<float>(alt), atm);
    return atm(2) / kPressureSeaLevel;
}

// Thrust-table column at Mach number mach as the program reads it: linear
// between the Mach columns, held at the edge columns.
double table_thrust(const blocks::boeing& b, int32_t row, double mach) {
    if (mach <= b.mach(1)) return b.thrust_corr(row, 1);
    if (mach >= b.mach(10)) return b.thrust_corr(row, 10);
    int32_t j = 1;
    while (mach > b.mach(j + 1)) ++j;
    const double f = (mach - b.mach(j)) / (b.mach(j + 1) - b.mach(j));
    return b.thrust_corr(row, j) + (b.thrust_corr(row, j + 1) - b.thrust_corr(row, j)) * f;
}

// EPR at which the thrust table gives thrust over delta fn (one engine) at
// Mach number mach; beyond the table the end segments are continued.
double epr_for_thrust(const blocks::boeing& b, double fn, double mach) {
    int32_t i = 1;
    while (i < 13 && fn > table_thrust(b, i + 1, mach)) ++i;
    const double f1 = table_thrust(b, i, mach);
    const double f2 = table_thrust(b, i + 1, mach);
    return b.epr(i) + (b.epr(i + 1) - b.epr(i)) * (fn - f1) / (f2 - f1);
}

void build(blocks::boeing& b) {
    for (int32_t j = 1; j <= 10; ++j) {
        b.mach(j) = kMachGrid[j - 1];
        b.mach_ff(j) = kMachGrid[j - 1];
        b.mach_fn(j) = kMachGrid[j - 1];
        b.dcl_mach(j) = kDclMach[j - 1];
    }
    for (int32_t i = 1; i <= 10; ++i) {
        const double alt = kIdleAlts[i - 1];
        b.alt_idle_thr(i) = kIdleAlts[i - 1];
        b.alt_idle_ff(i) = kIdleAlts[i - 1];
        for (int32_t j = 1; j <= 10; ++j) {
            const double m = kMachGrid[j - 1];
            b.idle_thr(i, j) = static_cast<float>(std::round(10.0 * idle_corrected_thrust(alt, m) * delta_at(alt)) / 10.0);
            b.idle_ff(i, j) = static_cast<float>(std::round(10.0 * idle_fuel_flow(alt, m)) / 10.0);
        }
    }
    for (int32_t j = 1; j <= 5; ++j) b.eprlim_alt(j) = kLimitAlts[j - 1];
    for (int32_t i = 1; i <= 13; ++i) {
        const float tt = kLimitTemps[i - 1];
        b.eprlim_tt(i) = tt;
        for (int32_t j = 1; j <= 5; ++j) {
            const float over = std::max(tt - kFlatRatingTemp, 0.0f);
            b.eprlim(i, j) = std::round(1000.0f * (kLimitFlatEpr[j - 1] - kEprLapsePerK * over)) / 1000.0f;
        }
    }
    for (int32_t i = 1; i <= 14; ++i) {
        b.epr(i) = kEprRows[i - 1];
        for (int32_t j = 1; j <= 10; ++j)
            b.thrust_corr(i, j) = static_cast<float>(std::round(corrected_thrust(kEprRows[i - 1], kMachGrid[j - 1])));
    }
    for (int32_t i = 1; i <= 21; ++i) {
        const float cl = 0.05f * static_cast<float>(i - 1);
        b.dcl_x(i) = cl;
        for (int32_t j = 1; j <= 10; ++j) {
            const float over = std::max(kDclMach[j - 1] - 0.65f, 0.0f);
            b.dcl(i, j) = std::round(-0.4f * cl * over * over * 1.0e5f) / 1.0e5f;
        }
    }
    for (int32_t p = 1; p <= 9; ++p) {
        const double alt = kPageAlts[p - 1];
        b.tsfc_alt(p) = kPageAlts[p - 1];
        const float* machs = p <= 2 ? kPageMachLow : (p <= 6 ? kPageMachMid : kPageMachHigh);
        const double ratio = std::pow(kRowLast / kRowFirst, 1.0 / (kRowsUsed[p - 1] - 1));
        for (int32_t m = 1; m <= 8; ++m) b.tsfc_mach(m, p) = machs[m - 1];
        for (int32_t r = 1; r <= 30; ++r) {
            const double thr = std::round(kRowFirst * std::pow(ratio, r - 1));
            b.tsfc_thr(r, p) = static_cast<float>(thr);
            for (int32_t m = 1; m <= 8; ++m) {
                const float mach = machs[m - 1];
                const engine::InletCondition c = engine::inlet_condition(static_cast<float>(alt), mach, 0.0f);
                const double epr = epr_for_thrust(b, thr / engine::kEngines, mach);
                const double ff = engine::curve_fuel_flow(c, static_cast<float>(alt), mach, static_cast<float>(epr));
                const double tsfc = ff / (thr * c.delta * std::sqrt(c.theta));
                b.tsfc(r, m, p) = static_cast<float>(std::round(tsfc * 1.0e4) / 1.0e4);
            }
        }
    }
}

// The file's lines, in the order engine::cpmep1 reads them. Every numeric
// field is 7 columns with an explicit decimal point, except the DELTA CL
// values, which carry their 5 implied decimals.
class Writer {
public:
    explicit Writer(std::ostream& os) : os_(os) {}
    void title(const std::string& text) { os_ << text.substr(0, 80) << '\n'; }
    Writer& f(int d, float x) {
        const std::string s = fmt_f(7, d, x);
        if (s.find('*') != std::string::npos) fail(x);
        line_ += s;
        return *this;
    }
    Writer& implied(int d, float x) {
        const std::string s = fmt_i(7, std::lround(x * std::pow(10.0f, static_cast<float>(d))));
        if (s.find('*') != std::string::npos) fail(x);
        line_ += s;
        return *this;
    }
    void end() {
        os_ << line_ << '\n';
        line_.clear();
    }
    bool failed() const { return failed_; }

private:
    void fail(float x) {
        std::fprintf(stderr, "make_engine_data: value %g does not fit a 7-column field\n", static_cast<double>(x));
        failed_ = true;
    }
    std::ostream& os_;
    std::string line_;
    bool failed_ = false;
};

void write(const blocks::boeing& b, Writer& w) {
    w.title("SYNTHETIC ENGINE DATA (NOT FROM ANY MANUFACTURER): LOW-BYPASS TWO-SPOOL TURBOFAN");
    w.title("IDLE NET THRUST PER ENGINE, LB.  ROWS: ALTITUDE FT.  COLUMNS: MACH NUMBER");
    for (int32_t j = 1; j <= 10; ++j) w.f(3, b.mach(j));
    w.end();
    for (int32_t i = 1; i <= 10; ++i) {
        w.f(1, b.alt_idle_thr(i));
        for (int32_t j = 1; j <= 10; ++j) w.f(1, b.idle_thr(i, j));
        w.end();
    }
    w.title("SYNTHETIC IDLE FUEL FLOW PER ENGINE, LB/HR.  ROWS: ALTITUDE FT.  COLUMNS: MACH");
    for (int32_t j = 1; j <= 10; ++j) w.f(3, b.mach_ff(j));
    w.end();
    for (int32_t i = 1; i <= 10; ++i) {
        w.f(1, b.alt_idle_ff(i));
        for (int32_t j = 1; j <= 10; ++j) w.f(1, b.idle_ff(i, j));
        w.end();
    }
    w.title("SYNTHETIC MAXIMUM EPR, FLAT-RATED TO 30 C TOTAL TEMPERATURE (ISA+15 K AT SLS)");
    w.title("ROWS: TOTAL AIR TEMPERATURE DEG C.  COLUMNS: ALTITUDE FT");
    for (int32_t j = 1; j <= 5; ++j) w.f(0, b.eprlim_alt(j));
    w.end();
    for (int32_t i = 1; i <= 13; ++i) {
        w.f(3, b.eprlim_tt(i));
        for (int32_t j = 1; j <= 5; ++j) w.f(3, b.eprlim(i, j));
        w.end();
    }
    w.title("SYNTHETIC CORRECTED NET THRUST FN/DELTA PER ENGINE, LB. ROWS: EPR. COLUMNS: MACH");
    for (int32_t j = 1; j <= 10; ++j) w.f(3, b.mach_fn(j));
    w.end();
    for (int32_t i = 1; i <= 14; ++i) {
        w.f(2, b.epr(i));
        for (int32_t j = 1; j <= 10; ++j) w.f(0, b.thrust_corr(i, j));
        w.end();
    }
    w.title("SYNTHETIC DELTA CL (CARRIED FOR COMPLETENESS; NOT USED BY THE PROGRAM)");
    w.title("ROWS: LIFT COEFFICIENT.  COLUMNS: MACH NUMBER.  VALUES WITH 5 IMPLIED DECIMALS");
    for (int32_t j = 1; j <= 10; ++j) w.f(3, b.dcl_mach(j));
    w.end();
    for (int32_t i = 1; i <= 21; ++i) {
        w.implied(5, b.dcl_x(i));
        for (int32_t j = 1; j <= 10; ++j) w.implied(5, b.dcl(i, j));
        w.end();
    }
    for (int32_t p = 1; p <= 9; ++p) {
        w.f(0, b.tsfc_alt(p));
        for (int32_t m = 1; m <= 8; ++m) w.f(4, b.tsfc_mach(m, p));
        w.end();
        for (int32_t r = 1; r <= 30; ++r) {
            w.f(0, b.tsfc_thr(r, p));
            for (int32_t m = 1; m <= 8; ++m) w.f(4, b.tsfc(r, m, p));
            w.end();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: make_engine_data [output-file]\n");
        return 2;
    }
    auto b = std::make_unique<blocks::boeing>();
    build(*b);
    std::ofstream file;
    if (argc == 2) {
        file.open(argv[1]);
        if (!file) {
            std::fprintf(stderr, "make_engine_data: cannot create %s\n", argv[1]);
            return 1;
        }
    }
    Writer w(argc == 2 ? static_cast<std::ostream&>(file) : std::cout);
    write(*b, w);
    return w.failed() ? 1 : 0;
}
