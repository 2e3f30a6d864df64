// Wind data reader: the input is a wind data file; the profile read is then
// asked for the along-track wind inside, at the edges of and outside its
// 0 to 46000 ft levels.
#include "tests/fuzz/fuzz_support.h"
#include "wind/wind.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Bench b;
    b.set_wind(fuzz::bytes(data, size));
    fuzz::orderly([&] {
        windin(*b.st);
        for (float h : {-1000.0f, 0.0f, 1999.0f, 23456.0f, 46000.0f, 50000.0f})
            for (float heading : {0.0f, 90.0f, 271.5f}) b.st->windy.wind_speed = wind(*b.st, h, heading);
    });
    return 0;
}
