#include "trajectory/pccomp.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "io/format.h"
#include "io/stop.h"
#include "numerics/search.h"

namespace quorvel {

namespace {

constexpr int32_t kMaxIterations = 10;    // iteration limit and table size
constexpr float kConverged = 5.0f;        // NM between flight and range that ends the run
constexpr float kSecondTrial = 1.0f;      // pc of the second flight, per cent
constexpr float kWideBracket = 100.0f;    // NM on both sides for the plain interpolation
constexpr float kMarginHigh = 20.0f;      // NM, point choice when pc is above kQuadraticPc
constexpr float kMarginLow = 10.0f;       // NM, otherwise
constexpr float kQuadraticPc = 2.0f;      // pc above which the reciprocal fit is quadratic
constexpr float kClosePc = 0.2f;          // two pc values this close are fitted linearly

enum FitMethod : int32_t { kLinearNext = 1, kReciprocalNext = 2 };

// The iteration cannot go on: say why, then end the run like every other end.
[[noreturn]] void stop_iteration(State& st, std::string_view why) {
    st.units.report.blank();
    const Line line = Line().A(" COST ITERATION STOPPED: ").A(why);
    st.units.report.line(line);
    throw stopped_without_result({line.str()});
}

// The new pc of the update; the tables hold ipc + 1 entries once room is made.
float update(State& st, int32_t ipc, float rrange, float trip_range) {
    auto& p = st.pccomp;
    auto& costpc = p.costpc;
    auto& range = p.range;

    float f = 0.0f;
    int32_t l = 0, ierr = 0;
    extra::serch1(st.units.report, range, trip_range, ipc, f, l, ierr);
    if (ierr != 0) stop_iteration(st, "THE TRIP RANGE IS NOT BRACKETED BY THE DISTANCES FLOWN");
    p.ins = l + 1;
    const int32_t isum = p.ins + ipc;
    st.units.log.line(Free().a("at 353 in pccomp, ipc,insert,isum=").i(ipc).i(l).i(isum));

    // Make room at ins; ins keeps the nearest point above the range.
    for (int32_t i = ipc; i >= p.ins; --i) {
        costpc(i + 1) = costpc(i);
        range(i + 1) = range(i);
    }
    const int32_t ins = p.ins;
    const float d_lo = trip_range - range(l);
    const float d_hi = range(ins) - trip_range;

    if (d_hi > kWideBracket && d_lo > kWideBracket && p.first_interp_used == 0) {
        p.first_interp_used = 1;
        return costpc(l) + (costpc(ins) - costpc(l)) * f;
    }

    // Two points: the bracket, or two on one side when the second point on
    // that side is much closer than the point on the other.
    int32_t i_lo = l, i_hi = ins;
    const float margin = costpc(l) > kQuadraticPc ? kMarginHigh : kMarginLow;
    if (l > 1 && (trip_range - range(l - 1)) + margin < d_hi) {
        i_hi = l - 1;
    } else if (ins < ipc && (range(ins + 2) - trip_range) + margin < d_lo) {
        i_lo = ins + 2;
    }
    const float c1 = costpc(i_lo), c2 = costpc(i_hi);
    const float r1 = range(i_lo), r2 = range(i_hi);
    if (r1 == r2) stop_iteration(st, "TWO FLIGHTS OF THE FIT HAVE THE SAME DISTANCE");

    if (std::fabs(c1 - c2) <= kClosePc || p.fit_method == kLinearNext) {
        const float pc = c1 + (trip_range - r1) * (c2 - c1) / (r2 - r1);
        if (pc > 0.0f) {
            p.fit_method = kReciprocalNext;
            return pc;
        }
    }

    const float x1 = 1.0f / r1, x2 = 1.0f / r2, x = rrange;
    if (costpc(l) > kQuadraticPc) {
        const float d = x1 * x2 * (x1 - x2);
        if (d == 0.0f) stop_iteration(st, "TWO FLIGHTS OF THE FIT HAVE THE SAME DISTANCE");
        const float a = (c1 * x2 - c2 * x1) / d;
        const float b = (c2 * (x1 * x1) - c1 * (x2 * x2)) / d;
        return a * (x * x) + b * x;
    }
    const float d = x1 - x2;
    if (d == 0.0f) stop_iteration(st, "TWO FLIGHTS OF THE FIT HAVE THE SAME DISTANCE");
    const float a = (c1 - c2) / d;
    const float b = (c2 * x1 - c1 * x2) / d;
    p.fit_method = kLinearNext;
    return a * x + b;
}

}  // namespace

void pccomp(State& st, float& pc, int32_t& ipc, float rrange, float trip_range, float dist, int32_t& returnCode,
            int32_t& ivpi, int32_t& more) {
    auto& p = st.pccomp;
    st.units.log.line(Free().a("Entering PcComp, ipc=").i(ipc));
    returnCode = 0;
    st.units.report.blank();
    st.units.report.line(Line().A("cost (% over lambda) = ").X(2).F(10, 2, pc).A("No of iterations = ").I(5, ipc - 2));

    // The flight just assembled is the one this call takes.
    {
        TrajectoryResult& t = st.result.trajectory;
        t.pc = pc;
        t.taken = true;
        t.iterations = ipc - 2;
        st.result.iterations.push_back({pc, dist, t.total.fuel, t.total.time, t.total.cost});
    }

    if (ipc >= kMaxIterations) throw OrderlyStop{exit_orderly, Ending::iteration_limit};
    if (more == 0) throw OrderlyStop{exit_orderly, Ending::final_pass};
    if (!std::isfinite(dist)) stop_iteration(st, "THE DISTANCE FLOWN IS NOT A NUMBER");

    switch (std::min(ipc, 3)) {
        case 1:
            p.costpc(1) = pc;
            p.range(1) = dist;
            if (dist >= trip_range) throw OrderlyStop{exit_orderly, Ending::first_flight_longer};
            ipc = 2;
            pc = kSecondTrial;
            p.costpc(2) = kSecondTrial;
            p.first_interp_used = 0;
            p.fit_method = kLinearNext;
            return;
        case 2:
            p.range(2) = dist;
            if (std::fabs(trip_range - dist) <= kConverged) throw OrderlyStop{exit_orderly, Ending::converged};
            if (dist <= trip_range + kConverged) {
                // Even a nearly optimal cruise falls short: fly once more
                // with the cruise filling the range.
                more = 0;
                if (ivpi == 1) ivpi = 2;
                returnCode = 1;
                return;
            }
            break;
        default: {
            if (std::fabs(dist - trip_range) < kConverged) throw OrderlyStop{exit_orderly, Ending::converged};
            // The new distance must lie between its neighbours, or the
            // tables lose the order the search and the fits rely on.
            const int32_t ins = p.ins;
            if ((ins > 1 && dist < p.range(ins - 1)) || (ins < ipc && dist > p.range(ins + 1))) {
                p.range(ins) = dist;
                stop_iteration(st, "THE NEW DISTANCE BREAKS THE ORDER OF THE DISTANCES FLOWN");
            }
            p.range(ins) = dist;
            break;
        }
    }

    const float next = update(st, ipc, rrange, trip_range);
    if (!std::isfinite(next)) stop_iteration(st, "THE FIT GAVE A COST PERCENTAGE THAT IS NOT A NUMBER");
    p.costpc(p.ins) = next;
    pc = next;
    ipc = ipc + 1;
}

}  // namespace quorvel
