// Engine data reader: the input is an engine data file, read with the echo
// on so that every section is also printed. Tables read in full are then
// looked up by the engine performance and idle models at points inside and
// outside the usual flight envelope, with both fuel-flow models.
#include "engine/engine_data.h"
#include "engine/engine_performance.h"
#include "engine/idle.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Bench b;
    State& st = *b.st;
    b.set_engine(fuzz::bytes(data, size));
    fuzz::orderly([&] {
        engine::cpmep1(st, 1);
        for (float alt : {-3000.0f, 0.0f, 25000.0f, 45000.0f, 60000.0f}) {
            for (float mach : {0.0f, 0.45f, 0.85f, 1.2f}) {
                for (int32_t ifuel : {1, 2}) {
                    float epr = 2.4f, thrust = 0, fuel_flow = 0;
                    engine::engepr(st, alt, mach, epr, ifuel - 1, thrust, fuel_flow, ifuel);
                }
                float thrust = 0, fuel_flow = 0;
                engine::idlecharacteristics(st, alt, mach, thrust, fuel_flow);
            }
        }
    });
    return 0;
}
