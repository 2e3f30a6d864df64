#include "driver/run.h"

#include <sys/stat.h>

#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "cruise/cruise_point.h"
#include "cruise/crutbl.h"
#include "cruise/cruzop.h"
#include "driver/cruise_seed.h"
#include "engine/engine_data.h"
#include "io/channel.h"
#include "io/format.h"
#include "io/reader.h"
#include "io/stop.h"
#include "numerics/paging.h"
#include "trajectory/pccomp.h"
#include "trajectory/updown.h"
#include "trajectory/voptrj.h"

namespace quorvel {

namespace {

constexpr std::string_view banner = "Skelmar Program, version 1.16 (27Oct99)";
constexpr size_t file_name_length = 132;
constexpr const char* report_name = "quorvel.out";
constexpr const char* log_name = "quorvel.log";
constexpr const char* json_name = "quorvel.json";
constexpr const char* profile_name = "quorvel_profile.csv";

// Largest starting percentage, and the row of each cruise table that sets it.
constexpr float pc_start_max = 50.0f;
constexpr int32_t pc_start_row = 10;

// An input of argument mode that cannot be opened: the run ends with
// exit_read_error and this message on standard error.
struct InputNotOpened : std::runtime_error {
    using std::runtime_error::runtime_error;
};

FileId identity(const std::string& path) {
    struct stat sb {};
    if (::stat(path.c_str(), &sb) != 0) return {};
    return {true, static_cast<uint64_t>(sb.st_dev), static_cast<uint64_t>(sb.st_ino)};
}

bool is_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

std::string without_trailing_blanks(std::string s) {
    const size_t end = s.find_last_not_of(' ');
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

void console_line(State& st, std::string_view text) {
    st.units.console.line(Free().a(text));
    st.units.console.flush();
}

// Writes the prompt and reads one answer into rs.file_name. A blank answer
// stops the run at once. An answer whose name (without trailing blanks) is
// longer than 132 characters, or holds a NUL, is refused with a line saying
// so (false): cut or ended early it would name another file, which a
// computing run could then overwrite. An answer line longer than
// kMaxRecordLength is a read error of standard input.
bool ask(State& st, RunState& rs, std::istream& console_in, std::string_view prompt, int32_t& answers) {
    console_line(st, prompt);
    std::string text;
    const LineRead got = read_line(*console_in.rdbuf(), text);
    if (got == LineRead::none)
        throw ReadError("standard input", answers + 1, 0, 0, "",
                        "end of input while waiting for an answer to \"" + std::string(prompt) + "\"");
    if (got == LineRead::too_long)
        throw ReadError("standard input", answers + 1, 0, 0, "",
                        "record longer than " + std::to_string(kMaxRecordLength) + " characters");
    ++answers;
    if (is_blank(text)) throw OrderlyStop{exit_orderly, Ending::blank_answer};
    if (without_trailing_blanks(text).size() > file_name_length) {
        console_line(st, "File name longer than 132 characters. Try again.");
        return false;
    }
    if (text.find('\0') != std::string::npos) {
        console_line(st, "File name contains a NUL character. Try again.");
        return false;
    }
    if (text.size() > file_name_length) text.resize(file_name_length);
    rs.file_name = text;
    return true;
}

// Opens an input file that must exist, for reading only. A directory, FIFO,
// socket or block device is refused as a file that does not open.
bool open_read_only(InChannel& ch, const std::string& name) {
    if (name.empty()) return false;
    return ch.open(name, name);
}

// Opens the cruise table file: it must exist and be readable and writable.
// It is read from its start; it is rewritten from its start only when the
// cruise optimiser writes its first line.
bool open_table(State& st, const std::string& name) {
    if (name.empty()) return false;
    if (!st.units.table_in.open(name, name, Access::read_write)) return false;
    st.units.table_out.open_on_first_write(name);
    return true;
}

// Asks for one input file until it opens.
template <typename Open>
void ask_until_open(State& st, RunState& rs, std::istream& console_in, std::string_view prompt, int32_t& answers,
                    InputFile& file, Open open) {
    for (;;) {
        if (!ask(st, rs, console_in, prompt, answers)) continue;
        const std::string name = without_trailing_blanks(rs.file_name);
        if (open(name)) {
            file.name = name;
            file.id = identity(name);
            return;
        }
        console_line(st, "Unable to open " + name + " for input. Try again.");
    }
}

// Stops the run when the report or the log to be created is one of the input
// files: creating it would destroy that input.
void refuse_output_over_input(State& st, const RunState& rs, const std::string& output) {
    const FileId out = identity(output);
    for (const InputFile* in : {&rs.general, &rs.wind, &rs.table, &rs.engine}) {
        if (out.same_as(in->id)) {
            const std::string text =
                "The input file " + in->name + " is the file " + output + ", which this run would replace. Stopping.";
            console_line(st, text);
            throw OrderlyStop{exit_file_clash, Ending::unspecified, text};
        }
    }
}

// Flushes and closes every channel; returns the failures of the outputs
// (a failed write, flush or close), one message each. The console is only a
// mirror of the prompts: its failures (a closed or broken pipe) are ignored.
std::vector<std::string> close_all(State& st) {
    Units& u = st.units;
    std::vector<std::string> failures;
    for (OutChannel* out : {&u.report, &u.log, &u.table_out, &u.json, &u.profile}) {
        out->close();
        if (!out->failure().empty()) failures.push_back(out->failure());
    }
    u.console.flush();
    u.general.close();
    u.wind.close();
    u.table_in.close();
    u.engine.close();
    return failures;
}

// Optimum cruise cost per distance of tabulated weight iw, $/NM, from the
// weight summary (whose rows may include the inserted start-of-cruise row);
// false when no summary row holds that weight.
bool optimum_cost_of_weight(const State& st, int32_t iw, float& cost) {
    const int32_t rows = st.io.nwt < 11 ? st.io.nwt : 11;
    for (int32_t r = 1; r <= rows; ++r) {
        if (st.io.cwt(r) == st.vtrcru.wcru(iw)) {
            cost = st.io.cstnm(r);
            return true;
        }
    }
    return false;
}

// What a run that ended without a message of its own says in its result.
std::string ending_message(RunStatus s) {
    switch (s) {
        case RunStatus::converged: return "the flight meets the trip range within 5 NM";
        case RunStatus::final_pass: return "the final pass fills the trip range with cruise";
        case RunStatus::first_flight_longer: return "the first flight is already at least the trip range";
        case RunStatus::iteration_limit: return "the cost iteration reached its limit of iterations";
        case RunStatus::stopped: return "the run stopped without a result; the report says why";
        default: return "";
    }
}

}  // namespace

void start_up(State& st, RunState& rs, std::istream& console_in) { start_up(st, rs, RunRequest{}, console_in); }

namespace {

// The four inputs of argument mode, opened as the prompted run opens them.
void open_given(State& st, RunState& rs, const RunRequest& req) {
    const auto open_or_stop = [](InputFile& file, const std::string& name, const char* role, bool opened,
                                 const char* mode = "for input") {
        if (!opened) throw InputNotOpened("cannot open the " + std::string(role) + " '" + name + "' " + mode);
        file.name = name;
        file.id = identity(name);
    };
    if (req.general_text != nullptr) {
        rs.general_text = std::make_shared<std::istringstream>(*req.general_text);
        st.units.general.attach(*rs.general_text, req.general);
        rs.general.name = req.general;
        rs.general.id = identity(req.general);
    } else {
        open_or_stop(rs.general, req.general, "general input file", open_read_only(st.units.general, req.general));
    }
    open_or_stop(rs.wind, req.wind, "wind data file", open_read_only(st.units.wind, req.wind));
    std::error_code ec;
    if (req.no_table_file) {
        // No cruise table file: table_out stays closed and drops its lines.
    } else if (req.create_table && !req.table.empty() && !std::filesystem::exists(req.table, ec) && !ec) {
        rs.table.name = req.table;
        rs.table_pending = true;
    } else {
        open_or_stop(rs.table, req.table, "cruise table file", open_table(st, req.table), "for reading and writing");
    }
    open_or_stop(rs.engine, req.engine, "engine data file", open_read_only(st.units.engine, req.engine));
}

// A stream that takes everything and keeps nothing.
class DiscardStream : public std::ostream {
public:
    DiscardStream() : std::ostream(&buffer_) {}

private:
    struct Buffer : std::streambuf {
        int overflow(int c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    };
    Buffer buffer_;
};

// Creates the output folder when it is missing.
void make_output_folder(State& st) {
    const std::string& dir = st.units.out_dir;
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) {
        console_line(st, "Unable to create the output folder " + dir + ". Aborting.");
        throw OrderlyStop{exit_no_output};
    }
}

}  // namespace

void start_up(State& st, RunState& rs, const RunRequest& req, std::istream& console_in) {
    st.units.out_dir = req.out_dir;
    if (req.given) {
        open_given(st, rs, req);
    } else {
        console_line(st, banner);
        int32_t answers = 0;
        ask_until_open(st, rs, console_in, "Enter the name of the general input file: ", answers, rs.general,
                       [&](const std::string& n) { return open_read_only(st.units.general, n); });
        ask_until_open(st, rs, console_in, "Enter the name of the input 7 file: ", answers, rs.wind,
                       [&](const std::string& n) { return open_read_only(st.units.wind, n); });
        ask_until_open(st, rs, console_in, "Enter the name of the input 8 file: ", answers, rs.table,
                       [&](const std::string& n) { return open_table(st, n); });
        ask_until_open(st, rs, console_in, "Enter the name of the input 9 file: ", answers, rs.engine,
                       [&](const std::string& n) { return open_read_only(st.units.engine, n); });
    }

    if (req.discard_outputs) {
        rs.discarded = std::make_shared<DiscardStream>();
        st.units.report.attach(*rs.discarded);
        st.units.log.attach(*rs.discarded);
        st.units.report.count_only();
        st.units.log.count_only();
        return;
    }
    make_output_folder(st);
    const std::string report_path = output_path(st.units, report_name);
    const std::string log_path = output_path(st.units, log_name);
    const std::string json_path = output_path(st.units, json_name);
    const std::string profile_path = output_path(st.units, profile_name);
    refuse_output_over_input(st, rs, report_path);
    refuse_output_over_input(st, rs, log_path);
    if (rs.result_files) {
        refuse_output_over_input(st, rs, json_path);
        refuse_output_over_input(st, rs, profile_path);
    }
    if (!st.units.report.open(report_path)) {
        console_line(st, "Unable to open " + report_path + " for output. Aborting.");
        throw OrderlyStop{exit_no_output};
    }
    // The result files come before the log, so that a log that cannot be
    // created is still told in them.
    if (rs.result_files) {
        for (auto [ch, path] : {std::pair{&st.units.json, &json_path}, std::pair{&st.units.profile, &profile_path}}) {
            if (!ch->open(*path)) {
                const std::string text = "Unable to open " + *path + " for output. Aborting.";
                st.units.report.line(Free().a(text));
                throw OrderlyStop{exit_no_output, Ending::unspecified, text};
            }
        }
    }
    if (!st.units.log.open(log_path)) {
        const std::string text = "Unable to open " + log_path + " for output. Aborting.";
        st.units.report.line(Free().a(text));
        throw OrderlyStop{exit_no_output, Ending::unspecified, text};
    }
}

namespace {

// Creates the cruise table file that start-up found missing, for a run that
// computes the table, and opens it as start-up opens an existing one. A name
// that now denotes the report or the log would have the table written over it.
void create_table_file(State& st, RunState& rs) {
    const std::string& name = rs.table.name;
    const FileId before = identity(name);
    for (const char* output : {report_name, log_name, json_name, profile_name}) {
        if (before.same_as(identity(output_path(st.units, output)))) {
            const std::string text = "The cruise table file " + name + " is the file " + output +
                                     " of this run; the run would write the cruise table over it. Stopping.";
            console_line(st, text);
            st.units.report.line(Free().a(text));
            throw OrderlyStop{exit_file_clash};
        }
    }
    if (!before.known) std::ofstream(name, std::ios::out | std::ios::app);
    if (!open_table(st, name)) {
        const std::string text = "Unable to create the cruise table file " + name + ". Aborting.";
        console_line(st, text);
        st.units.report.line(Free().a(text));
        throw OrderlyStop{exit_no_output};
    }
    rs.table.id = identity(name);
    rs.table_pending = false;
}

}  // namespace

void read_options(State& st, RunState& rs) {
    Record r = st.units.general.next();
    rs.itable = r.integer(4);
    st.iii.itrace = r.integer(4);
    st.io.vpi_flag = r.integer(4);
    st.windy.wind_flag = r.integer(4);
    st.dragmn.fuel_model = r.integer(4);
    rs.iprint = r.integer(4);
    st.epsiln.kias250 = r.integer(4);
    {
        InputsResult& in = st.result.inputs;
        in.has_options = true;
        in.itable = rs.itable;
        in.itrace = st.iii.itrace;
        in.vpi_flag = st.io.vpi_flag;
        in.wind_flag = st.windy.wind_flag;
        in.fuel_model = st.dragmn.fuel_model;
        in.iprint = rs.iprint;
        in.kias250 = st.epsiln.kias250;
    }
    st.units.log.line(Free()
                          .i(rs.itable)
                          .i(st.iii.itrace)
                          .i(st.io.vpi_flag)
                          .i(st.windy.wind_flag)
                          .i(st.dragmn.fuel_model)
                          .i(rs.iprint)
                          .i(st.epsiln.kias250));

    if (rs.table_pending) {
        if (rs.itable != 0) throw InputNotOpened("cannot open the cruise table file '" + rs.table.name + "' for input");
        create_table_file(st, rs);
    }
    if (rs.itable != 0) return;
    // This run writes the cruise table file: it must not be one of the files read.
    const struct {
        const InputFile* file;
        const char* role;
    } others[] = {{&rs.general, "general input file"}, {&rs.wind, "input 7 file"}, {&rs.engine, "input 9 file"}};
    for (const auto& o : others) {
        if (rs.table.id.same_as(o.file->id)) {
            const std::string text = "The cruise table file " + rs.table.name + " is the same file as the " +
                                     o.role + " " + o.file->name +
                                     "; this run would write the cruise table over it. Stopping.";
            console_line(st, text);
            st.units.report.line(Free().a(text));
            throw OrderlyStop{exit_file_clash, Ending::unspecified, text};
        }
    }
}

void engine_and_optimiser(State& st, RunState& rs) {
    engine::cpmep1(st, rs.iprint);
    st.units.log.line(Free().a("back from cpmep1"));

    st.units.report.line(st.io.vpi_flag == 0 ? " OPTIMIZING OVER V ONLY" : " OPTIMIZING OVER BOTH V AND PI");
    if (st.dragmn.fuel_model == 1) st.units.report.line("FUEL FLOW RATE FROM PRATT WHITNEY CURVES");
    if (st.dragmn.fuel_model == 2) st.units.report.line("FUEL FLOW RATE FROM BOEING TABULATED DATA TABLE CT NO 27273A");

    if (rs.itable == 0) cruzop(st);
}

void engine_and_cruise(State& st, RunState& rs, const CruiseSeed* seed) {
    if (seed != nullptr)
        restore_cruise_seed(st, rs, *seed);
    else
        engine_and_optimiser(st, rs);
    st.units.log.line(Free().a("back from cruzop"));

    crutbl(st, rs.itable, rs.cruise_energy, rs.cruise_alt, st.vtrcru.wt_cruise0, rs.cruise_mach, st.energy.lambda,
           rs.trip_range, st.iii.itrace, st.crurng.e_cruise, rs.e_top);
    st.units.log.line(Free().a("back from crutbl"));
}

// Each tabulated weight's percentage is taken over that weight's own optimum
// cruise cost, found by weight in the summary: the summary row of the same
// index may be the inserted start-of-cruise row, which would compare the
// start row's cost with another weight's optimum.
float starting_percentage(State& st) {
    const int32_t nw = tabulated_weights(st);
    float pc = pc_start_max;
    bool any = false;
    for (int32_t iw : {st.crurng.iwt, st.crurng.iwt + 1}) {
        float optimum = 0.0f;
        if (iw < 1 || iw > nw) {
            st.units.report.line(Free().a("Cruise weight").i(iw).a("is not tabulated: it is left out of the starting cost percentage"));
            continue;
        }
        if (st.vtrcru.ncru(iw) < pc_start_row) {
            st.units.report.line(Free()
                                     .a("Cruise table of weight")
                                     .r(st.vtrcru.wcru(iw))
                                     .a("has")
                                     .i(st.vtrcru.ncru(iw))
                                     .a("rows, fewer than 10: it is left out of the starting cost percentage"));
            continue;
        }
        if (!optimum_cost_of_weight(st, iw, optimum) || optimum == 0.0f) {
            st.units.report.line(Free()
                                     .a("Optimum cruise cost of weight")
                                     .r(st.vtrcru.wcru(iw))
                                     .a("is not known: it is left out of the starting cost percentage"));
            continue;
        }
        const float p = 100.0f * (st.vtrcru.lamcru(pc_start_row, iw) / optimum - 1.0f);
        if (!std::isfinite(p)) {
            st.units.report.line(Free()
                                     .a("Cost percentage of weight")
                                     .r(st.vtrcru.wcru(iw))
                                     .a("is not a finite number: it is left out of the starting cost percentage"));
            continue;
        }
        any = true;
        if (p < pc) pc = p;
    }
    if (!any)
        st.units.report.line(Free().a("Starting cost percentage set to").r(pc_start_max));
    return pc;
}

void cost_iteration(State& st, RunState& rs) {
    st.epsiln.tol_fine = 0.162f * st.energy.lambda;
    st.epsiln.tol_coarse = 2.0f * st.epsiln.tol_fine;
    extra::page();
    st.vtrcru.wt_takeoff = st.cost.weight;
    rs.ipc = 1;
    rs.pc = starting_percentage(st);
    rs.rrange = 1.0f / rs.trip_range;
    rs.more = 1;
    st.units.log.line(Free().a("starting the 190 loop in main"));

    for (;;) {
        const float w0 = st.vtrcru.wt_takeoff;
        const float climb_fuel = fulest(st, st.io.vpi_flag, st.io.e_init, st.cost.fuel_cost,
                                        st.cost.time_cost, rs.pc, st.crurng.e_cruise, rs.e_top);
        st.vtrcru.wt_cruise0 = w0 - climb_fuel;

        st.climb.phase = 1;
        st.units.log.line(Free().a("calling updown 1"));
        updown(st, rs.e_top, 1, st.vtrcru.wt_takeoff, rs.w_land, st.crurng.e_cruise, st.vtrcru.wt_cruise0);

        st.climb.phase = 2;
        watest(st, st.crurng.e_cruise, rs.w_land, rs.pc, st.io.vpi_flag);
        updown(st, rs.e_top, 0, st.vtrcru.wt_takeoff, rs.w_land, st.crurng.e_cruise, st.vtrcru.wt_cruise0);

        do {
            voptrj(st, rs.w_land, rs.dist_tot, rs.pc, rs.more, rs.trip_range, st.io.vpi_flag, rs.e_top, 1);
            updown(st, rs.e_top, 1, st.vtrcru.wt_takeoff, rs.w_land, st.crurng.e_cruise, st.vtrcru.wt_cruise0);
            voptrj(st, rs.w_land, rs.dist_tot, rs.pc, rs.more, rs.trip_range, st.io.vpi_flag, rs.e_top, 2);
            pccomp(st, rs.pc, rs.ipc, rs.rrange, rs.trip_range, rs.dist_tot, rs.returnCode, st.io.vpi_flag, rs.more);
            st.units.log.line(Free().a("return from PcComp, returnCode=").i(rs.returnCode));
        } while (rs.returnCode == 1);
    }
}

int run_program(std::istream& console_in, std::ostream& console_out) {
    auto st = std::make_unique<State>();
    return run_program(*st, console_in, console_out);
}

int run_program(State& st, std::istream& console_in, std::ostream& console_out) {
    return run_program(st, RunRequest{}, console_in, console_out);
}

int run_program(State& state, const RunRequest& req, std::istream& console_in, std::ostream& console_out) {
    State* st = &state;
    RunState rs;
    std::ostream& errors = req.error_out != nullptr ? *req.error_out : std::cerr;
    rs.result_files = static_cast<bool>(req.on_end);
    st->units.console.attach(console_out);
    int status = exit_orderly;
    Ending ending = Ending::unspecified;
    RunResult& result = st->result;
    std::string message;  // for standard error, after the outputs are closed
    try {
        start_up(*st, rs, req, console_in);
        result.inputs.general = rs.general.name;
        result.inputs.wind = rs.wind.name;
        result.inputs.table = rs.table.name;
        result.inputs.engine = rs.engine.name;
        read_options(*st, rs);
        engine_and_cruise(*st, rs, req.seed);
        cost_iteration(*st, rs);
    } catch (const OrderlyStop& stop) {
        status = stop.status;
        ending = stop.ending;
        result.message = stop.message;
        // A stop without a result keeps its message on the report and says
        // it on standard error too, so a script sees why there is no result.
        if (status == exit_no_result) message = "the run stopped without a result: " + stop.message;
    } catch (const InputNotOpened& e) {
        status = exit_read_error;
        message = e.what();
        result.message = message;
    } catch (const ReadError& e) {
        status = exit_read_error;
        message = e.message();
        result.message = message;
        result.has_read_error = true;
        result.read_error = {e.file(), e.record(), e.col_first(), e.col_last(), e.found()};
    } catch (const std::exception& e) {
        status = exit_fault;
        message = std::string("the run stopped on an internal fault: ") + e.what();
        result.message = message;
    } catch (...) {
        status = exit_fault;
        message = "the run stopped on an internal fault of unknown kind";
        result.message = message;
    }
    // The report, log and table are flushed first, so that the result files
    // tell a run whose output was not written in full as an output error.
    bool output_failed = false;
    for (OutChannel* out : {&st->units.report, &st->units.log, &st->units.table_out}) {
        out->flush();
        if (!out->failure().empty()) output_failed = true;
    }
    if (output_failed && (status == exit_orderly || status == exit_no_result)) status = exit_no_output;
    result.status = run_status_of(status, ending);
    result.exit_status = status;
    if (result.message.empty()) result.message = ending_message(result.status);
    // Only a run that created its report (and so its result files) has one to give.
    if (req.on_end && st->units.report.is_open()) {
        try {
            req.on_end(*st, status);
        } catch (const std::exception& e) {
            message += (message.empty() ? "" : "; ") + std::string("the result files could not be written: ") + e.what();
            if (status == exit_orderly) status = exit_fault;
        }
    }
    const std::vector<std::string> failures = close_all(*st);
    if (!message.empty()) errors << "quorvel: " << message << '\n';
    for (const std::string& f : failures) errors << "quorvel: " << f << '\n';
    // An output that was not written in full makes a run that ended well (or
    // stopped on its own) a failed one; a read error, fault or file clash
    // keeps its own status, with both messages on standard error.
    if (!failures.empty() && (status == exit_orderly || status == exit_no_result)) status = exit_no_output;
    return status;
}

}  // namespace quorvel
