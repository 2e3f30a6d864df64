// A computing run of the main example mission with and without its cruise
// seed, in this process, in a temporary copy of examples/: the seeded run
// restores the engine data and the cruise optimiser's work instead of doing
// them. Compare the two times of one run of the benchmark program: their ratio
// is the share of a computing run that a sweep still pays per case.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "driver/cruise_seed.h"
#include "driver/run.h"
#include "state/state.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A temporary folder with the example files, removed at the end.
struct Copy {
    fs::path dir;
    Copy() {
        std::string tmpl = (fs::temp_directory_path() / "quorvel-seed-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir = tmpl;
        for (const auto& e : fs::directory_iterator(fs::path(QUORVEL_SOURCE_DIR) / "examples"))
            if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    }
    ~Copy() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void computing_run(benchmark::State& state, bool seeded) {
    Copy copy;
    const fs::path here = fs::current_path();
    fs::current_path(copy.dir);
    const std::string answers = slurp("mission_compute.answers");
    quorvel::CruiseSeed seed;
    std::string message;
    if (quorvel::capture_cruise_seed({"mission_compute.inp", slurp("mission_compute.inp"), "wind.dat", "engine.dat"},
                                     seed, message) != 0) {
        fs::current_path(here);
        state.SkipWithError(message.c_str());
        return;
    }
    quorvel::RunRequest req;
    if (seeded) req.seed = &seed;
    for (auto _ : state) {
        std::istringstream in(answers);
        std::ostringstream console;
        auto st = std::make_unique<quorvel::State>();
        if (quorvel::run_program(*st, req, in, console) != 0) {
            state.SkipWithError("the run did not end with status 0");
            break;
        }
        benchmark::DoNotOptimize(st->engepr_calls);
    }
    fs::current_path(here);
}

void BM_ComputingRun(benchmark::State& state) { computing_run(state, false); }
void BM_ComputingRunSeeded(benchmark::State& state) { computing_run(state, true); }

BENCHMARK(BM_ComputingRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputingRunSeeded)->Unit(benchmark::kMillisecond);

}  // namespace
