// A record of the engine-model and trim calls of a run, in the order the run
// makes them, with the arguments each was given, so that a benchmark can
// replay exactly those evaluations and compare their cost with the whole run.
// Off unless switched on; a run never reads it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace quorvel {

struct ModelCallLog {
    enum class Kind : int32_t { engepr, trim1 };
    struct Call {
        Kind kind = Kind::engepr;
        // engepr: alt, mach, epr (as given); trim1: epr, v, h, w, gamma (as given).
        float arg[5] = {};
        int32_t irate = 0;
        int32_t ifuel = 0;      // engepr: fuel-flow model
        float temp_dev = 0;     // cost.temp_dev at the call
        int32_t fuel_model = 0; // dragmn.fuel_model at the call (trim1)
    };
    bool on = false;
    int32_t trim_depth = 0;  // > 0 inside trim1, whose own engine calls are part of it
    std::vector<Call> calls;

    // Keeps a call when the record is on and the call is not made inside a
    // trim (whose replay makes it again).
    void add(Kind kind, std::initializer_list<float> args, int32_t irate, int32_t ifuel, float temp_dev,
             int32_t fuel_model) {
        if (!on || trim_depth != 0) return;
        Call c;
        c.kind = kind;
        int32_t i = 0;
        for (float a : args) c.arg[i++] = a;
        c.irate = irate;
        c.ifuel = ifuel;
        c.temp_dev = temp_dev;
        c.fuel_model = fuel_model;
        calls.push_back(c);
    }
};

}  // namespace quorvel
