// quorvel run MISSION.toml and quorvel convert IN -o OUT: a mission file run
// as the general input it stands for, and the two forms turned into each other.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>

#include "cli/command.h"
#include "cli/summary.h"
#include "cli/warnings.h"
#include "driver/run.h"
#include "io/channel.h"
#include "io/file.h"
#include "io/reader.h"
#include "io/stop.h"
#include "io/version.h"
#include "mission/mission.h"
#include "results/outputs.h"
#include "state/state.h"
#include "sweep/sweep.h"

namespace quorvel::cli {

namespace {

namespace fs = std::filesystem;

// Filled by the parser through add_run_command and read by run_mission after the parse. An empty
// iteration and a refine of off are the values when the options are absent; the mission's own
// settings then apply.
struct RunOptions {
    std::string mission;
    std::string out_dir;
    bool quiet = false;
    std::string iteration;
    bool bracketed = false;
    RefineMode refine = RefineMode::off;
    bool strict = false;
};

int mission_error(std::ostream& err, const std::exception& e) {
    err << program_name << ": " << e.what() << '\n';
    err.flush();
    return exit_read_error;
}

// Carries out the run in three stages: the mission is read and checked, a RunRequest is filled
// from it and from the command line, and the program is run on a new State. The input stages
// return exit_read_error before run_program is called.
int run_mission(const RunOptions& o, std::ostream& out, std::ostream& err) {
    mission::Mission m;
    std::string general;
    mission::RunTable table;
    try {
        m = mission::read_mission(o.mission);
        general = mission::to_general_input(m);
        table = mission::run_table_of(m, o.out_dir);
        // The table path has to be worked out first, because the check is given the path the run
        // will use.
        mission::check_files(m, &table.path);
    } catch (const mission::MissionError& e) {
        return mission_error(err, e);
    }
    const mission::MissionFiles files = mission::files_of(m);
    // The run of the general input the mission stands for; the mission file
    // names it in messages and in quorvel.json.
    RunRequest req;
    req.given = true;
    req.general = o.mission;
    // The request holds a pointer to this local string, so general must stay alive and unchanged
    // until run_program returns.
    req.general_text = &general;
    req.wind = files.wind;
    // The cruise table is an output: in the output folder (see run_table_of).
    req.table = table.path;
    req.table_from = table.in_output_folder ? "output_folder" : "mission_folder";
    // Noted in the log because the table then comes from the output folder, which depends on
    // --out-dir, and not from the mission's own folder.
    if (m.reads_table_back() && table.in_output_folder)
        req.log_note = "cruise table file read from the output folder: " + table.path;
    req.engine = files.engine;
    req.out_dir = o.out_dir;
    req.create_table = true;
    // The mission's own choice (auto unless it names one) gives way to the
    // command line's.
    const IterationChoice from_mission = m.iteration_choice();
    std::string why;
    if (!iteration_choice_from(o.iteration, o.bracketed, from_mission, req.iteration, why)) {
        err << program_name << ": " << why << '\n';
        return exit_read_error;
    }
    // A mode asked for on the command line wins; off leaves the choice to the mission.
    req.refine = o.refine != RefineMode::off ? o.refine : sweep::refine_of(m);
    req.on_end = write_result_files;
    // Strictness from either side is enough: --strict on the command line or the mission's own
    // setting. When the warnings are refused, the run does not start.
    if (!take_input_warnings(mission::check_mission(m, general), o.strict || m.strict(), req, err))
        return exit_read_error;
    auto st = new_state();
    std::istringstream no_console_input;
    const int status = run_program(*st, req, no_console_input, err);
    if (!o.quiet) out << summary_line(*st, status) << '\n';
    out.flush();
    return status;
}

struct ConvertOptions {
    std::string in, out;
    std::string wind, table, engine;
};

// The comparison is exact: "m.toml" is a mission name, "m.TOML" is not. Nor is a file called just
// ".toml", which std::filesystem treats as a name without extension.
bool is_mission_name(const std::string& path) { return fs::path(path).extension() == ".toml"; }

// The records of a general input as the run reads them (at most five), each
// with a line end.
std::string read_general(const std::string& path) {
    InChannel in;
    if (!in.open(path, path))
        throw std::runtime_error("cannot open the general input file '" + shown(path) + "' for input: " +
                                 system_reason(errno));
    std::string text;
    // A shorter file ends the loop early, so three records give three lines; a sixth record and
    // those after it are left out.
    for (int r = 0; r < 5 && !in.at_end(); ++r) text += in.next().line() + "\n";
    return text;
}

// Compares device and inode, so "m.inp" and "./m.inp", or two links to one file, count as the
// same. If either file cannot be examined, as when the output does not exist yet, the answer is
// false.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Chooses the direction from the two file names, builds the whole text in memory and opens the
// output last. A usage error or an input that cannot be read therefore leaves an existing output
// file as it was.
int convert(const ConvertOptions& o, std::ostream& err) {
    const bool from_mission = is_mission_name(o.in);
    // Exactly one of the two names must end in .toml. Equal answers mean both or neither, and the
    // message says which by looking at from_mission alone.
    if (from_mission == is_mission_name(o.out)) {
        err << program_name << ": convert turns a general input into a mission file (OUT ending in .toml) or a "
            << "mission file (IN ending in .toml) into a general input; '" << o.in << "' and '" << o.out
            << "' are " << (from_mission ? "both" : "neither") << " .toml (see '" << program_name
            << " convert --help')\n";
        return exit_read_error;
    }
    // These options would have nowhere to go in this direction, so they are refused rather than
    // silently dropped.
    if (from_mission && !(o.wind.empty() && o.table.empty() && o.engine.empty())) {
        err << program_name << ": --wind, --table and --engine name the files of a mission file written from a "
            << "general input; a general input names none (see '" << program_name << " convert --help')\n";
        return exit_read_error;
    }
    std::string text;
    try {
        if (from_mission) {
            text = mission::to_general_input(mission::read_mission(o.in));
        } else {
            mission::Mission m = mission::mission_of_general(read_general(o.in), o.in);
            // The default cruise table is named after the mission file written.
            m.set_name(o.out);
            // Just the names given are set; an option left out keeps the mission's default. This
            // comes after set_name, so a table named with --table replaces the one derived from
            // OUT.
            if (!o.wind.empty()) m.set("files.wind", o.wind);
            if (!o.table.empty()) m.set("files.cruise_table", o.table);
            if (!o.engine.empty()) m.set("files.engine", o.engine);
            text = mission::to_toml(m);
        }
    } catch (const std::exception& e) {
        return mission_error(err, e);
    }
    // Must come before the open below, which would replace the input. The text is already complete
    // here, but a failed write would then cost the user the only copy.
    if (same_file(o.in, o.out)) {
        err << program_name << ": the output '" << o.out << "' is the input '" << o.in
            << "', which convert would replace\n";
        return exit_file_clash;
    }
    OutChannel out;
    bool ok = out.open(o.out);
    if (ok) {
        out.line(text.substr(0, text.size() - 1));  // the channel ends the last line itself
        out.close();
        // Read after the close, so that a failure while the last data is written out counts too.
        ok = out.failure().empty();
    }
    if (!ok) {
        // The most specific reason comes first: a failed write, then a failed open, then a general
        // message when the channel gives neither.
        const std::string why = !out.failure().empty()      ? out.failure()
                                : !out.open_error().empty() ? out.open_error()
                                                            : "cannot create the file '" + shown(o.out) + "'";
        std::error_code ec;
        // Removed only if lines were written; when the open failed, nothing of this command is in
        // the file and whatever stands under that name stays. The error code overload keeps a
        // failed removal from throwing and hiding the first error.
        if (out.lines_written() > 0) fs::remove(o.out, ec);  // no file that looks whole
        err << program_name << ": " << why << '\n';
        return exit_no_output;
    }
    return exit_orderly;
}

}  // namespace

// Binds the options to a shared RunOptions, which the lambdas keep alive after this function
// returns. `chosen` is held by reference and must outlive the parse.
void add_run_command(CLI::App& app, Action& chosen) {
    auto o = std::make_shared<RunOptions>();
    CLI::App* sub = app.add_subcommand("run", "Runs a mission file (TOML, docs/input-format.md)");
    sub->add_option("MISSION", o->mission, "mission file")->required();
    sub->add_option("-C,--out-dir", o->out_dir,
                    "folder of quorvel.out, quorvel.log, quorvel.json, quorvel_profile.csv and the cruise table file "
                    "a computing mission writes (created if missing; default: the current folder)");
    sub->add_flag("-q,--quiet", o->quiet, "no summary line on standard output");
    add_iteration_options(*sub, o->iteration, o->bracketed, "the mission's [options] iteration, else auto");
    add_refine_flag(*sub, o->refine);
    sub->add_flag("--strict", o->strict,
                  "any warning of quorvel check, or one the run finds, is an input error (exit status 2)");
    sub->footer(
        "The run is the run of the general input the mission stands for (quorvel convert writes it); the files "
        "of [files] are named relative to the mission file's folder. A mission file that cannot be used is exit "
        "status 2 with one message naming the file, the line, the key and the value found; nothing is written "
        "then.");
    // Runs during the parse and just stores the work, so that an error further along the command
    // line is still reported before any mission is read.
    sub->callback([o, &chosen] {
        chosen = [o](std::ostream& out, std::ostream& err) { return run_mission(*o, out, err); };
    });
}

void add_convert_command(CLI::App& app, Action& chosen) {
    auto o = std::make_shared<ConvertOptions>();
    CLI::App* sub = app.add_subcommand(
        "convert", "Turns a general input into a mission file (OUT.toml) or a mission file (IN.toml) into a general input");
    sub->add_option("IN", o->in, "general input, or mission file ending in .toml")->required();
    sub->add_option("-o,--out", o->out, "mission file ending in .toml, or general input")->required();
    sub->add_option("--wind", o->wind, "[files] wind of the mission file written (default wind.dat)");
    sub->add_option("--table", o->table,
                    "[files] cruise_table of the mission file written (default: OUT's name with .table)");
    sub->add_option("--engine", o->engine, "[files] engine of the mission file written (default engine.dat)");
    sub->footer(
        "A general input becomes a mission file of every field as the run reads it; a mission file becomes the "
        "general input a run of it reads (its [files], bracketed and the cost index, as the time cost it makes, "
        "are not part of a general input). Exit status: 0 written, 2 an input that cannot be read, 1 the output "
        "cannot be written, 4 the output is the input.");
    sub->callback([o, &chosen] {
        // Standard output is left unused: convert writes to the named file and reports errors on
        // err.
        chosen = [o](std::ostream&, std::ostream& err) { return convert(*o, err); };
    });
}

}  // namespace quorvel::cli
