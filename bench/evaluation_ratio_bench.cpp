// How much a whole run of the main example (mission_compute) costs over the
// evaluations the design fixes: the engine model engepr (outside the trim)
// and the trim trim1, made as the run makes them. The whole run is the
// program's own: it writes quorvel.json and quorvel_profile.csv at its end
// (write_result_files as its on_end), in the benchmark's temporary folder.
// One run is made with its
// model calls recorded; the benchmark then alternates, iteration by
// iteration, a whole run and a replay of the recorded calls in the run's
// order through the same build, on the recorded run's State (its engine,
// drag and lift tables), with the run's caches emptied at the start of each
// replay as they are at the start of a run. It reports the medians of the
// whole-run time and of the replayed cost, and their ratio; both are taken
// in the same process on the same machine load, so the ratio is what counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "aero/trim.h"
#include "bench/work_folder.h"
#include "driver/run.h"
#include "engine/engine_performance.h"
#include "results/outputs.h"
#include "state/state.h"

namespace {

using quorvel::ModelCallLog;
using quorvel::State;
using Clock = std::chrono::steady_clock;

// A run as the program makes it, result files included.
int run_once(State& st, const std::string& answers) {
    std::istringstream console_in(answers);
    std::ostringstream console_out;
    quorvel::RunRequest req;
    req.on_end = quorvel::write_result_files;
    return quorvel::run_program(st, req, console_in, console_out);
}

// The recorded calls again, in order, with the caches as a run starts them.
void replay(State& st, const std::vector<ModelCallLog::Call>& calls) {
    st.engepr_cache.clear();
    st.table_hints.reset();
    st.at62_cache.valid = false;
    for (const ModelCallLog::Call& c : calls) {
        st.cost.temp_dev = c.temp_dev;
        if (c.kind == ModelCallLog::Kind::engepr) {
            float epr = c.arg[2], thrust = 0.0f, fuel_flow = 0.0f;
            quorvel::engine::engepr(st, c.arg[0], c.arg[1], epr, c.irate, thrust, fuel_flow, c.ifuel);
            benchmark::DoNotOptimize(fuel_flow);
        } else {
            st.dragmn.fuel_model = c.fuel_model;
            float epr = c.arg[0], gamma = c.arg[4], alpha = 0.0f, fuel_flow = 0.0f;
            int32_t ierr = 0;
            quorvel::trim1(st, epr, c.arg[1], c.arg[2], c.arg[3], c.irate, gamma, alpha, fuel_flow, ierr);
            benchmark::DoNotOptimize(fuel_flow);
        }
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

void BM_WholeRunOverEngineAndTrim(benchmark::State& state) {
    quorvel::bench::enter_work_folder();
    const std::string answers = quorvel::bench::answers_of("mission_compute");
    if (answers.empty()) {
        state.SkipWithError("mission_compute.answers not found");
        return;
    }
    // The recorded run; its State is kept for the replays, with the report
    // and log going to strings so that a message costs what it costs in a run.
    auto recorded = std::make_unique<State>();
    recorded->model_calls.on = true;
    if (run_once(*recorded, answers) != quorvel::exit_orderly) {
        state.SkipWithError("the recorded run did not end orderly");
        return;
    }
    recorded->model_calls.on = false;
    const std::vector<ModelCallLog::Call> calls = std::move(recorded->model_calls.calls);
    std::ostringstream report_sink, log_sink;
    recorded->units.report.attach(report_sink);
    recorded->units.log.attach(log_sink);

    std::vector<double> whole_ms, replay_ms;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto st = std::make_unique<State>();
        const int status = run_once(*st, answers);
        const auto t1 = Clock::now();
        replay(*recorded, calls);
        const auto t2 = Clock::now();
        if (status != quorvel::exit_orderly) {
            state.SkipWithError("a run did not end orderly");
            return;
        }
        report_sink.str("");
        log_sink.str("");
        whole_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        replay_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    int64_t n_engepr = 0, n_trim = 0;
    for (const auto& c : calls) (c.kind == ModelCallLog::Kind::engepr ? n_engepr : n_trim) += 1;
    const double w = median(whole_ms), r = median(replay_ms);
    state.counters["whole_run_ms"] = w;
    state.counters["engepr_trim1_ms"] = r;
    state.counters["ratio"] = w / r;
    state.SetLabel("engepr outside trim: " + std::to_string(n_engepr) + ", trim1: " + std::to_string(n_trim));
}

BENCHMARK(BM_WholeRunOverEngineAndTrim)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
