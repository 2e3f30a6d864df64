// Whole runs of the main example mission in this process: computing the
// cruise table (mission_compute) and reading it back (mission_readback). The
// runs work in a temporary copy of examples/ (bench/work_folder.h); the counter
// engepr_calls is the number of engine-model evaluations of one run.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "bench/work_folder.h"
#include "driver/run.h"
#include "state/state.h"

namespace {

using quorvel::bench::answers_of;
using quorvel::bench::enter_work_folder;

void whole_run(benchmark::State& state, const std::string& mission) {
    enter_work_folder();
    const std::string answers = answers_of(mission);
    if (answers.empty()) {
        state.SkipWithError((mission + ".answers not found").c_str());
        return;
    }
    int64_t engepr_calls = 0;
    for (auto _ : state) {
        std::istringstream console_in(answers);
        std::ostringstream console_out;
        auto st = std::make_unique<quorvel::State>();
        const int status = quorvel::run_program(*st, console_in, console_out);
        if (status != quorvel::exit_orderly) {
            state.SkipWithError(("the run ended with status " + std::to_string(status)).c_str());
            return;
        }
        engepr_calls = st->engepr_calls;
        benchmark::DoNotOptimize(engepr_calls);
    }
    state.counters["engepr_calls"] = static_cast<double>(engepr_calls);
    state.SetLabel("engepr calls per run: " + std::to_string(engepr_calls));
}

void BM_WholeRunComputingTheCruiseTable(benchmark::State& state) { whole_run(state, "mission_compute"); }
void BM_WholeRunReadingTheCruiseTableBack(benchmark::State& state) { whole_run(state, "mission_readback"); }

BENCHMARK(BM_WholeRunComputingTheCruiseTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRunReadingTheCruiseTableBack)->Unit(benchmark::kMillisecond);

}  // namespace
