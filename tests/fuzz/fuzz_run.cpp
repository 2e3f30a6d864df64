// The whole program in-process: the input is the general input file of a
// run with the example engine, wind and cruise table files, all in a private
// temporary working folder made once for the fuzzing process, writing its
// result files as the program does. A run must end orderly, stop without a
// result, end on a read error or on the file-clash stop, and leave a
// quorvel.json that reads as JSON with its exit status; the internal-fault
// status, or any other, is a finding.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "driver/run.h"
#include "results/outputs.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorvel;

namespace {

void write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << text;
}

// The private working folder, made and entered once.
void enter_folder() { static const fuzz::WorkFolder folder("run"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string engine = fuzz::example("engine.dat");
    static const std::string wind = fuzz::example("wind.dat");
    static const std::string table = fuzz::example("mission_compute.table");
    enter_folder();
    write("general.inp", fuzz::bytes(data, size));
    write("engine.dat", engine);
    write("wind.dat", wind);
    // A run that computes the cruise table writes it over this file.
    write("table.dat", table);

    std::istringstream answers("general.inp\nwind.dat\ntable.dat\nengine.dat\n");
    std::ostringstream console, errors;
    std::streambuf* const cerr_buf = std::cerr.rdbuf(errors.rdbuf());
    std::filesystem::remove("quorvel.json");
    auto st = std::make_unique<State>();
    RunRequest req;
    req.on_end = write_result_files;
    const int status = run_program(*st, req, answers, console);
    std::cerr.rdbuf(cerr_buf);
    if (status != exit_orderly && status != exit_read_error && status != exit_file_clash &&
        status != exit_no_result) {
        std::fprintf(stderr, "run ended with status %d:\n%s\n", status, errors.str().c_str());
        std::abort();
    }
    if (status != exit_file_clash) {
        std::ifstream in("quorvel.json", std::ios::binary);
        const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded() || j.value("exit_status", -1) != status) {
            std::fprintf(stderr, "quorvel.json is not complete JSON with exit status %d\n", status);
            std::abort();
        }
    }
    return 0;
}
