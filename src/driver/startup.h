// What the run's sequence (run.cpp) takes from start-up and files
// (startup.cpp) besides the steps declared in run.h.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "state/state.h"

namespace quorvel {

// An input of argument mode that cannot be opened: the run ends with
// exit_read_error and this message on standard error.
struct InputNotOpened : std::runtime_error {
    InputNotOpened(const std::string& what, std::string name) : std::runtime_error(what), file(std::move(name)) {}
    std::string file;  // the input, as named
};

// Flushes and closes every channel; returns the failures of the outputs
// (a failed write, flush or close), one message each. The console is only a
// mirror of the prompts: its failures (a closed or broken pipe) are ignored.
std::vector<std::string> close_all(State& st);

}  // namespace quorvel
