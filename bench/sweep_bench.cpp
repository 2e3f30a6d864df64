// A 200-case sweep over range and take-off weight of the example mission,
// measured in one run against 200 single computing runs of the same cases
// (argument mode, in this process, one after another) and with 8 threads
// against 1. The machine may be shared: the figures that matter are the
// ratios within one iteration, reported as counters:
//   sweep_j1_over_singles  time of the sweep on 1 thread / time of the singles (target <= 0.4)
//   j8_speedup             time on 1 thread / time on 8 threads (target >= 6 with 8 free cores)
//   singles_per_s, j1_cases_per_s, j8_cases_per_s
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/run.h"
#include "results/outputs.h"
#include "state/state.h"
#include "sweep/sweep.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Folder {
    fs::path dir;
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "quorvel-sweep-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir = tmpl;
        for (const char* f : {"engine.dat", "wind.dat", "mission_compute.inp"})
            fs::copy_file(fs::path(QUORVEL_SOURCE_DIR) / "examples" / f, dir / f);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string p(const std::string& name) const { return (dir / name).string(); }
};

constexpr int kRanges = 20, kWeights = 10;  // 500..2400 NM by 100, 176000..185000 lb by 1000

std::string field(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%9d.", v);
    return b;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Sweep200RangeAndWeight(benchmark::State& state) {
    Folder f;
    std::vector<std::string> base;
    {
        std::istringstream in(slurp(f.p("mission_compute.inp")));
        for (std::string l; std::getline(in, l);) base.push_back(l);
    }
    // The 200 cases' general inputs, written as files for the single runs.
    std::vector<std::string> inputs;
    for (int r = 0; r < kRanges; ++r)
        for (int w = 0; w < kWeights; ++w) {
            const std::string name = f.p("case" + std::to_string(inputs.size() + 1) + ".inp");
            std::ofstream(name) << base[0] << '\n' << base[1] << '\n' << base[2] << '\n'
                                << field(176000 + 1000 * w) << field(500 + 100 * r) << '\n' << base[4] << '\n';
            inputs.push_back(name);
        }
    quorvel::sweep::SweepOptions o;
    o.general = f.p("mission_compute.inp");
    o.wind = f.p("wind.dat");
    o.engine = f.p("engine.dat");
    o.grids[static_cast<size_t>(quorvel::sweep::Input::range)] = "500:2400:100";
    o.grids[static_cast<size_t>(quorvel::sweep::Input::takeoff_weight)] = "176000:185000:1000";

    double singles = 0, j1 = 0, j8 = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < inputs.size(); ++i) {
            quorvel::RunRequest req;
            req.given = true;
            req.general = inputs[i];
            req.wind = o.wind;
            req.table = f.p("case" + std::to_string(i + 1) + ".table");
            req.engine = o.engine;
            req.out_dir = f.p("single" + std::to_string(i + 1));
            req.create_table = true;
            req.on_end = quorvel::write_result_files;
            auto st = std::make_unique<quorvel::State>();
            std::istringstream in;
            std::ostringstream console;
            if (quorvel::run_program(*st, req, in, console) != 0) {
                state.SkipWithError("a single run did not produce a result");
                return;
            }
        }
        singles = seconds_since(t0);
        std::ostringstream err;
        o.threads = 1;
        o.out = f.p("j1.csv");
        t0 = std::chrono::steady_clock::now();
        if (quorvel::sweep::run_sweep(o, err) != 0) {
            state.SkipWithError(("the sweep failed: " + err.str()).c_str());
            return;
        }
        j1 = seconds_since(t0);
        o.threads = 8;
        o.out = f.p("j8.csv");
        t0 = std::chrono::steady_clock::now();
        if (quorvel::sweep::run_sweep(o, err) != 0) {
            state.SkipWithError(("the sweep failed: " + err.str()).c_str());
            return;
        }
        j8 = seconds_since(t0);
        if (slurp(f.p("j1.csv")) != slurp(f.p("j8.csv"))) {
            state.SkipWithError("the rows differ between 1 and 8 threads");
            return;
        }
    }
    const double n = static_cast<double>(inputs.size());
    state.counters["sweep_j1_over_singles"] = j1 / singles;
    state.counters["j8_speedup"] = j1 / j8;
    state.counters["singles_per_s"] = n / singles;
    state.counters["j1_cases_per_s"] = n / j1;
    state.counters["j8_cases_per_s"] = n / j8;
}

BENCHMARK(BM_Sweep200RangeAndWeight)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
