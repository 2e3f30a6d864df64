// Engine data reader: the input is an engine data file, read with the echo
// on so that every section is also printed.
#include "engine/engine_data.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Bench b;
    b.set_engine(fuzz::bytes(data, size));
    fuzz::orderly([&] { engine::cpmep1(*b.st, 1); });
    return 0;
}
