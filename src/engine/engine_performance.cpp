#include "engine/engine_performance.h"

#include <bit>
#include <cmath>

#include "air/atmosphere.h"
#include "io/array.h"
#include "numerics/atmosphere.h"
#include "numerics/constants.h"
#include "numerics/search.h"
#include "state/memo.h"

namespace quorvel::engine {

namespace {

// Maker's corrected fuel flow of one engine, lb/hr, as polynomials in EPR
// (ascending powers), one curve a row:
//   1 Mach 0, 2 Mach 0.4, 3 Mach 0.8 and above (all up to 25,000 ft),
//   4 35,000 ft, 5 45,000 ft.
constexpr int32_t kCoefficients = 6;
constexpr float wf[5][kCoefficients] = {
    {-6053.414f, 3158.016f, 5070.555f, -1103.562f, -889.9834f, 332.9619f},
    {-4155.113f, 2862.128f, 3424.648f, -583.6367f, -632.5012f, 239.0175f},
    {-617.3311f, -743.4917f, 3462.835f, 190.6228f, -750.6321f, 214.6133f},
    {-230.7649f, -428.9509f, 2437.024f, 641.0098f, -678.4924f, 169.6867f},
    {994.3538f, -1921.537f, 2557.642f, 1251.383f, -1011.685f, 230.7005f},
};

// Thrust rows and Mach columns of each TSFC page that the lookup uses.
constexpr int32_t kPages = 9;
constexpr int32_t maxt[kPages] = {30, 30, 30, 30, 30, 30, 28, 29, 29};
constexpr int32_t maxmak[kPages] = {6, 6, 7, 7, 7, 7, 6, 6, 6};

// Columns of the maximum-EPR table in use and rows of the thrust table.
constexpr int32_t kLimitTemps = 13;
constexpr int32_t kLimitAlts = 5;
constexpr int32_t kEprRows = 14;
constexpr int32_t kMachCols = 10;

// Curve c (1..5) at power setting epr.
float curve(int32_t c, float epr) {
    View1<const float> coeff{wf[c - 1], kCoefficients};
    return extra::polye1(epr, kCoefficients, coeff);
}

constexpr float kCruiseRatingMargin = 0.1f;  // EPR below the maximum for cruise rating

// The inlet condition from the standard atmosphere atm at the altitude.
InletCondition inlet_from_atmosphere(const Arr1<float, 4>& atm, float mach, float temp_dev) {
    const float t = atm(3) + temp_dev;
    const float k = 1.0f + 0.2f * (mach * mach);
    InletCondition c;
    c.ttc = k * t - 273.15f;
    c.delta = atm(2) / kPressureSeaLevel;
    c.delta_t = c.delta * std::pow(k, 3.5f);
    c.theta = t / 288.0f;
    return c;
}

// Slot of a condition in the engine condition cache.
uint32_t slot_of(uint32_t alt_bits, uint32_t mach_bits, uint32_t temp_bits) {
    uint64_t h = (static_cast<uint64_t>(alt_bits) << 32 | mach_bits) * 0x9E3779B97F4A7C15ull;
    h ^= temp_bits * 0xC2B2AE3D27D4EB4Full;
    return static_cast<uint32_t>(h >> 40) & (EngineConditionCache::kSlots - 1);
}

}  // namespace

InletCondition inlet_condition(float alt, float mach, float temp_dev) {
    Arr1<float, 4> atm;
    extra::at62(alt, atm);
    return inlet_from_atmosphere(atm, mach, temp_dev);
}

float curve_fuel_flow(const InletCondition& c, float alt, float mach, float epr) {
    float w = 0.0f;
    if (alt > 35000.0f) {
        const float p4 = curve(4, epr);
        w = p4 + (curve(5, epr) - p4) * (alt - 35000.0f) / 10000.0f;
    } else {
        if (mach < 0.4f) {
            const float p1 = curve(1, epr);
            w = p1 + (curve(2, epr) - p1) * mach / 0.4f;
        } else if (mach < 0.8f) {
            const float p2 = curve(2, epr);
            w = p2 + (curve(3, epr) - p2) * (mach - 0.4f) / 0.4f;
        } else {
            w = curve(3, epr);
        }
        if (alt > 25000.0f) w = w + (curve(4, epr) - w) * (alt - 25000.0f) / 10000.0f;
    }
    return kEngines * w * c.delta_t * (0.00223181f * c.ttc + 0.9675897f);
}

namespace {

// The evaluation itself.
// keep, when given, gets what a call at the same condition can take again
// (engepr_again); with_fuel false leaves fuel_flow as it was under the
// makers' curves (which print nothing), for a caller that reads only the
// thrust.
[[gnu::always_inline]] inline void evaluate(State& st, float alt, float mach, float& epr, int32_t irate,
                                            float& thrust, float& fuel_flow, int32_t ifuel,
                                            SameCondition* keep = nullptr, bool with_fuel = true) {
    const auto& b = st.boeing;
    TableHints& hints = st.table_hints;

    // The inlet condition and the maximum power setting depend only on the
    // condition and the engine tables: taken from the run's cache when this
    // condition was evaluated before without a message from the look-up.
    EngineConditionCache& cache = st.engepr_cache;
    const uint32_t alt_bits = std::bit_cast<uint32_t>(alt);
    const uint32_t mach_bits = std::bit_cast<uint32_t>(mach);
    const uint32_t temp_bits = std::bit_cast<uint32_t>(st.cost.temp_dev);
    InletCondition c;
    float eprmax;
    bool quiet = true;  // the condition's look-up printed nothing
    // A trim's condition (keep given): its Mach number is new nearly every
    // time, and the trim's other calls take the condition from keep, so the
    // cache is neither searched nor filled.
    EngineConditionCache::Entry* const e =
        keep != nullptr ? nullptr : &cache.slot[slot_of(alt_bits, mach_bits, temp_bits)];
    if (e != nullptr && e->valid && e->alt_bits == alt_bits && e->mach_bits == mach_bits && e->temp_bits == temp_bits) {
        ++cache.hits;
        c = InletCondition{e->delta, e->delta_t, e->theta, e->ttc};
        eprmax = e->eprmax;
    } else {
        if (e != nullptr) ++cache.misses;
        Arr1<float, 4> atm;
        air::at62(st, alt, atm);
        c = inlet_from_atmosphere(atm, mach, st.cost.temp_dev);
        const int64_t lines_before = st.units.report.lines_written();
        eprmax = extra::value2(st.units.report, b.eprlim_tt, kLimitTemps, c.ttc, b.eprlim_alt, kLimitAlts, alt, b.eprlim,
                               hints.eprlim_tt, hints.eprlim_alt);
        quiet = st.units.report.lines_written() == lines_before;
        if (e != nullptr && quiet) {
            *e = EngineConditionCache::Entry{true,      alt_bits, mach_bits, temp_bits, c.delta,
                                             c.delta_t, c.theta,  c.ttc,     eprmax};
        }
    }
    if (irate == 1) eprmax = eprmax - kCruiseRatingMargin;
    if (epr > eprmax) epr = eprmax;

    float fn_delta;
    if (keep != nullptr) {
        // The condition's part kept when nothing was printed up to here.
        const int64_t lines_before = st.units.report.lines_written();
        int32_t ly = 0;
        float fy = 0.0f;
        fn_delta = extra::value2_keeping_y(st.units.report, b.epr, kEprRows, epr, b.mach, kMachCols, mach, b.thrust_corr,
                                           hints.epr, hints.mach, ly, fy);
        // alt, mach, irate and ifuel are set by the caller (engepr with keep).
        keep->ready = ly != 0 && quiet && st.units.report.lines_written() == lines_before;
        keep->c = c;
        keep->eprmax = eprmax;
        keep->ly = ly;
        keep->fy = fy;
    } else {
        fn_delta = extra::value2(st.units.report, b.epr, kEprRows, epr, b.mach, kMachCols, mach, b.thrust_corr,
                                 hints.epr, hints.mach);
    }
    const float thr_corr = kEngines * fn_delta;
    thrust = thr_corr * c.delta;

    if (ifuel == 1) {
        if (with_fuel) fuel_flow = curve_fuel_flow(c, alt, mach, epr);
    } else if (ifuel == 2) {
        // Page bracket by altitude; outside the pages the search reports it
        // and the edge page is used alone.
        float g = 0.0f;
        int32_t i = 1, ierr = 0;
        extra::serch1(st.units.report, b.tsfc_alt, alt, kPages, g, i, ierr, hints.tsfc_alt);
        if (ierr != 0) {
            const bool above = alt > b.tsfc_alt(kPages);
            i = above ? kPages - 1 : 1;
            g = above ? 1.0f : 0.0f;
        }
        auto page_tsfc = [&](int32_t p) {
            return extra::value2_extrapolated(st.units.report, b.tsfc_thr.col(p), maxt[p - 1], thr_corr, b.tsfc_mach.col(p),
                                              maxmak[p - 1], mach, b.tsfc.page(p), hints.tsfc_thr[p - 1],
                                              hints.tsfc_mach[p - 1]);
        };
        const float si = page_tsfc(i);
        const float si1 = page_tsfc(i + 1);
        fuel_flow = (si + (si1 - si) * g) * thrust * std::sqrt(c.theta);
    }
}

// The evaluation through the memo lent to the run: one made before, with
// these engine data, is handed back; one made now is kept when it printed
// nothing, so that one that has a message to give is made, and gives it,
// every time.
[[gnu::noinline]] void through_memo(State& st, float alt, float mach, float& epr, int32_t irate, float& thrust,
                                    float& fuel_flow, int32_t ifuel) {
    EvaluationMemo& memo = *st.memo;
    if (!st.memo_engine_bound) {
        memo.bind_engine(st.boeing);
        st.memo_engine_bound = true;
    }
    EvaluationMemo::EngineEntry key;
    key.code = EvaluationMemo::engine_code(irate, ifuel);
    if (key.code == 0) {
        evaluate(st, alt, mach, epr, irate, thrust, fuel_flow, ifuel);
        return;
    }
    key.alt = std::bit_cast<uint32_t>(alt);
    key.mach = std::bit_cast<uint32_t>(mach);
    key.epr = std::bit_cast<uint32_t>(epr);
    key.temp = std::bit_cast<uint32_t>(st.cost.temp_dev);
    if (const EvaluationMemo::EngineEntry* e = memo.engine.find(key)) {
        ++memo.engine_hits;
        epr = e->epr_out;
        thrust = e->thrust;
        if (ifuel == 1 || ifuel == 2) fuel_flow = e->fuel_flow;
        return;
    }
    ++memo.engine_misses;
    const int64_t lines = st.units.report.lines_written();
    evaluate(st, alt, mach, epr, irate, thrust, fuel_flow, ifuel);
    if (st.units.report.lines_written() != lines) return;
    key.epr_out = epr;
    key.thrust = thrust;
    key.fuel_flow = (ifuel == 1 || ifuel == 2) ? fuel_flow : 0.0f;
    memo.engine.add(key);
}

}  // namespace

void engepr(State& st, float alt, float mach, float& epr, int32_t irate, float& thrust, float& fuel_flow,
            int32_t ifuel) {
    ++st.engepr_calls;
    st.model_calls.add(ModelCallLog::Kind::engepr, {alt, mach, epr}, irate, ifuel, st.cost.temp_dev, 0);
    if (st.memo != nullptr) {
        through_memo(st, alt, mach, epr, irate, thrust, fuel_flow, ifuel);
        return;
    }
    evaluate(st, alt, mach, epr, irate, thrust, fuel_flow, ifuel);
}

void engepr(State& st, float alt, float mach, float& epr, int32_t irate, float& thrust, float& fuel_flow,
            int32_t ifuel, SameCondition& keep) {
    keep.ready = false;
    keep.alt = alt;
    keep.mach = mach;
    keep.irate = irate;
    keep.ifuel = ifuel;
    ++st.engepr_calls;
    st.model_calls.add(ModelCallLog::Kind::engepr, {alt, mach, epr}, irate, ifuel, st.cost.temp_dev, 0);
    if (st.memo != nullptr) {
        through_memo(st, alt, mach, epr, irate, thrust, fuel_flow, ifuel);
        return;
    }
    evaluate(st, alt, mach, epr, irate, thrust, fuel_flow, ifuel, &keep);
}

void engepr_again(State& st, const SameCondition& keep, float& epr, float& thrust, float& fuel_flow) {
    // Only the makers' curves are taken here: the tabulated TSFC's look-ups
    // depend on the thrust and may print.
    if (!keep.ready || keep.ifuel != 1 || st.memo != nullptr || st.model_calls.on) {
        engepr(st, keep.alt, keep.mach, epr, keep.irate, thrust, fuel_flow, keep.ifuel);
        return;
    }
    const auto& b = st.boeing;
    float e = epr;
    if (e > keep.eprmax) e = keep.eprmax;
    float fn_delta = 0.0f;
    if (!extra::value2_at_y(b.epr, kEprRows, e, b.thrust_corr, keep.ly, keep.fy, st.table_hints.epr, fn_delta)) {
        engepr(st, keep.alt, keep.mach, epr, keep.irate, thrust, fuel_flow, keep.ifuel);
        return;
    }
    ++st.engepr_calls;
    epr = e;
    const float thr_corr = kEngines * fn_delta;
    thrust = thr_corr * keep.c.delta;
    fuel_flow = curve_fuel_flow(keep.c, keep.alt, keep.mach, e);
}

void engepr_thrust(State& st, float alt, float mach, float& epr, int32_t irate, float& thrust, int32_t ifuel) {
    float fuel_flow = 0.0f;
    if (ifuel != 1 || st.memo != nullptr || st.model_calls.on) {
        engepr(st, alt, mach, epr, irate, thrust, fuel_flow, ifuel);
        return;
    }
    ++st.engepr_calls;
    evaluate(st, alt, mach, epr, irate, thrust, fuel_flow, ifuel, nullptr, false);
}

}  // namespace quorvel::engine
