#include "trajectory/pccomp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "cruise/cruise_point.h"
#include "io/format.h"
#include "io/stop.h"
#include "numerics/paging.h"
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
constexpr int32_t kMaxRaises = 20;        // bracketed: raises of a first flight that is too long
constexpr int32_t kMaxStops = 30;         // bracketed: flights not flyable before the run stops on one

enum FitMethod : int32_t { kLinearNext = 1, kReciprocalNext = 2 };

// The iteration cannot go on: say why, then end the run like every other end.
[[noreturn]] void stop_iteration(State& st, std::string_view why) {
    st.units.report.blank();
    const Line line = Line().A(" COST ITERATION STOPPED: ").A(why);
    st.units.report.line(line);
    throw stopped_without_result({line.str()});
}

// The first step that leaves the fitted iteration says which rule it took,
// once per run.
void note_step(State& st, std::string_view rule) {
    auto& p = st.pccomp;
    if (p.noted != 0) return;
    p.noted = 1;
    st.units.report.line(Line().A(" BRACKETED STEP: ").A(rule));
}

// Finds the bracket of the trip range in range(1 ... ipc) and makes room
// for the next flight at ins = L + 1; ins keeps the nearest point above the
// range, L the nearest below. Returns the search's fraction.
float open_slot(State& st, int32_t ipc, float trip_range, int32_t& l) {
    auto& p = st.pccomp;
    float f = 0.0f;
    int32_t ierr = 0;
    l = 0;
    extra::serch1(st.units.report, p.range, trip_range, ipc, f, l, ierr);
    if (ierr != 0) stop_iteration(st, "THE TRIP RANGE IS NOT BRACKETED BY THE DISTANCES FLOWN");
    p.ins = l + 1;
    const int32_t isum = p.ins + ipc;
    st.units.log.line(Free().a("at 353 in pccomp, ipc,insert,isum=").i(ipc).i(l).i(isum));
    for (int32_t i = ipc; i >= p.ins; --i) {
        p.costpc(i + 1) = p.costpc(i);
        p.range(i + 1) = p.range(i);
    }
    return f;
}

// The fitted pc of the update, once room is made at ins with l below it.
// A fit that cannot be made (equal distances) stops the run, or in the
// bracketed iteration gives NaN for the caller to replace.
float fitted(State& st, int32_t ipc, float rrange, float trip_range, int32_t l, float f) {
    auto& p = st.pccomp;
    auto& costpc = p.costpc;
    auto& range = p.range;
    const int32_t ins = p.ins;
    const float d_lo = trip_range - range(l);
    const float d_hi = range(ins) - trip_range;
    const auto no_fit = [&]() -> float {
        if (p.bracketed != 0) return NAN;
        stop_iteration(st, "TWO FLIGHTS OF THE FIT HAVE THE SAME DISTANCE");
    };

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
    if (r1 == r2) return no_fit();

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
        if (d == 0.0f) return no_fit();
        const float a = (c1 * x2 - c2 * x1) / d;
        const float b = (c2 * (x1 * x1) - c1 * (x2 * x2)) / d;
        return a * (x * x) + b * x;
    }
    const float d = x1 - x2;
    if (d == 0.0f) return no_fit();
    const float a = (c1 - c2) / d;
    const float b = (c2 * x1 - c1 * x2) / d;
    p.fit_method = kLinearNext;
    return a * x + b;
}

void set_bracket(State& st, float long_pc, float long_dist, float short_pc, float short_dist) {
    auto& p = st.pccomp;
    p.has_bracket = 1;
    p.has_long = 1;
    p.long_flown = 1;
    p.short_flown = 1;
    p.long_side_pc = long_pc;
    p.long_side_dist = long_dist;
    p.short_side_pc = short_pc;
    p.short_side_dist = short_dist;
}

bool strictly_inside(const State& st, float pc) {
    const auto& p = st.pccomp;
    return std::isfinite(pc) && pc > std::min(p.long_side_pc, p.short_side_pc) &&
           pc < std::max(p.long_side_pc, p.short_side_pc);
}

// A new flight replaces the bracket's end on its side of the range when it
// was flown inside the bracket (so the bracket narrows), or when it lies
// nearer the range than that end.
void narrow_bracket(State& st, float pc, float dist, float trip_range) {
    auto& p = st.pccomp;
    if (p.has_bracket == 0) return;
    const bool inside = strictly_inside(st, pc);
    if (dist > trip_range) {
        if (inside || p.long_flown == 0 || dist - trip_range < p.long_side_dist - trip_range) {
            p.long_side_pc = pc;
            p.long_side_dist = dist;
            p.long_flown = 1;
        }
    } else if (inside || p.short_flown == 0 || trip_range - dist < trip_range - p.short_side_dist) {
        p.short_side_pc = pc;
        p.short_side_dist = dist;
        p.short_flown = 1;
    }
}

// The middle of the bracket's percentages: one end flies too far, the other
// not far enough, so a percentage between them meets the range wherever the
// distance flown is continuous in the percentage.
float bisected(const State& st) {
    const auto& p = st.pccomp;
    return 0.5f * (p.long_side_pc + p.short_side_pc);
}

// The bracketed iteration only halves its bracket: past the fitted
// iteration's ten flights, or once a flight was not flyable.
bool bisect_only(const State& st, int32_t ipc) {
    const auto& p = st.pccomp;
    return p.bracketed != 0 && p.has_bracket != 0 && (ipc >= kMaxIterations || p.stops > 0);
}

// The newest flight, at ins, moved to its place in the order of distance.
void reorder_newest(State& st, int32_t ipc) {
    auto& p = st.pccomp;
    int32_t i = p.ins;
    while (i > 1 && p.range(i) < p.range(i - 1)) {
        std::swap(p.range(i), p.range(i - 1));
        std::swap(p.costpc(i), p.costpc(i - 1));
        --i;
    }
    while (i < ipc && p.range(i) > p.range(i + 1)) {
        std::swap(p.range(i), p.range(i + 1));
        std::swap(p.costpc(i), p.costpc(i + 1));
        ++i;
    }
    p.ins = i;
}

std::string decimal_text(float v) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    return std::string(digits, end);
}

std::string distance_jump_message(const DistanceJumpResult& j) {
    return "the distance flown jumps from " + decimal_text(j.long_distance) + " NM at " +
           decimal_text(j.long_pc) + " % to " + decimal_text(j.short_distance) + " NM at " +
           decimal_text(j.short_pc) + " %, across the trip range";
}

// The bracket holds no percentage between its ends: they are adjacent
// floats (or one end is the middle).
bool bracket_closed(const State& st) {
    const auto& p = st.pccomp;
    const float m = bisected(st);
    return m == p.long_side_pc || m == p.short_side_pc;
}

// No flight with a cruise is short enough for the trip: the bracketed
// iteration asks for it without a cruise at at_pc, which pc is set to
// (returnCode kFlyWithoutCruise; the run flies it, trajectory/voptrj.h);
// the shortest flight with a cruise is kept for the report.
void ask_without_cruise(State& st, float& pc, float at_pc, float shortest, int32_t& returnCode) {
    auto& p = st.pccomp;
    p.shortest_dist = shortest;
    pc = at_pc;
    returnCode = kFlyWithoutCruise;
}

// The next flight is the final pass, its cruise filling the range.
void make_final_pass(int32_t& more, int32_t& ivpi) {
    more = 0;
    if (ivpi == 1) ivpi = 2;
}

// The distance flown jumps across the range between the bracket's two
// adjacent percentages. The flight nearer the range is the result: when it
// is the flight just flown the run ends here, otherwise it is flown again.
void distance_jump(State& st, float& pc, float dist, float trip) {
    auto& p = st.pccomp;
    auto& r = st.result;
    r.has_jump = true;
    r.jump = {p.long_side_pc, p.long_side_dist, p.short_side_pc, p.short_side_dist};
    const bool long_nearer = p.long_side_dist - trip <= trip - p.short_side_dist;
    const float keep = long_nearer ? p.long_side_pc : p.short_side_pc;
    st.units.report.line(Line()
                             .A(" DISTANCE JUMP: COST PERCENTAGES")
                             .F(14, 8, p.long_side_pc)
                             .A(" AND")
                             .F(14, 8, p.short_side_pc)
                             .A(" FLY")
                             .F(10, 2, p.long_side_dist)
                             .A(" AND")
                             .F(10, 2, p.short_side_dist)
                             .A(" NM; THE NEARER IS KEPT"));
    if (keep == pc && dist == (long_nearer ? p.long_side_dist : p.short_side_dist))
        throw OrderlyStop{exit_orderly, Ending::distance_jump, distance_jump_message(r.jump)};
    p.jump = 1;
    pc = keep;
}


}  // namespace

float flyable_pc_cap(const State& st) {
    const auto& vt = st.vtrcru;
    const int32_t nw = tabulated_weights(st);
    float cap = 0.0f;
    bool any = false;
    for (int32_t iw = 1; iw <= nw; ++iw) {
        const int32_t n = vt.ncru(iw);
        if (n < 2) continue;
        const int32_t jopt = extra::jtrunc(vt.lamcru.col(iw), n);
        if (jopt < 2 || vt.lamcru(jopt, iw) <= 0.0f) continue;
        const float c = 100.0f * (vt.lamcru(1, iw) / vt.lamcru(jopt, iw) - 1.0f);
        if (!std::isfinite(c)) continue;
        if (!any || c < cap) cap = c;
        any = true;
    }
    return any ? cap : 0.0f;
}

void pccomp(State& st, float& pc, int32_t& ipc, float rrange, float trip_range, float dist, int32_t& returnCode,
            int32_t& ivpi, int32_t& more) {
    auto& p = st.pccomp;
    const bool bracketed = p.bracketed != 0;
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
        IterationStep step = p.next_step;
        if (st.result.iterations.empty()) step = IterationStep::start;
        else if (more == 0) step = IterationStep::final_pass;
        st.result.iterations.push_back({pc, dist, t.total.fuel, t.total.time, t.total.cost, step});
    }
    p.next_step = IterationStep::fit;

    // The nearer flight of a distance jump, flown again: the run's result.
    if (p.jump != 0) throw OrderlyStop{exit_orderly, Ending::distance_jump, distance_jump_message(st.result.jump)};
    if (ipc >= kMaxIterations) {
        if (!bracketed || ipc >= kBracketedIterations) throw OrderlyStop{exit_orderly, Ending::iteration_limit};
        if (ipc == kMaxIterations) note_step(st, "ITERATION LIMIT RAISED TO 60, THE BRACKET HALVED FROM HERE ON");
    }
    if (more == 0) throw OrderlyStop{exit_orderly, Ending::final_pass};
    if (!std::isfinite(dist)) stop_iteration(st, "THE DISTANCE FLOWN IS NOT A NUMBER");

    bool bisect = false;
    switch (std::min(ipc, 3)) {
        case 1:
            if (bracketed && p.raises > 0) {
                // A raised percentage: stop raising once a flight is not too long.
                p.shortest_dist = std::min(p.shortest_dist, dist);
                if (dist > trip_range + kConverged) {
                    if (p.has_bracket != 0) {
                        // Between a flight too long and a percentage not
                        // flyable: this flight is the new long end.
                        p.long_side_pc = pc;
                        p.long_side_dist = dist;
                        if (bracket_closed(st)) return ask_without_cruise(st, pc, pc, dist, returnCode);
                        pc = bisected(st);
                        p.next_step = IterationStep::bisection;
                        return;
                    }
                    if (p.raises >= kMaxRaises || pc >= p.pc_cap)
                        return ask_without_cruise(st, pc, pc, p.shortest_dist, returnCode);
                    p.long_side_pc = pc;
                    p.long_side_dist = dist;
                    pc = std::min(std::max(2.0f * pc, pc + 1.0f), p.pc_cap);
                    ++p.raises;
                    p.next_step = IterationStep::raised;
                    return;
                }
                if (std::fabs(dist - trip_range) <= kConverged) throw OrderlyStop{exit_orderly, Ending::converged};
                // The range lies between this flight and the last one too long.
                const float long_pc = p.long_side_pc, long_dist = p.long_side_dist;
                p.costpc(1) = pc;
                p.range(1) = dist;
                p.costpc(2) = long_pc;
                p.range(2) = long_dist;
                set_bracket(st, long_pc, long_dist, pc, dist);
                p.first_interp_used = 0;
                p.fit_method = kLinearNext;
                ipc = 2;
                break;
            }
            p.costpc(1) = pc;
            p.range(1) = dist;
            if (dist >= trip_range) {
                // Raised only when the flight is more than the tolerance too
                // long and a higher percentage is still flyable.
                if (!bracketed || dist <= trip_range + kConverged)
                    throw OrderlyStop{exit_orderly, Ending::first_flight_longer};
                if (pc >= p.pc_cap) return ask_without_cruise(st, pc, pc, dist, returnCode);
                note_step(st, "FIRST FLIGHT LONGER THAN THE TRIP, COST PERCENTAGE RAISED");
                p.has_long = 1;
                p.long_side_pc = pc;
                p.long_side_dist = dist;
                p.shortest_dist = dist;
                pc = std::min(std::max(2.0f * pc, pc + 1.0f), p.pc_cap);
                p.raises = 1;
                p.next_step = IterationStep::raised;
                return;
            }
            ipc = 2;
            pc = kSecondTrial;
            p.costpc(2) = kSecondTrial;
            p.first_interp_used = 0;
            p.fit_method = kLinearNext;
            p.next_step = IterationStep::second_trial;
            return;
        case 2:
            p.range(2) = dist;
            if (std::fabs(trip_range - dist) <= kConverged) throw OrderlyStop{exit_orderly, Ending::converged};
            if (dist <= trip_range + kConverged) {
                // Even a nearly optimal cruise falls short: fly once more
                // with the cruise filling the range.
                make_final_pass(more, ivpi);
                returnCode = 1;
                return;
            }
            set_bracket(st, p.costpc(2), dist, p.costpc(1), p.range(1));
            break;
        default: {
            if (std::fabs(dist - trip_range) < kConverged) throw OrderlyStop{exit_orderly, Ending::converged};
            narrow_bracket(st, pc, dist, trip_range);
            if (bisect_only(st, ipc)) break;
            // The new distance must lie between its neighbours, or the
            // tables lose the order the search and the fits rely on: it is
            // put in its place, and the next pc halves the bracket.
            const int32_t ins = p.ins;
            p.range(ins) = dist;
            if ((ins > 1 && dist < p.range(ins - 1)) || (ins < ipc && dist > p.range(ins + 1))) {
                reorder_newest(st, ipc);
                note_step(st, "THE NEW DISTANCE BREAKS THE ORDER OF THE DISTANCES FLOWN, BRACKET HALVED");
                bisect = true;
            }
            break;
        }
    }

    // A bracket with no percentage left between its ends: a jump when both
    // are flights; with a percentage not flyable at the short end the
    // long flight is the shortest with a cruise, and with one at the long
    // end the short one is flown again with the cruise filling the range.
    if (bracketed && p.has_bracket != 0 && bracket_closed(st)) {
        if (p.long_flown != 0 && p.short_flown != 0) {
            distance_jump(st, pc, dist, trip_range);
            return;
        }
        if (p.long_flown != 0) return ask_without_cruise(st, pc, p.long_side_pc, p.long_side_dist, returnCode);
        pc = p.short_side_pc;
        make_final_pass(more, ivpi);
        return;
    }
    // Past the fitted iteration's ten flights, and once a flight was not
    // flyable, every step halves the bracket (the tables of the fits are
    // no longer kept).
    if (bisect_only(st, ipc)) {
        pc = bisected(st);
        p.next_step = IterationStep::bisection;
        ipc = ipc + 1;
        return;
    }

    int32_t l = 0;
    const float f = open_slot(st, ipc, trip_range, l);
    float next = 0.0f;
    if (bisect) {
        next = bisected(st);
        p.next_step = IterationStep::bisection;
    } else {
        next = fitted(st, ipc, rrange, trip_range, l, f);
        if (bracketed && !strictly_inside(st, next)) {
            note_step(st, "FITTED COST PERCENTAGE OUTSIDE THE BRACKET, BRACKET HALVED");
            next = bisected(st);
            p.next_step = IterationStep::bisection;
        }
    }
    if (!std::isfinite(next)) stop_iteration(st, "THE FIT GAVE A COST PERCENTAGE THAT IS NOT A NUMBER");
    p.costpc(p.ins) = next;
    pc = next;
    ipc = ipc + 1;
}

int32_t pccomp_not_flyable(State& st, float& pc, int32_t& ipc, int32_t& more, const OrderlyStop& stop) {
    auto& p = st.pccomp;
    // Not the bracketed iteration, a flight already final, or too many
    // stops: the stop is the run's end.
    if (p.bracketed == 0 || more == 0 || p.jump != 0 || p.stops >= kMaxStops || ipc + p.stops >= kBracketedIterations)
        throw stop;
    ++p.stops;
    note_step(st, "A FLIGHT THAT STOPS IS NOT FLYABLE AT ITS PERCENTAGE, BRACKET NARROWED");
    st.units.report.line(Line().A(" COST PERCENTAGE").F(10, 2, pc).A(" NOT FLYABLE: BRACKET NARROWED ON ITS SIDE"));
    if (p.has_bracket != 0) {
        // Inside the bracket: the percentage takes the place of the end
        // that is already not flyable, or else of the end at the higher
        // percentage (flights there burn more fuel, which is what leaves a
        // flight without a profile or outside the cruise table).
        const bool short_is_higher = p.short_side_pc > p.long_side_pc;
        const bool replace_short = p.short_flown == 0 ? true : p.long_flown == 0 ? false : short_is_higher;
        if (replace_short) {
            p.short_side_pc = pc;
            p.short_flown = 0;
        } else {
            p.long_side_pc = pc;
            p.long_flown = 0;
        }
        if (p.long_flown == 0 && p.short_flown == 0) throw stop;
        if (bracket_closed(st)) {
            // No percentage left to try on that side.
            if (p.long_flown == 0) {
                pc = p.short_side_pc;
                make_final_pass(more, st.io.vpi_flag);
                return 0;
            }
            int32_t code = 0;
            ask_without_cruise(st, pc, p.long_side_pc, p.long_side_dist, code);
            return code;
        }
    } else if (p.has_long != 0) {
        // A raised percentage: the trip lies between the last flight too
        // long and this one.
        p.has_bracket = 1;
        p.short_side_pc = pc;
        p.short_side_dist = 0.0f;
        p.short_flown = 0;
        if (bracket_closed(st)) {
            int32_t code = 0;
            ask_without_cruise(st, pc, p.long_side_pc, p.long_side_dist, code);
            return code;
        }
    } else if (ipc == 2) {
        // The 1 % trial after a first flight too short: the bracket lies
        // between the two.
        p.has_bracket = 1;
        p.has_long = 1;
        p.long_side_pc = pc;
        p.long_side_dist = 0.0f;
        p.long_flown = 0;
        p.short_side_pc = p.costpc(1);
        p.short_side_dist = p.range(1);
        p.short_flown = 1;
        pc = bisected(st);
        p.costpc(2) = pc;
        p.next_step = IterationStep::bisection;
        return 0;
    } else {
        // No flight flown yet: nothing to narrow.
        throw stop;
    }
    pc = bisected(st);
    p.next_step = IterationStep::bisection;
    return 0;
}

}  // namespace quorvel
