// Start-up and files of a run: the banner and the four file prompts (or the
// four names of argument mode), the creation of the outputs with their
// protection against writing over an input, the run options of record 1 with
// the cruise table file they may create, and the closing of every channel.
#include "driver/startup.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/run.h"
#include "io/channel.h"
#include "io/file.h"
#include "io/format.h"
#include "io/reader.h"
#include "io/stop.h"

namespace quorvel {

namespace {

constexpr std::string_view banner = "Skelmar Program, version 1.16 (27Oct99)";
constexpr size_t file_name_length = 132;
constexpr const char* report_name = "quorvel.out";
constexpr const char* log_name = "quorvel.log";
constexpr const char* json_name = "quorvel.json";
constexpr const char* profile_name = "quorvel_profile.csv";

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
        // The answer echoed as typed: the prompted run's console text stays as it was.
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
                "The input file " + printable(in->name) + " is the file " + printable(output) + ", which this run would replace. Stopping.";
            console_line(st, text);
            throw OrderlyStop{exit_file_clash, Ending::unspecified, text};
        }
    }
}

}  // namespace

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

void start_up(State& st, RunState& rs, std::istream& console_in) { start_up(st, rs, RunRequest{}, console_in); }

namespace {

// The four inputs of argument mode, opened as the prompted run opens them.
void open_given(State& st, RunState& rs, const RunRequest& req) {
    const auto open_or_stop = [](InputFile& file, const std::string& name, const char* role, bool opened,
                                 const char* mode = "for input") {
        if (!opened) throw InputNotOpened("cannot open the " + std::string(role) + " '" + shown(name) + "' " + mode, name);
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
    // A file given as text is named as given and read from the text.
    const auto from_text = [&](InputFile& file, InChannel& ch, const std::string& name, const std::string& text) {
        ch.attach_text(text, name);
        file.name = name;
        file.id = identity(name);
    };
    if (req.wind_text != nullptr)
        from_text(rs.wind, st.units.wind, req.wind, *req.wind_text);
    else
        open_or_stop(rs.wind, req.wind, "wind data file", open_read_only(st.units.wind, req.wind));
    std::error_code ec;
    if (req.no_table_file) {
        // No cruise table file: table_out stays closed and drops its lines.
    } else if (req.create_table && !req.table.empty() && !std::filesystem::exists(req.table, ec) && !ec) {
        rs.table.name = req.table;
        rs.table_pending = true;
    } else if (open_table(st, req.table)) {
        open_or_stop(rs.table, req.table, "cruise table file", true);
    } else {
        // A table that reads but cannot be written is the output of a
        // computing run that cannot be written (read_options says so); a run
        // that reads it back is refused as before.
        const int err = errno;
        const bool unwritable = err == EROFS || err == EACCES || err == EPERM;
        open_or_stop(rs.table, req.table, "cruise table file", unwritable && open_read_only(st.units.table_in, req.table),
                     "for reading and writing");
        rs.table_unwritable = err;
    }
    if (req.engine_text != nullptr)
        from_text(rs.engine, st.units.engine, req.engine, *req.engine_text);
    else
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
void make_output_folder(State& st, bool given) {
    const std::string& dir = st.units.out_dir;
    if (dir.empty()) return;
    std::error_code ec, link_ec;
    std::filesystem::create_directories(dir, ec);
    std::string why = ec ? ec.message() : std::string("Not a directory");
    // A link to nothing makes the system say "File exists": say what it is.
    if (std::filesystem::is_symlink(dir, link_ec) && !std::filesystem::exists(dir, link_ec))
        why = "a link to '" + shown(std::filesystem::read_symlink(dir, link_ec).string()) + "', which does not exist";
    if (!std::filesystem::is_directory(dir, ec)) {
        const std::string text = "Unable to create the output folder " + printable(dir) + ". Aborting.";
        if (!given) console_line(st, text);
        throw OrderlyStop{exit_no_output, Ending::unspecified, {},
                          "cannot create the output folder '" + shown(dir) + "': " + why};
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
        st.units.report.attach(req.report_stream != nullptr ? *req.report_stream : *rs.discarded);
        st.units.log.attach(req.log_stream != nullptr ? *req.log_stream : *rs.discarded);
        // Without a stream of its own, an output keeps only its count of lines.
        if (req.report_stream == nullptr) st.units.report.count_only();
        if (req.log_stream == nullptr) st.units.log.count_only();
        return;
    }
    make_output_folder(st, req.given);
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
    // Every output is opened and locked before any is truncated or written,
    // so that a run refused because another run is writing one of them
    // leaves all of them as they were. The report and the log are written in
    // place (a user may watch them grow), the result files under a temporary
    // name put in place when whole.
    struct Output {
        OutChannel* channel;
        const std::string* path;
        Place place;
        bool reserved;
    };
    std::vector<Output> outputs{{&st.units.report, &report_path, Place::in_place, false}};
    if (rs.result_files) {
        outputs.push_back({&st.units.json, &json_path, Place::replace, false});
        outputs.push_back({&st.units.profile, &profile_path, Place::replace, false});
    }
    outputs.push_back({&st.units.log, &log_path, Place::in_place, false});
    // Taken in this order by every run, and the first one busy ends the
    // taking: of two runs started together one holds the report and gets
    // the rest, the other takes nothing more and is refused.
    for (Output& o : outputs) {
        o.reserved = o.channel->reserve(*o.path, o.place);
        if (!o.reserved && o.channel->target_busy()) break;
    }
    for (const Output& o : outputs) {
        if (o.reserved || !o.channel->target_busy()) continue;
        const std::string why = o.channel->open_error();
        for (const Output& other : outputs) other.channel->discard();
        if (!req.given) console_line(st, "The file " + printable(*o.path) + " is being written by another run. Stopping.");
        throw OrderlyStop{exit_no_output, Ending::unspecified, why};
    }
    // In order: the report first, then the result files, so that a log that
    // cannot be created is still told in them; the message naming the file
    // and the reason goes to standard error as well.
    for (const Output& o : outputs) {
        if (o.reserved && o.channel->start()) continue;
        const std::string why = o.channel->open_error();
        const std::string text = "Unable to open " + printable(*o.path) + " for output. Aborting.";
        for (const Output& other : outputs)
            if (!other.channel->is_open()) other.channel->discard();
        if (o.channel == &st.units.report) {
            if (!req.given) console_line(st, text);
        } else {
            st.units.report.line(Free().a(text));
        }
        throw OrderlyStop{exit_no_output, Ending::unspecified, o.channel == &st.units.report ? why : text, why};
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
            const std::string text = "The cruise table file " + printable(name) + " is the file " + output +
                                     " of this run; the run would write the cruise table over it. Stopping.";
            console_line(st, text);
            st.units.report.line(Free().a(text));
            throw OrderlyStop{exit_file_clash};
        }
    }
    // The name is taken (and locked) now; the table goes in place when whole.
    if (!st.units.table_out.open(name, Place::replace)) {
        const std::string text = "Unable to create the cruise table file " + printable(name) + ". Aborting.";
        st.units.report.line(Free().a(text));
        throw OrderlyStop{exit_no_output, Ending::unspecified, text, st.units.table_out.open_error()};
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
        if (rs.itable != 0)
            throw InputNotOpened("cannot open the cruise table file '" + shown(rs.table.name) + "' for input", rs.table.name);
        create_table_file(st, rs);
    }
    if (rs.table_unwritable != 0) {
        if (rs.itable != 0)
            throw InputNotOpened("cannot open the cruise table file '" + shown(rs.table.name) +
                                     "' for reading and writing",
                                 rs.table.name);
        const std::string text = "Unable to open " + printable(rs.table.name) + " for output. Aborting.";
        st.units.report.line(Free().a(text));
        throw OrderlyStop{exit_no_output, Ending::unspecified, text,
                          "cannot write the cruise table file '" + shown(rs.table.name) +
                              "': " + system_reason(rs.table_unwritable)};
    }
    if (rs.itable != 0) return;
    // This run writes the cruise table file: it must not be one of the files read.
    const struct {
        const InputFile* file;
        const char* role;
    } others[] = {{&rs.general, "general input file"}, {&rs.wind, "input 7 file"}, {&rs.engine, "input 9 file"}};
    for (const auto& o : others) {
        if (rs.table.id.same_as(o.file->id)) {
            const std::string text = "The cruise table file " + printable(rs.table.name) + " is the same file as the " +
                                     o.role + " " + printable(o.file->name) +
                                     "; this run would write the cruise table over it. Stopping.";
            console_line(st, text);
            st.units.report.line(Free().a(text));
            throw OrderlyStop{exit_file_clash, Ending::unspecified, text};
        }
    }
    // Locked now, written under a temporary name from the optimiser's first
    // line, put in place when the table is whole.
    if (!st.units.table_out.reserve_deferred()) {
        const std::string text = "Unable to open " + printable(rs.table.name) + " for output. Aborting.";
        if (!rs.given) console_line(st, text);
        st.units.report.line(Free().a(text));
        throw OrderlyStop{exit_no_output, Ending::unspecified, text, st.units.table_out.failure()};
    }
}

}  // namespace quorvel
