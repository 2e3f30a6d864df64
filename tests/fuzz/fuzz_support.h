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
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "driver/shared_state.h"
#include "engine/engine_data.h"
#include "io/reader.h"
#include "io/stop.h"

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

inline std::string bytes(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// One run's state with every output channel captured and input channels fed
// from text.
struct Bench {
    std::unique_ptr<State> st = std::make_unique<State>();
    std::ostringstream report, log, console, table_out;
    std::istringstream general, wind, table_in, engine;

    Bench() {
        st->units.report.attach(report);
        st->units.log.attach(log);
        st->units.console.attach(console);
        st->units.table_out.attach(table_out);
    }
    void feed(std::istringstream& ss, InChannel& ch, const std::string& text, const std::string& name) {
        ss.str(text);
        ss.clear();
        ch.attach(ss, name);
    }
    void set_general(const std::string& t) { feed(general, st->units.general, t, "general.inp"); }
    void set_wind(const std::string& t) { feed(wind, st->units.wind, t, "wind.dat"); }
    void set_table(const std::string& t) { feed(table_in, st->units.table_in, t, "table.dat"); }
    void set_engine(const std::string& t) { feed(engine, st->units.engine, t, "engine.dat"); }
};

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
