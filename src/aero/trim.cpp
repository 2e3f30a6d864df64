#include "aero/trim.h"

#include <bit>
#include <cmath>

#include "aero/drag.h"
#include "aero/lift.h"
#include "air/atmosphere.h"
#include "engine/engine_performance.h"
#include "io/format.h"
#include "numerics/constants.h"
#include "state/memo.h"

namespace quorvel {

namespace {

constexpr float kAlfaMin = -5.0f;        // lowest admissible angle of attack, deg
constexpr float kAlfaMax = 25.0f;        // highest admissible angle of attack, deg
constexpr float kSlopeStart = 41000.0f;  // starting dT/dEPR, lb per unit EPR
constexpr float kEprCeiling = 2.4f;      // power setting at which the thrust limit is tested
constexpr float kForceTol = 4.0f;        // lb, force and thrust balance
constexpr float kForceTolWide = 25.0f;   // lb, accepted with the TSFC model high up
constexpr float kAltWideTol = 35000.0f;  // ft, above which the wide tolerance applies
constexpr float kForceTolStall = 20.0f;  // lb, accepted when the power setting is held
constexpr float kPenaltyFuelFlow = 1.0e6f;  // lb/hr, for an unbalanced held power setting
constexpr int32_t kTsfcModel = 2;

// The trim itself; required_set tells whether it set the required thrust.
[[gnu::always_inline]] inline void evaluate(State& st, float& epr, float v, float h, float w, int32_t irate, float& gamma, float& alpha,
              float& fuel_flow, int32_t& ierr, TrimLimits limits, bool& required_set) {
    auto& rite = st.rite;
    auto& dm = st.dragmn;
    ierr = 0;

    // Non-standard-day atmosphere at h.
    Arr1<float, 4> atm;
    air::at62(st, h, atm);
    dm.temp = atm(3) + st.cost.temp_dev;
    dm.rho = atm(2) / (dm.temp * kGasConstant);
    dm.sound_speed = std::sqrt(dm.temp) * kSoundFactor;

    float s = kSlopeStart;

    rite.qbar = v * dm.rho * v / 2.0f;
    const float qs = rite.qbar * kWingArea;
    rite.mach = v / dm.sound_speed;

    rite.cl = clift(st, rite.mach, h);
    // Every engine call of the trim is at this condition: the secant's take
    // what depends on the condition alone from the first.
    engine::SameCondition condition;
    engine::engepr(st, h, rite.mach, epr, irate, rite.thrust, fuel_flow, dm.fuel_model, condition);

    const float gam = gamma / kDegPerRad;
    const float cos_gam = std::cos(gam);
    const float sin_gam = std::sin(gam);

    for (int32_t pass = 1;; ++pass) {
        if (pass > limits.passes) {
            st.units.report.line(Line()
                                     .A(" trim not balanced within")
                                     .I(4, limits.passes)
                                     .A(" passes, net force, required thrust=")
                                     .F(15, 0, rite.fnet)
                                     .F(15, 0, st.ttrim1.thrust_req));
            ierr = 1;
            return;
        }

        // Lift balance qS CL(alpha) + thrust alpha/57.296 = w cos(gamma),
        // a quadratic in alpha (deg).
        const float a = qs * kCl2;
        const float b = (st.trim2.dcla + kCl1) * qs + rite.thrust / kDegPerRad;
        const float c = (st.trim2.dcl0 + kCl0) * qs - w * cos_gam;
        const float d = b * b - 4.0f * a * c;
        if (d < 0.0f) {
            st.units.report.blank();
            st.units.report.line(Line().A("discriminat = ").E(15, 6, d));
            ierr = 1;
            return;
        }

        const float root = std::sqrt(d);
        const float alpha1 = (root - b) / (2.0f * a);
        dm.trim_out = alpha1;
        float alf = alpha1;
        if (!(kAlfaMin <= alpha1 && alpha1 <= kAlfaMax)) {
            const float alpha2 = (-b - root) / (2.0f * a);
            // Written so that a root that is not a number counts as outside.
            if (!(kAlfaMin <= alpha2 && alpha2 <= kAlfaMax)) {
                st.units.report.blank();
                st.units.report.line(Line()
                                         .A("alpha(1), alpha(2), alpha(min), alpha(max) = ")
                                         .E(15, 6, alpha1)
                                         .E(15, 6, alpha2)
                                         .E(15, 6, kAlfaMin)
                                         .E(15, 6, kAlfaMax));
                ierr = 1;
                return;
            }
            alf = alpha2;
        }
        alpha = alf;

        rite.cl = kCl0 + kCl1 * alf + kCl2 * (alf * alf) + st.trim2.dcla * alf + st.trim2.dcl0;
        cdrag(st, rite.mach, rite.cl, 0, 0.0f, rite.cd);
        rite.drag = rite.cd * qs;

        const float cos_alf = std::cos(alf / kDegPerRad);
        rite.fnet = rite.thrust * cos_alf - rite.drag - w * sin_gam;
        const float unbalance = std::fabs(rite.fnet);
        if (unbalance <= kForceTol) break;
        if (unbalance <= kForceTolWide && dm.fuel_model == kTsfcModel && h > kAltWideTol) break;

        st.ttrim1.thrust_req = (rite.drag + w * sin_gam) / cos_alf;
        required_set = true;
        const float treq = st.ttrim1.thrust_req;

        // Secant on the power setting; the slope carries over between passes.
        float e0 = epr;
        float t0 = rite.thrust;
        bool finish = false;
        for (int32_t step = 1;; ++step) {
            if (step > limits.secant_steps) {
                st.units.report.line(Line()
                                         .A(" trim power setting not found within")
                                         .I(4, limits.secant_steps)
                                         .A(" secant steps, net force, required thrust=")
                                         .F(15, 0, rite.fnet)
                                         .F(15, 0, treq));
                ierr = 1;
                return;
            }
            float e1 = e0 - (t0 - treq) / s;
            float t1 = 0.0f;
            engine::engepr_again(st, condition, e1, t1, fuel_flow);
            if (std::fabs(treq - t1) <= kForceTol) {
                rite.thrust = t1;
                epr = e1;
                break;
            }
            if (e1 >= kEprCeiling) {
                engine::engepr_again(st, condition, e1, t1, fuel_flow);
                if (t1 <= treq) {
                    st.units.report.line(
                        Line().A(" required thrust, max thrust=").F(15, 0, treq).F(15, 0, t1));
                    ierr = 1;
                    return;
                }
            }
            if (e1 == e0) {
                // The power setting is held (at its maximum): accept a small
                // unbalance, otherwise make the condition prohibitively costly.
                if (unbalance > kForceTolStall) fuel_flow = kPenaltyFuelFlow;
                finish = true;
                break;
            }
            if (t1 == t0) {
                // Thrust does not change with the power setting here: the
                // secant has no slope to follow.
                st.units.report.line(
                    Line().A(" thrust independent of power setting, epr, thrust=").F(15, 4, e1).F(15, 0, t1));
                ierr = 1;
                return;
            }
            s = (t0 - t1) / (e0 - e1);
            e0 = e1;
            t0 = t1;
        }
        if (finish) break;
    }

    gamma = kDegPerRad * gam;
}

// The memo keeps rite but for qbar and mach, which the trim makes from its
// arguments: a member added to rite must be kept there too.
static_assert(sizeof(blocks::rite) == 7 * sizeof(float));

// The trim through the memo lent to the run: one made before, with these
// engine data, is handed back with every value it leaves in the blocks; one
// made now is kept when it printed nothing (it then always balanced).
[[gnu::noinline]] void through_memo(State& st, float& epr, float v, float h, float w, int32_t irate, float& gamma,
                                    float& alpha, float& fuel_flow, int32_t& ierr, TrimLimits limits) {
    EvaluationMemo& memo = *st.trim_memo;
    if (!st.memo_engine_bound) {
        memo.bind_engine(st.boeing);
        st.memo_engine_bound = true;
    }
    const int32_t model = st.dragmn.fuel_model;
    EvaluationMemo::TrimEntry key;
    key.epr = std::bit_cast<uint32_t>(epr);
    key.v = std::bit_cast<uint32_t>(v);
    key.h = std::bit_cast<uint32_t>(h);
    key.w = std::bit_cast<uint32_t>(w);
    key.gamma = std::bit_cast<uint32_t>(gamma);
    key.temp_dev = std::bit_cast<uint32_t>(st.cost.temp_dev);
    // The engine model leaves the fuel flow as it was with another model.
    key.fuel_in = (model == 1 || model == 2) ? 0u : std::bit_cast<uint32_t>(fuel_flow);
    key.irate = irate;
    key.passes = limits.passes;
    key.steps = limits.secant_steps;
    key.fuel_model = model;
    uint64_t hash = 0;
    if (const EvaluationMemo::TrimEntry* e = memo.trim.find(key, hash)) {
        ++memo.trim_hits;
        // As the trim makes them: the angle from the one handed in, the
        // dynamic pressure and Mach number from v and the atmosphere.
        const float gam = gamma / kDegPerRad;
        st.dragmn.temp = e->temp;
        st.dragmn.rho = e->rho;
        st.dragmn.sound_speed = e->sound_speed;
        st.rite.qbar = v * st.dragmn.rho * v / 2.0f;
        st.rite.mach = v / st.dragmn.sound_speed;
        st.rite.fnet = e->fnet;
        st.rite.drag = e->drag;
        st.rite.thrust = e->thrust;
        st.rite.cl = e->cl;
        st.rite.cd = e->cd;
        st.trim2 = e->trim2;
        st.dragmn.trim_out = e->trim_out;
        if (e->required_set != 0) st.ttrim1.thrust_req = e->thrust_req;
        // The arguments last, in the order the trim leaves them, as one of
        // them may be a block's member.
        epr = e->epr_out;
        fuel_flow = e->fuel_flow;
        alpha = e->alpha;
        gamma = kDegPerRad * gam;
        ierr = e->ierr;
        return;
    }
    ++memo.trim_misses;
    const int64_t lines = st.units.report.lines_written();
    bool required_set = false;
    evaluate(st, epr, v, h, w, irate, gamma, alpha, fuel_flow, ierr, limits, required_set);
    if (st.units.report.lines_written() != lines) return;
    key.epr_out = epr;
    key.alpha = alpha;
    key.fuel_flow = fuel_flow;
    key.ierr = static_cast<uint8_t>(ierr);
    key.fnet = st.rite.fnet;
    key.drag = st.rite.drag;
    key.thrust = st.rite.thrust;
    key.cl = st.rite.cl;
    key.cd = st.rite.cd;
    key.trim2 = st.trim2;
    key.temp = st.dragmn.temp;
    key.rho = st.dragmn.rho;
    key.sound_speed = st.dragmn.sound_speed;
    key.trim_out = st.dragmn.trim_out;
    key.required_set = required_set ? 1u : 0u;
    key.thrust_req = st.ttrim1.thrust_req;
    memo.trim.add(key, hash);
}

}  // namespace

void trim1(State& st, float& epr, float v, float h, float w, int32_t irate, float& gamma, float& alpha,
           float& fuel_flow, int32_t& ierr, TrimLimits limits) {
    // The call and its arguments for a replay, when the record is on; the
    // engine calls made inside the trim belong to it.
    struct Nesting {
        int32_t& depth;
        explicit Nesting(int32_t& d) : depth(d) { ++depth; }
        ~Nesting() { --depth; }
    };
    st.model_calls.add(ModelCallLog::Kind::trim1, {epr, v, h, w, gamma}, irate, 0, st.cost.temp_dev,
                       st.dragmn.fuel_model);
    const Nesting nesting(st.model_calls.trim_depth);

    if (st.trim_memo == nullptr) {
        bool required_set = false;
        evaluate(st, epr, v, h, w, irate, gamma, alpha, fuel_flow, ierr, limits, required_set);
        return;
    }
    through_memo(st, epr, v, h, w, irate, gamma, alpha, fuel_flow, ierr, limits);
}

}  // namespace quorvel
