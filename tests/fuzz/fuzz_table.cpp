// Cruise table file reader: the input is a cruise table file, read back by
// the cruise table procedure, which then starts the cruise from a fixed
// mission (take-off weight 185000 lb, 1500 NM, 1500 ft and 250 KIAS at both
// ends) with the example engine. The trace printing of the table and the
// wind run are switched by the low bits of the input's length.
#include "cruise/crutbl.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string wind = fuzz::example("wind.dat");
    static const std::string mission =
        "   185000.     1500.\n"
        "     1500.      250.     1500.      250.\n";
    fuzz::Bench b;
    State& st = *b.st;
    st.boeing = fuzz::example_engine();
    st.iii.itrace = static_cast<int32_t>(size & 1);
    st.windy.wind_flag = static_cast<int32_t>((size >> 1) & 1);
    st.dragmn.fuel_model = 1;
    st.epsiln.kias250 = 1;
    b.set_table(fuzz::bytes(data, size));
    b.set_general(mission);
    b.set_wind(wind);
    fuzz::orderly([&] {
        float cruise_energy = 0, cruise_alt = 0, cruise_mach = 0, trip_range = 0, e_top = 0;
        crutbl(st, 1, cruise_energy, cruise_alt, st.vtrcru.wt_cruise0, cruise_mach, st.energy.lambda, trip_range,
               st.iii.itrace, st.crurng.e_cruise, e_top);
    });
    return 0;
}
