// Whole runs of the main example mission in this process: computing the
// cruise table (mission_compute) and reading it back (mission_readback), the
// latter also with the result files written as the program writes them (the
// ratio of the two read-back runs is the cost of quorvel.json and the
// profile CSV). The
// runs work in a temporary copy of examples/, entered once; the counter
// engepr_calls is the number of engine-model evaluations of one run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "driver/run.h"
#include "results/outputs.h"
#include "state/state.h"

namespace {

namespace fs = std::filesystem;

// A temporary working folder holding a copy of the example files, made the
// current directory on first use and removed at the end of the process.
class WorkFolder {
public:
    WorkFolder() {
        std::string tmpl = (fs::temp_directory_path() / "quorvel-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        for (const auto& e : fs::directory_iterator(fs::path(QUORVEL_SOURCE_DIR) / "examples"))
            if (e.is_regular_file()) fs::copy_file(e.path(), dir_ / e.path().filename());
        fs::current_path(dir_);
    }
    ~WorkFolder() {
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(dir_, ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

private:
    fs::path dir_;
};

void enter_work_folder() { static WorkFolder folder; }

std::string answers_of(const std::string& mission) {
    std::ifstream in(mission + ".answers", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
