// The command line: the input is an argument vector, its words separated by
// NUL bytes, given to the program's command line in a private working
// folder that holds the example files afresh for every input. Every word is
// kept inside that folder (a slash becomes an underscore, a word starting
// with ".." is prefixed) and grids (a colon) are left out, so that a sweep
// runs a handful of cases. Any exit status but the internal fault's is an
// answer; an escaping exception or the fault is a finding.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "cli/command_line.h"
#include "io/stop.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::WorkFolder folder("command");
    static const char* const names[] = {"mission_compute.inp", "mission_readback.inp", "mission_compute.table",
                                        "wind.dat", "engine.dat"};
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (const char* n : names) t.push_back(fuzz::example(n));
        return t;
    }();
    // The folder as it was at the start, whatever the last input did to it.
    for (const auto& e : std::filesystem::directory_iterator(folder.path)) {
        std::error_code ec;
        std::filesystem::remove_all(e.path(), ec);
    }
    for (size_t i = 0; i < std::size(names); ++i) std::ofstream(names[i], std::ios::binary) << texts[i];
    std::ofstream("cases.csv") << "range_nm,temp_dev_k\n1000,0\n1200,5\n";

    std::vector<std::string> words{"quorvel"};
    std::string word;
    for (size_t i = 0; i <= size && words.size() < 40; ++i) {
        if (i == size || data[i] == 0) {
            if (word.find(':') != std::string::npos) return 0;
            if (word.rfind("..", 0) == 0) word.insert(0, "x");
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i] == '/' ? '_' : data[i]);
        }
    }
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    std::ostringstream out, err;
    const int status = cli::run_command_line(static_cast<int>(argv.size()), argv.data(), out, err);
    if (status == exit_fault || status < 0 || status > exit_check_warned) {
        std::fprintf(stderr, "the command line ended with status %d:\n%s\n", status, err.str().c_str());
        std::abort();
    }
    return 0;
}
