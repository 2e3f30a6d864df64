// Whole runs of the main example mission in this process: computing the
// cruise table (mission_compute) and reading it back (mission_readback), the
// latter also with the result files written as the program writes them (the
// ratio of the two read-back runs is the cost of quorvel.json and the
// profile CSV). The runs work in a temporary copy of examples/
// (bench/work_folder.h); the counter
// engepr_calls is the number of engine-model evaluations of one run.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "bench/work_folder.h"
#include "driver/run.h"
#include "results/outputs.h"
#include "state/state.h"

namespace {

using quorvel::bench::answers_of;
using quorvel::bench::enter_work_folder;

void whole_run(benchmark::State& state, const std::string& mission, bool result_files = false) {
    enter_work_folder();
    const std::string answers = answers_of(mission);
    if (answers.empty()) {
        state.SkipWithError((mission + ".answers not found").c_str());
        return;
    }
    int64_t engepr_calls = 0;
    quorvel::RunRequest req;
    if (result_files) req.on_end = quorvel::write_result_files;
    for (auto _ : state) {
        std::istringstream console_in(answers);
        std::ostringstream console_out;
        auto st = std::make_unique<quorvel::State>();
        const int status = quorvel::run_program(*st, req, console_in, console_out);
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
void BM_WholeRunReadingTheCruiseTableBackWithResultFiles(benchmark::State& state) {
    whole_run(state, "mission_readback", true);
}

BENCHMARK(BM_WholeRunComputingTheCruiseTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRunReadingTheCruiseTableBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRunReadingTheCruiseTableBackWithResultFiles)->Unit(benchmark::kMillisecond);

}  // namespace
