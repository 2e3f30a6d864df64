// Test helpers: a State whose report and log are captured in strings, and
// input channels fed from text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "io/stop.h"
#include "state/state.h"

namespace quorvel::testing {

struct Harness {
    std::unique_ptr<State> st = std::make_unique<State>();
    std::ostringstream report, log, console, table_out;
    std::istringstream general, wind, table_in, engine;

    Harness() {
        st->units.report.attach(report);
        st->units.log.attach(log);
        st->units.console.attach(console);
        st->units.table_out.attach(table_out);
    }
    State& s() { return *st; }
    void set_general(const std::string& text) { feed(general, st->units.general, text, "general.inp"); }
    void set_wind(const std::string& text) { feed(wind, st->units.wind, text, "wind.dat"); }
    void set_table(const std::string& text) { feed(table_in, st->units.table_in, text, "table.dat"); }
    void set_engine(const std::string& text) { feed(engine, st->units.engine, text, "engine.dat"); }
    // Report lines written so far.
    std::vector<std::string> report_lines() const { return split(report.str()); }
    std::vector<std::string> log_lines() const { return split(log.str()); }

    static std::vector<std::string> split(const std::string& text);

private:
    static void feed(std::istringstream& ss, InChannel& ch, const std::string& text, const std::string& name) {
        ss.str(text);
        ss.clear();
        ch.attach(ss, name);
    }
};

// Runs body, which must end the run with an orderly stop of the given status
// and ending; a stop without a result must carry its message.
template <class Body>
void expect_stop(int32_t status, Ending ending, Body&& body) {
    try {
        body();
    } catch (const OrderlyStop& stop) {
        EXPECT_EQ(stop.status, status);
        EXPECT_EQ(stop.ending, ending);
        if (status == exit_no_result) {
            EXPECT_FALSE(stop.message.empty());
        } else {
            EXPECT_TRUE(stop.message.empty()) << stop.message;
        }
        return;
    }
    ADD_FAILURE() << "the run did not stop";
}

// A three-engine aircraft simple enough to check by hand: maximum EPR 2.2
// everywhere, corrected thrust of one engine thrust_per_epr lb per unit of
// EPR above 1 at every Mach number (so total thrust = 3 thrust_per_epr
// (EPR - 1) delta), idle thrust 500 lb and idle fuel flow idle_ff lb/hr per
// engine; fuel flow from the maker's curves.
void synthetic_engine(State& st, float thrust_per_epr = 10000.0f, float idle_ff = 400.0f);

// Reads a whole file (for the shipped examples); empty string when absent.
std::string read_file(const std::string& path);
// Path of a file in the source tree, e.g. source_path("examples/engine.dat").
std::string source_path(const std::string& relative);

}  // namespace quorvel::testing
