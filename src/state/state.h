// The shared state of one run: every named block through which the
// procedures exchange their working values, one struct per block with its
// members named and dimensioned as the block tables give them, and the
// private between-call state of the few procedures that keep some, all in
// one copyable part (RunBlocks); around it the channels, the structured
// result, the caches and the measurements. Every member is zero when a State
// is made, so a whole run can be executed twice in one process with the same
// result.
//
// Reals are single precision, integers 32-bit, arrays indexed from 1 with the
// first index varying fastest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "io/array.h"
#include "io/channel.h"
#include "io/stop.h"
#include "state/result.h"
#include "state/caches.h"
#include "state/call_log.h"

namespace quorvel {

using R1_2 = Arr1<float, 2>;
using R1_11 = Arr1<float, 11>;
using R1_110 = Arr1<float, 110>;

namespace blocks {

// Cost coefficients, weight and power setting.
struct cost {
    float epr = 0;               // power setting (EPR) of the trial condition
    int32_t criterion = 0;       // cruise criterion: 1 cost per distance, 2 fuel per time
    float fuel_cost = 0;         // $/lb
    float time_cost = 0;         // $/hr
    float temp_dev = 0;          // K, added to the standard temperature everywhere
    float weight = 0;            // lb, current aircraft weight
    float cruise_fuel_flow = 0;  // lb/hr at the current cruise condition
};

// The trial condition's speed and forces.
struct climb {
    float mach = 0;
    float drag = 0;       // lb
    int32_t phase = 0;    // 1 climb, 2 descent
    float thrust = 0;     // lb
};

// Cost parameter and energy-state quantities.
struct energy {
    float lambda = 0;       // cost parameter, $/NM (unit changes inside the profiles)
    float spec_energy = 0;  // ft, h + V^2/2g
    float edot = 0;         // ft/s, specific excess power
    float fuel_flow = 0;    // lb/hr
    float v_low = 0;        // ft/s, lower bound of the climb/descent speed search
    float vtas = 0;         // ft/s, true airspeed of the trial condition
};

// Wind switch and along-track wind.
struct windy {
    int32_t wind_flag = 0;  // nonzero = wind run
    float heading = 0;      // deg
    float wind_speed = 0;   // ft/s, along-track component at the last altitude asked
};

// Climb tolerances and the speed-limit switch.
struct epsiln {
    float tol_coarse = 0;
    float tol_fine = 0;
    int32_t kias250 = 0;  // nonzero = 250 kt indicated below 10,000 ft in climb
};

// Trace switch and bound-search selector.
struct iii {
    int32_t itrace = 0;
    int32_t ibound = 0;
};

// Optimum cruise Mach number and climb mode.
struct opt {
    float mach = 0;
    int32_t mode = 0;
    float edot_min = 0;  // never assigned: always 0
};

// Profile flags.
struct cruz {
    int32_t flag_updown = 0;  // 1 once a step comes within 5000 ft of the cruise energy
    int32_t flag_fclmb2 = 0;  // 1 when the current descent step is flown at idle
};

// Atmosphere and aerodynamics of the trial condition; fuel-flow model switch.
struct dragmn {
    float rho = 0;          // slug/ft^3
    float pressure = 0;     // lb/ft^2
    float temp = 0;         // K, including cost.temp_dev
    float sound_speed = 0;  // ft/s
    float alt = 0;          // ft
    float trim_out = 0;     // deg, trim angle of attack
    float cl = 0;           // lift coefficient
    float epr_max = 0;      // power setting for the thrust checks, lowered in place by engepr
    int32_t fuel_model = 0; // 1 maker's curves, 2 tabulated TSFC
};

// The cruise point.
struct crurng {
    float e_cruise = 0;   // ft
    float ff_cruise = 0;  // lb/hr
    float h_cruise = 0;   // ft
    int32_t irow1 = 0;
    int32_t irow2 = 0;
    int32_t iwt = 0;
    float wt_frac = 0;
};

// Atmosphere results, optimum cruise by weight, mission end conditions.
struct io {
    Arr1<float, 4> atm;  // density, pressure, temperature, speed of sound
    R1_11 cwt;           // lb, decreasing with k
    R1_11 opte;          // ft
    R1_11 opth;          // ft
    R1_11 optm;
    R1_11 epr;
    R1_11 cstnm;         // $/NM
    R1_11 ktas;          // kt
    R1_11 fuelfl;        // lb/hr
    R1_11 cdist;         // NM
    R1_11 ctime;         // s
    R1_2 fbest;
    R1_2 kiasc;
    R1_2 ktasc;
    R1_2 machc;
    R1_2 fvalc;
    R1_2 hbest;
    R1_2 hopt;
    R1_2 eprc;
    int32_t nwt = 0;
    int32_t vpi_flag = 0;
    float h_init = 0;      // ft
    float kias_init = 0;   // kt
    float h_final = 0;     // ft
    float kias_final = 0;  // kt
    float e_init = 0;      // ft
};

// Engine tables, filled once by the engine data reader.
struct boeing {
    Arr1<float, 10> alt_idle_thr;       // ft
    Arr1<float, 10> mach;               // Mach grid of idle and thrust tables
    Arr2<float, 10, 10> idle_thr;       // lb per engine, (altitude, Mach)
    Arr2<float, 10, 10> idle_ff;        // lb/hr per engine, (altitude, Mach)
    Arr1<float, 7> eprlim_alt;          // ft, 5 filled
    Arr1<float, 13> eprlim_tt;          // deg C, total temperature
    Arr2<float, 13, 7> eprlim;          // maximum EPR, (temperature, altitude)
    Arr1<float, 10> alt_idle_ff;        // ft
    Arr1<float, 14> epr;
    Arr2<float, 14, 10> thrust_corr;    // lb per engine / delta, (EPR, Mach)
    Arr1<float, 21> dcl_x;
    Arr2<float, 21, 10> dcl;
    Arr1<float, 10> dcl_mach;
    Arr1<float, 9> tsfc_alt;            // ft
    Arr2<float, 30, 9> tsfc_thr;        // lb, (row, page)
    Arr2<float, 8, 9> tsfc_mach;        // (column, page)
    Arr3<float, 30, 8, 9> tsfc;         // lb/hr/lb, (row, column, page)
    Arr1<float, 10> mach_ff;            // echoed only
    Arr1<float, 10> mach_fn;            // echoed only
};

// Cruise table by energy, by cruise weight: iw = 1..10, j = 1..50.
struct vtrcru {
    Arr1<float, 10> wcru;           // lb
    Arr1<int32_t, 10> ncru;         // points stored for weight iw
    Arr2<float, 50, 10> lamcru;     // $/NM
    Arr2<float, 50, 10> ecru;       // ft
    Arr2<float, 50, 10> hcru;       // ft
    Arr2<float, 50, 10> ffcru;      // lb/hr
    Arr2<float, 2, 10> abcru;       // d(lambda)/dE = A*E + B, $/NM^2
    float wt_takeoff = 0;           // lb
    float wt_cruise0 = 0;           // lb
    Arr1<int32_t, 2> jopt;
};

// Stored climb and descent profiles, 110 rows each.
struct vupdwn {
    R1_110 e_up;        // ft
    R1_110 fuel_up;     // lb
    R1_110 dist_up;     // NM
    R1_110 e_dn;        // ft
    R1_110 fuel_dn;     // lb
    R1_110 dist_dn;     // NM
    R1_110 sumcost_dn;  // $/ft of energy
    int32_t n_up = 0;
    int32_t n_dn = 0;
    R1_110 time_up;     // s
    R1_110 time_dn;     // s
};

// Wind table.
struct windtd {
    Arr1<float, 24> alt;   // ft
    Arr1<float, 24> vw;    // ft/s
    Arr1<float, 24> psiw;  // deg, direction toward which the wind blows
};

struct ttrim1 {
    float thrust_req = 0;  // lb
};

struct rite {
    float fnet = 0;    // lb
    float drag = 0;    // lb
    float thrust = 0;  // lb
    float cl = 0;
    float cd = 0;
    float qbar = 0;    // lb/ft^2
    float mach = 0;
};

struct trim2 {
    float dcl0 = 0;
    float dcla = 0;  // per degree
};

}  // namespace blocks

// The channels of the run, by unit number.
struct Units {
    std::string out_dir;  // folder of every output file the run creates; empty = the current folder
    OutChannel console;  // standard output: prompts and start-up messages
    OutChannel report;   // unit 6, quorvel.out
    OutChannel log;      // unit 3, quorvel.log
    InChannel general;   // unit 1
    InChannel wind;      // unit 7
    InChannel table_in;  // unit 8 when the cruise table is read back
    OutChannel table_out;  // unit 8 when the cruise table is written
    InChannel engine;    // unit 9
    OutChannel json;     // quorvel.json, written at the end of the run
    OutChannel profile;  // quorvel_profile.csv, likewise
};

// Path of the output file `name` in the run's output folder.
inline std::string output_path(const Units& u, std::string_view name) {
    if (u.out_dir.empty()) return std::string(name);
    return (std::filesystem::path(u.out_dir) / name).string();
}

// Private state that procedures keep from one call to the next.
struct UpdownPrivate {
    R1_110 cost_up;  // climb COST/E by row, read by the following descents
};

struct VoptrjPrivate {
    float fuel_climb = 0, time_climb = 0, dist_climb = 0;  // F_c lb, T_c s, D_c NM
    float w0 = 0;                                          // start-of-cruise weight, lb
    float e1 = 0, h1 = 0, v1 = 0, kias1 = 0, mach1 = 0, gs1 = 0, lambda1 = 0;
    float ff1 = 0;  // lb/hr, cruise fuel flow at the start of cruise
    float dist_cruise = 0, fuel_cruise = 0, gs2 = 0, time_cruise = 0, eta_cruise = 0;
    JoinResult climb_join;  // where pass 1 joined the climb to the cruise
};

// The tables hold the ten flights of the iteration, or up to sixty in the
// bracketed iteration. The bracket's long end is also the last flight too
// long while the percentage is raised (has_bracket still 0).
struct PccompPrivate {
    Arr1<float, 64> costpc;
    Arr1<float, 64> range;
    int32_t ins = 0;
    int32_t first_interp_used = 0;
    int32_t fit_method = 0;
    int32_t bracketed = 0;      // nonzero: the bracketed iteration
    float pc_cap = 0;           // per cent: the largest percentage every tabulated weight can cruise at
    int32_t raises = 0;         // percentages raised so far
    float shortest_dist = 0;    // NM, the shortest flight while raising
    int32_t noted = 0;          // the report has said which rule the iteration left its fits by
    // The bracket: the flights nearest the range that are too long and too
    // short, once the iteration has one of each. An end may be a percentage
    // at which no flight could be flown (its flag 0, its distance unknown).
    int32_t has_bracket = 0;
    int32_t has_long = 0;       // the long end is known (a flight, or a stop below the short end)
    float long_side_pc = 0, long_side_dist = 0;
    float short_side_pc = 0, short_side_dist = 0;
    int32_t long_flown = 1, short_flown = 1;  // 0: that end is a percentage not flyable
    int32_t stops = 0;          // flights not flyable so far (they count toward the limit)
    int32_t jump = 0;           // 1: the flight being flown is the nearer end of a distance jump
    IterationStep next_step = IterationStep::fit;  // how the pc to fly next was chosen
};

// Everything of a run's State that is plain values and can be copied: every
// block and the between-call state of the procedures. A snapshot
// (state/snapshot.h) is a copy of this part, so a member added here is taken
// and restored with the rest without any other edit. Whatever is added must
// be a plain value that a copy fully captures (no pointer, no handle, no
// heap memory).
struct RunBlocks {
    blocks::cost cost;
    blocks::climb climb;
    blocks::energy energy;
    blocks::windy windy;
    blocks::epsiln epsiln;
    blocks::iii iii;
    blocks::opt opt;
    blocks::cruz cruz;
    blocks::dragmn dragmn;
    blocks::crurng crurng;
    blocks::io io;
    blocks::boeing boeing;
    blocks::vtrcru vtrcru;
    blocks::vupdwn vupdwn;
    blocks::windtd windtd;
    blocks::ttrim1 ttrim1;
    blocks::rite rite;
    blocks::trim2 trim2;

    UpdownPrivate updown;
    VoptrjPrivate voptrj;
    PccompPrivate pccomp;
};
static_assert(std::is_trivially_copyable_v<RunBlocks>, "the copyable part of State holds plain values only");

// One run's State: the copyable part (its members are reached as st.cost,
// st.vtrcru, ...) and what a copy must not or need not carry.
struct EvaluationMemo;
class ProfileMemo;

struct State : RunBlocks {
    // The run's files and console.
    Units units;

    // What the run computed, for the result files (strings and lists; the
    // cruise seed copies it on its own).
    RunResult result;
    // Caches of repeated evaluations (state/caches.h): they start empty, and
    // a hit gives exactly what the evaluation computes.
    AtmosphereCache at62_cache;
    EngineConditionCache engepr_cache;
    TableHints table_hints;

    // Whole engine and atmosphere evaluations lent by the caller for this
    // run (state/memo.h), or null. Not the run's own: it outlives the run
    // and is handed on to the next. memo_engine_bound says whether its
    // engine entries are known to be those of the engine data now in
    // `boeing`; it is cleared wherever those data are read or restored.
    EvaluationMemo* memo = nullptr;
    // The memo whose trims the run may use and add to (the same or null).
    EvaluationMemo* trim_memo = nullptr;
    bool memo_engine_bound = false;
    // Climb and descent profiles lent by the caller (state/profile_memo.h),
    // or null; like the memo, it outlives the run.
    ProfileMemo* profiles = nullptr;
    // The profiles are known to be bound (ProfileMemo::bind) to the engine
    // data and wind table now in `boeing` and `windtd`: set by the first
    // climb or descent that asks them, cleared where a snapshot is restored.
    // No step of a run after its first climb reads engine or wind data.
    bool profiles_bound = false;

    // Calls of the engine model in this run (a measurement, not a result).
    int64_t engepr_calls = 0;
    // The engine-model and trim calls with their arguments, when switched on
    // (for the benchmark that replays them).
    ModelCallLog model_calls;
};

// A new State, all zero at start. Every member has its initialiser (the
// blocks' numbers and arrays their zeros), so the State is made by its
// default constructor alone: std::make_unique<State>() would value-
// initialise it, zeroing all of it (some 70 KB) before running those same
// initialisers, a cost every case of a sweep paid.
inline std::unique_ptr<State> new_state() { return std::unique_ptr<State>(new State); }

}  // namespace quorvel
