// Runs the built program as separate processes for the tests: each in a
// working folder, with its arguments and standard input (text, a file such as
// /dev/zero, or none at all), standard output and error kept apart from the
// folder, killed when it outlasts a wall-clock limit, with its exit status,
// time and peak memory. Several run side by side when asked.
//
// RunDir is a temporary folder to run the program in once or several times;
// ExampleDir is one that starts with a copy of examples/; RunCase and run_all
// run many cases, each in a folder of its own made from the case's files, and
// keep what each left there.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/text_file.h"

namespace quorvel::testing {

// Whether this build runs under AddressSanitizer, whose shadow memory and
// slower runs some limits of the robustness cases do not allow for.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// The longest a run of the program may take before it is killed, unless a
// test says otherwise.
inline constexpr std::chrono::seconds kProcessLimit{300};

// One run of the built program.
struct Process {
    std::filesystem::path dir;       // working folder (it must exist)
    std::vector<std::string> args;   // arguments after the program's name
    std::string input;               // standard input, as text,
    std::string stdin_path;          // or this file when it is named (/dev/zero),
    bool stdin_closed = false;       // or no standard input at all
    bool stdout_broken_pipe = false;  // standard output a pipe whose reading end is closed
    std::string stdout_path;          // standard output this file when it is named (/dev/full)
    // Limit of the run's address space, MB (0: none); keeps a run that would
    // read without bound from taking the machine's memory.
    long memory_limit_mb = 0;
    // Size of a thread's stack, MB (0: as given); a large one within the
    // memory limit leaves room for few threads.
    long stack_limit_mb = 0;
    // Largest file the run may write, bytes (0: no limit): a write past it
    // fails with EFBIG ("File too large"), SIGXFSZ ignored, as on a disk
    // that fills at that size.
    long file_size_limit = 0;
    // Sent to the run (0: none) once signal_when, asked every few
    // milliseconds with the run's folder, first holds (a row written, a file
    // locked); without it, at once. A run that ends before the state comes
    // is not signalled (ProcessResult::signalled).
    int signal = 0;
    std::function<bool(const std::filesystem::path&)> signal_when;
};

struct ProcessResult {
    int status = -1;         // exit status; -1 when killed or ended by a signal
    bool timed_out = false;  // killed at the wall-clock limit
    bool signalled = false;  // Process::signal was sent
    std::string out, err;    // standard output and standard error
    double seconds = 0;      // wall-clock time of the run
    long max_rss_kb = 0;     // peak resident memory of the run
};

// Runs every process, at most `parallel` at a time, each killed after `limit`;
// the results in the order of the processes.
std::vector<ProcessResult> run_processes(const std::vector<Process>& processes, int parallel,
                                         std::chrono::seconds limit = kProcessLimit);
ProcessResult run_process(const Process& process, std::chrono::seconds limit = kProcessLimit);

// A temporary folder, removed with everything in it at the end; the program
// runs in its subfolder dir().
class RunDir {
public:
    RunDir();
    ~RunDir();
    RunDir(const RunDir&) = delete;
    RunDir& operator=(const RunDir&) = delete;

    std::filesystem::path dir() const { return root_ / "run"; }
    std::filesystem::path path(const std::string& name) const { return dir() / name; }
    bool exists(const std::string& name) const;
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& text) const;

    // The program with these arguments (each passed as one word), standard
    // input closed.
    ProcessResult run(const std::vector<std::string>& args) const;
    // The prompted run (no arguments) with `answers` on standard input.
    ProcessResult prompted(const std::string& answers) const;
    // Any other run in this folder (p.dir is set to it).
    ProcessResult exec(Process p, std::chrono::seconds limit = kProcessLimit) const;

private:
    std::filesystem::path root_;
};

// A RunDir that starts with a copy of the files of examples/.
class ExampleDir : public RunDir {
public:
    ExampleDir();
};

// One run in a folder of its own: the files written there, the answers to
// the four prompts (or the arguments of a run given them).
struct RunCase {
    std::string label;
    std::map<std::string, std::string> files;
    std::string answers = "general.inp\nwind.dat\ntable.dat\nengine.dat\n";
    // Called on the run folder once its files are written (FIFOs, links).
    std::function<void(const std::filesystem::path&)> prepare;
    // Standard input: the answers, or this file when it is named (/dev/zero).
    std::string stdin_path;
    bool stdout_broken_pipe = false;
    // As in Process.
    std::string stdout_path;
    long memory_limit_mb = 0;
    long stack_limit_mb = 0;
    long file_size_limit = 0;
    int signal = 0;
    std::function<bool(const std::filesystem::path&)> signal_when;
    // Arguments after the program's name; none: the prompted run.
    std::vector<std::string> args;
};

struct RunOutcome : ProcessResult {
    bool report_exists = false;  // quorvel.out is there (a file, a FIFO, or a link to something)
    std::string report, log;     // quorvel.out and quorvel.log when they are regular files
    std::map<std::string, std::string> files;  // the folder's regular files after the run
};

// Runs every case, at most `parallel` at a time, each killed after `limit`.
std::vector<RunOutcome> run_all(const std::vector<RunCase>& cases, int parallel, std::chrono::seconds limit);
RunOutcome run_one(const RunCase& c, std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace quorvel::testing
