// General input reader: the input is a general input file. Record 1 is read
// by the run driver; when it asks for the cruise table to be computed the
// cruise optimiser reads records 2 and 3 and computes it, otherwise the
// example table is read back; the cruise table procedure then reads records
// 4 and 5 and starts the cruise. The example engine and wind files serve.
#include "cruise/crutbl.h"
#include "cruise/cruzop.h"
#include "driver/run.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string wind = fuzz::example("wind.dat");
    static const std::string table = fuzz::example("mission_compute.table");
    fuzz::Bench b;
    State& st = *b.st;
    RunState rs;
    st.boeing = fuzz::example_engine();
    b.set_general(fuzz::bytes(data, size));
    b.set_wind(wind);
    b.set_table(table);
    fuzz::orderly([&] {
        read_options(st, rs);
        if (rs.itable == 0) cruzop(st);
        crutbl(st, rs.itable, rs.cruise_energy, rs.cruise_alt, st.vtrcru.wt_cruise0, rs.cruise_mach, st.energy.lambda,
               rs.trip_range, st.iii.itrace, st.crurng.e_cruise, rs.e_top);
    });
    return 0;
}
