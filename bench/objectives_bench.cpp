// The objectives the minimisers evaluate most, at conditions of the main
// example mission with the example engine data (fuel flow from the maker's
// curves): the cruise cost with its trim at 32,000 ft, Mach 0.80, 170,000 lb;
// the climb cost at an energy of 20,000 ft and 550 ft/s true airspeed,
// 180,000 lb; and the climb cost by power setting at that condition.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cruise/objectives.h"
#include "state/state.h"
#include "engine/engine_data.h"
#include "numerics/atmosphere.h"
#include "trajectory/climb_objectives.h"

namespace {

using quorvel::State;

// A State with the example engine data read in and the costs of the main
// example mission (0.37 $/lb, 2500 $/hr), no wind.
struct Aircraft {
    std::unique_ptr<State> st = std::make_unique<State>();
    std::istringstream engine_text;
    std::ostringstream report, log;

    Aircraft() {
        std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/examples/engine.dat", std::ios::binary);
        engine_text.str({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        if (engine_text.str().empty()) throw std::runtime_error("examples/engine.dat not found");
        st->units.engine.attach(engine_text, "engine.dat");
        st->units.report.attach(report);
        st->units.log.attach(log);
        quorvel::engine::cpmep1(*st, 0);
        st->dragmn.fuel_model = 1;
        st->cost.fuel_cost = 0.37f;
        st->cost.time_cost = 2500.0f;
    }

    // Standard-day atmosphere of altitude h in dragmn, as the cruise scan sets it.
    void at_altitude(float h) {
        quorvel::Arr1<float, 4> atm;
        quorvel::extra::at62(h, atm);
        st->dragmn.alt = h;
        st->dragmn.temp = atm(3) + st->cost.temp_dev;
        st->dragmn.pressure = atm(2);
        st->dragmn.rho = st->dragmn.pressure / (3092.4f * st->dragmn.temp);
        st->dragmn.sound_speed = 65.76f * std::sqrt(st->dragmn.temp);
    }

    // The climb of the main example near 15,000 ft: lambda 19.3 $/NM in the
    // climb's unit ($/hr per ft/s), maximum power setting 2.4.
    void climbing() {
        st->climb.phase = 1;
        st->opt.mode = 1;
        st->cost.weight = 180000.0f;
        st->energy.lambda = 19.277f * 0.59210527f;
        st->energy.spec_energy = 20000.0f;
        st->dragmn.epr_max = 2.4f;
    }
};

void BM_CruiseCostWithTrim(benchmark::State& state) {
    Aircraft a;
    State& st = *a.st;
    st.cost.weight = 170000.0f;
    st.cost.criterion = 1;
    st.dragmn.epr_max = 2.4f;
    a.at_altitude(32000.0f);
    for (auto _ : state) {
        st.cost.epr = 1.9f;  // the trim's starting power setting, as the scan leaves it
        float mach = 0.80f;
        benchmark::DoNotOptimize(quorvel::fcost(st, mach));
    }
    state.counters["epr"] = st.cost.epr;
}

void BM_ClimbCostBySpeed(benchmark::State& state) {
    Aircraft a;
    State& st = *a.st;
    a.climbing();
    for (auto _ : state) {
        float v = 550.0f;
        benchmark::DoNotOptimize(quorvel::fclimb(st, v));
    }
    state.counters["edot"] = st.energy.edot;
}

void BM_ClimbCostByPowerSetting(benchmark::State& state) {
    Aircraft a;
    State& st = *a.st;
    a.climbing();
    float v = 550.0f;
    quorvel::fclimb(st, v);  // the trial condition: altitude, Mach number, drag
    st.energy.vtas = v;
    for (auto _ : state) {
        float pi = 2.1f;
        benchmark::DoNotOptimize(quorvel::fthrst(st, pi));
    }
    state.counters["edot"] = st.energy.edot;
}

BENCHMARK(BM_CruiseCostWithTrim);
BENCHMARK(BM_ClimbCostBySpeed);
BENCHMARK(BM_ClimbCostByPowerSetting);

}  // namespace
