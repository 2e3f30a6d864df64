// The missions of quorvel._core (python/mission_binding.cpp).
#pragma once

#include <pybind11/pybind11.h>

namespace quorvel::python {

// Adds MissionCore, MissionError, ReadFault, read_mission,
// mission_of_general and mission_keys to the module.
void bind_missions(pybind11::module_& m);

}  // namespace quorvel::python
