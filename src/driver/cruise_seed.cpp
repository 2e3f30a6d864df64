/*
 * Runs the opening part of a computing run in memory, stores what it leaves, and later replays it
 * into other runs. Capturing builds a fresh State whose outputs go to string streams, reads the
 * options, calls engine_and_optimiser, then copies the State, the result and the text or line
 * counts into the seed. Restoring puts these into a run that has read its options but not yet
 * records 2 and 3, which it reads itself. Capturing reports failure by exit status and message,
 * restoring by std::logic_error.
 */
#include "driver/cruise_seed.h"

#include <exception>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "io/reader.h"
#include "io/stop.h"
#include "state/memo.h"

namespace quorvel {

namespace {

// Writes text (lines ended by '\n') line by line on out.
void write_lines(OutChannel& out, std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // A last piece without '\n' still becomes a line, while a closing '\n' adds no blank one:
        // "a\nb" and "a\nb\n" both give two lines.
        if (end == std::string_view::npos) {
            out.line(text);
            return;
        }
        out.line(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
}

// Compares the options only; the caller compares records 2 and 3 as text. An option added to the
// seed must be set in capture_cruise_seed and compared here, or a seed made under another value
// would be accepted.
bool same_options(const CruiseSeed& s, const State& st, const RunState& rs) {
    return s.itable == rs.itable && s.itrace == st.iii.itrace && s.vpi_flag == st.io.vpi_flag &&
           s.wind_flag == st.windy.wind_flag && s.fuel_model == st.dragmn.fuel_model && s.iprint == rs.iprint &&
           s.kias250 == st.epsiln.kias250;
}

}  // namespace

int capture_cruise_seed(const SeedInputs& in, CruiseSeed& seed, std::string& message) {
    auto st = new_state();
    RunState rs;
    std::istringstream general(in.general_text);
    std::ostringstream console, report, log, table;
    st->units.console.attach(console);
    st->units.report.attach(report);
    st->units.log.attach(log);
    st->units.table_out.attach(table);
    st->units.general.attach(general, in.general_name);
    if (!in.keep_text) {
        st->units.report.count_only();
        st->units.log.count_only();
        st->units.table_out.count_only();
    }
    seed.has_text = in.keep_text;
    st->trim_memo = in.trim_memo;
    if (st->trim_memo != nullptr) st->trim_memo->rewind();
    if (in.wind_text != nullptr) {
        st->units.wind.attach_text(*in.wind_text, in.wind);
    } else if (!st->units.wind.open(in.wind, in.wind)) {
        message = "cannot open the wind data file " + in.wind;
        return exit_read_error;
    }
    if (in.engine_text != nullptr) {
        st->units.engine.attach_text(*in.engine_text, in.engine);
    } else if (!st->units.engine.open(in.engine, in.engine)) {
        message = "cannot open the engine data file " + in.engine;
        return exit_read_error;
    }
    // A shared engine reading holds line counts but no text, so a seed that keeps its text must
    // read the engine data itself.
    rs.engine_data = in.keep_text ? nullptr : in.engine_data;
    try {
        read_options(*st, rs);
        // Refused before the engine data are read, so a filled seed has itable 0. The seed is
        // already partly written here and is usable only after exit_orderly.
        if (rs.itable != 0) {
            message = "the general input " + in.general_name + " reads its cruise table back (first run option " +
                      std::to_string(rs.itable) + "); only a run that computes the table (option 0) has one to share";
            return exit_read_error;
        }
        seed.itable = rs.itable;
        seed.itrace = st->iii.itrace;
        seed.vpi_flag = st->io.vpi_flag;
        seed.wind_flag = st->windy.wind_flag;
        seed.fuel_model = st->dragmn.fuel_model;
        seed.iprint = rs.iprint;
        seed.kias250 = st->epsiln.kias250;
        // Marks taken after read_options, because a restoring run has already written that part
        // itself. If the report holds 120 characters here, the seed's text starts at character
        // 120.
        const size_t report_from = report.str().size();
        const size_t log_from = log.str().size();
        const int32_t records_before = st->units.general.records_read();
        const int64_t report_lines = st->units.report.lines_written();
        const int64_t log_lines = st->units.log.lines_written();
        const int64_t table_lines = st->units.table_out.lines_written();
        engine_and_optimiser(*st, rs);
        // restore_cruise_seed reads exactly two records in place of the optimiser, so any other
        // count would leave the restored run at the wrong record. The throw is caught below and
        // returned as exit_fault.
        if (records_before != 1 || st->units.general.records_read() != 3)
            throw std::logic_error("the cruise optimiser did not read general-input records 2 and 3");
        seed.state = take_snapshot(*st);
        seed.result = st->result;
        seed.report = report.str().substr(report_from);
        seed.log = log.str().substr(log_from);
        seed.table = table.str();
        // Counts are differences: 12 lines before the optimiser and 312 after give 300.
        seed.report_lines = st->units.report.lines_written() - report_lines;
        seed.log_lines = st->units.log.lines_written() - log_lines;
        seed.table_lines = st->units.table_out.lines_written() - table_lines;
        seed.engepr_calls = st->engepr_calls;
    } catch (const OrderlyStop& stop) {
        message = stop.message.empty() ? "the run stopped in the cruise optimiser" : stop.message;
        // An orderly stop here came before the seed was filled, so exit_orderly, which promises a
        // filled seed, is turned into exit_no_result.
        return stop.status == exit_orderly ? exit_no_result : stop.status;
    } catch (const ReadError& e) {
        message = e.what();
        return exit_read_error;
    } catch (const std::exception& e) {
        message = std::string("internal fault: ") + e.what();
        return exit_fault;
    }
    // Records 2 and 3 as the optimiser read them.
    std::istringstream again(in.general_text);
    // A second channel over the same text gives the lines in the form restore_cruise_seed gets
    // from its own channel, so the two compare equal. The first next() passes over record 1.
    InChannel lines;
    lines.attach(again, in.general_name);
    lines.next();
    seed.record2 = lines.next().line();
    seed.record3 = lines.next().line();
    return exit_orderly;
}

void restore_cruise_seed(State& st, const RunState& rs, const CruiseSeed& seed) {
    const Record r2 = st.units.general.next();
    const Record r3 = st.units.general.next();
    if (!same_options(seed, st, rs) || r2.line() != seed.record2 || r3.line() != seed.record3)
        throw std::logic_error("the cruise table given to this run was computed from other general-input records");
    // Held across the restore so the run's count stays its own; the calls spent on the seed remain
    // in seed.engepr_calls.
    const int64_t calls = st.engepr_calls;
    restore_snapshot(st, seed.state);
    st.engepr_calls = calls;
    // The file names are the run's own; everything else of the result up to
    // here is what the optimiser's run filled.
    // So are the warnings on its inputs (the seed's run had none of them).
    InputsResult files = st.result.inputs;
    std::vector<WarningResult> warnings = std::move(st.result.warnings);
    // Replaces the whole result, so the file names and warnings have to be taken out before this
    // and put back after it.
    st.result = seed.result;
    st.result.warnings = std::move(warnings);
    st.result.inputs.general = files.general;
    st.result.inputs.wind = files.wind;
    st.result.inputs.table = files.table;
    st.result.inputs.engine = files.engine;
    if (seed.has_text) {
        write_lines(st.units.report, seed.report);
        write_lines(st.units.log, seed.log);
        write_lines(st.units.table_out, seed.table);
        return;
    }
    // Text cannot be made from counts, so an open channel that wants text is refused; closed or
    // counting channels pass.
    for (const OutChannel* ch : {&st.units.report, &st.units.log, &st.units.table_out})
        if (ch->is_open() && ch->text_wanted())
            throw std::logic_error("a seed without its text given to a run that keeps its outputs' text");
    st.units.report.count_lines(seed.report_lines);
    st.units.log.count_lines(seed.log_lines);
    st.units.table_out.count_lines(seed.table_lines);
}

}  // namespace quorvel
