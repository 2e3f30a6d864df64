// Scaffolding shared by the libFuzzer targets: the example input files, a
// State whose report, log and cruise-table output go to string streams, and
// the rule that only the program's orderly ends may leave a target. Anything
// else (an index fault of a checked array, any other exception) escapes and
// is reported by libFuzzer as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "state/state.h"
#include "engine/engine_data.h"
#include "io/reader.h"
#include "io/stop.h"
#include "tests/support/test_state.h"

namespace quorvel::fuzz {

inline std::string example(const std::string& name) {
    const std::string path = std::string(QUORVEL_SOURCE_DIR) + "/examples/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "fuzz scaffolding: cannot read %s\n", path.c_str());
        std::abort();
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The target's private working folder, quorvel-fuzz-TAG-XXXXXX under the
// temporary folder: made and entered once, removed when the fuzzing process
// ends normally.
struct WorkFolder {
    std::filesystem::path path;
    explicit WorkFolder(const char* tag) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / (std::string("quorvel-fuzz-") + tag + "-XXXXXX")).string();
        if (::mkdtemp(tmpl.data()) == nullptr || ::chdir(tmpl.c_str()) != 0) {
            std::perror("fuzz scaffolding: working folder");
            std::abort();
        }
        path = tmpl;
    }
    ~WorkFolder() {
        std::error_code ec;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
        std::filesystem::remove_all(path, ec);
    }
};

inline std::string bytes(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// One run's state with every output channel captured and input channels fed
// from text: the test harness.
using Bench = testing::Harness;

// Block boeing as read from the example engine data file, read once.
inline const blocks::boeing& example_engine() {
    static const blocks::boeing b = [] {
        Bench bench;
        bench.set_engine(example("engine.dat"));
        engine::cpmep1(*bench.st, 0);
        return bench.st->boeing;
    }();
    return b;
}

// Runs body, accepting the program's orderly ends: an OrderlyStop and a
// ReadError (a missing or unreadable record).
template <typename Body>
void orderly(Body body) {
    try {
        body();
    } catch (const OrderlyStop&) {
    } catch (const ReadError&) {
    }
}

}  // namespace quorvel::fuzz
