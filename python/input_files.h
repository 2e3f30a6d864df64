// The files quorvel._core reads for the Python package (python/input_files.cpp).
#pragma once

#include <pybind11/pybind11.h>

namespace quorvel::python {

// Adds read_general, read_cases, read_data, grid_keys and version to the module.
void bind_input_files(pybind11::module_& m);

}  // namespace quorvel::python
