/*
 * Lists the fields of a general input, reads the engine and wind data with the routines named
 * here, and turns the outcome into an exit status. add_check_command binds the options to a
 * CheckRequest and hands run_check on as the chosen action. In run_check a mission file is first
 * turned into general input text and supplies the engine and wind names; after that both kinds of
 * input share one path. Each data file is read into a State of its own, so nothing carries over
 * between them.
 */
#include "cli/check.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "cli/command.h"
#include "engine/engine_data.h"
#include "io/channel.h"
#include "io/reader.h"
#include "io/stop.h"
#include "mission/fields.h"
#include "mission/mission.h"
#include "state/state.h"
#include "wind/wind.h"

namespace quorvel::cli {

namespace {

// A value as the run holds it (single precision), in its shortest form.
std::string number(double v) {
    // The cast drops digits the run would not keep: 0.10000000149011612 prints as 0.1. Fixed
    // notation avoids exponents, so 1e6 prints as 1000000, and 64 characters hold any finite float
    // written this way. to_chars adds no terminating null, hence the length taken from r.ptr.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

void list_field(std::ostream& out, const GeneralField& f) {
    const std::string cols = std::to_string(f.col_first) + "-" + std::to_string(f.col_last);
    char buf[256];
    // The widths match the heading that run_check prints, so change the two together. snprintf
    // cuts a row at 255 characters rather than run past buf.
    std::snprintf(buf, sizeof buf, "%6d %7s  %-58s %-5s %12s  \"%s\"", f.record, cols.c_str(), f.name.c_str(),
                  f.unit.c_str(), number(f.value).c_str(), f.text.c_str());
    out << buf << '\n';
}

// Reads one of the other input files into a scratch State whose report is
// thrown away; ReadError as in a run.
template <typename Read>
int32_t read_input(const std::string& name, const char* role, InChannel Units::*channel, Read read) {
    auto st = new_state();
    std::ostringstream discard;
    st->units.report.attach(discard);
    st->units.log.attach(discard);
    // The member pointer picks the engine or the wind channel, so one function serves both files.
    // The exception ends up in run_check's catch, as do those the reader throws.
    if (!(st->units.*channel).open(name, name))
        throw std::runtime_error("cannot open the " + std::string(role) + " '" + shown(name) + "' for input");
    read(*st);
    return (st->units.*channel).records_read();
}

}  // namespace

int run_check(const CheckRequest& given, std::ostream& out, std::ostream& err) {
    // A copy, because a mission file overwrites the engine and wind names below while the caller's
    // request is const.
    CheckRequest req = given;
    mission::Mission m;
    std::string general;
    if (!req.mission.empty()) {
        try {
            m = mission::read_mission(req.mission);
            general = mission::to_general_input(m);
            mission::check_files(m);
        } catch (const mission::MissionError& e) {
            err << "quorvel check: " << e.what() << '\n';
            return exit_read_error;
        }
        // The mission names the engine and wind data files a run of it reads.
        const mission::MissionFiles files = mission::files_of(m);
        req.engine = files.engine;
        req.wind = files.wind;
    }
    CheckResult res;
    try {
        if (req.mission.empty()) {
            res = mission::check_general(req.general);
            out << "general input file " << req.general << '\n';
        } else {
            res = mission::check_mission(m, general);
            out << "mission file " << req.mission << ", as the general input it stands for\n";
        }
        out << "record columns  field                                                      unit         value  "
               "as written\n";
        for (const GeneralField& f : res.fields) list_field(out, f);
        if (!req.engine.empty()) {
            const int32_t n = read_input(req.engine, "engine data file", &Units::engine,
                                         [](State& st) { engine::cpmep1(st, 0); });
            out << "engine data file " << req.engine << ": " << n << " records read\n";
        }
        if (!req.wind.empty()) {
            const int32_t n = read_input(req.wind, "wind data file", &Units::wind, [](State& st) { windin(st); });
            out << "wind data file " << req.wind << ": " << n << " records read\n";
        }
    } catch (const std::exception& e) {
        // Flushed first, so that the part of the listing already made comes before the error where
        // both streams share a terminal.
        out.flush();
        err << "quorvel check: " << e.what() << '\n';
        return exit_read_error;
    }
    for (const mission::CheckWarning& w : res.warnings) out << "warning: " << w.text << '\n';
    out << (res.warnings.empty() ? std::string("no warnings") : std::to_string(res.warnings.size()) + " warning" +
                                                                    (res.warnings.size() == 1 ? "" : "s"))
        << '\n';
    out.flush();
    // Tested after the flush, since a buffered write may fail only there. A lost listing outranks
    // the warnings: the status is then exit_no_output even if some were found.
    if (!out) {
        err << "quorvel check: cannot write the listing on standard output\n";
        return exit_no_output;
    }
    return res.warnings.empty() ? exit_orderly : exit_check_warned;
}

void add_check_command(CLI::App& app, Action& chosen) {
    // The options write into this object during parsing and the action reads it later, both after
    // this function has returned; the shared pointer held by the lambdas keeps it alive.
    auto req = std::make_shared<CheckRequest>();
    CLI::App* sub = app.add_subcommand(
        "check", "Reads the input files as a run would, lists the general input's fields and warns about doubtful values");
    sub->add_option("MISSION", req->mission,
                    "mission file (its engine and wind data files are read too); in place of --general");
    sub->add_option("--general", req->general, "general input file");
    sub->add_option("--engine", req->engine, "engine data file");
    sub->add_option("--wind", req->wind, "wind data file");
    sub->footer("Exit status: 0 clean, 2 read error, 6 warned, 1 standard output cannot be written.");
    sub->callback([req, &chosen, sub] {
        // Equal means both are given or neither is. The exception is a CLI11 parse error, so
        // run_command_line reports it as a usage error.
        if (req->mission.empty() == req->general.empty())
            throw CLI::ValidationError("check", "give a mission file or --general, one of them");
        if (!req->mission.empty() && (sub->count("--engine") > 0 || sub->count("--wind") > 0))
            throw CLI::ValidationError("check", "a mission file names its engine and wind data files itself");
        chosen = [req](std::ostream& out, std::ostream& err) { return run_check(*req, out, err); };
    });
}

}  // namespace quorvel::cli
