/*
 * Runs the program under test in child processes and gathers what each run leaves behind. Process
 * descriptions go to run_processes, which forks up to a given number at once, polls them, enforces
 * limits and returns results in the order of the input. The single-run helpers and RunDir feed it
 * one description, while run_all first builds a folder per case and afterwards reads the folders
 * back. Standard streams go through files in a temporary folder rather than pipes, so a child with
 * much output never waits for the parent to drain it.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/text_file.h"

namespace quorvel::testing {

namespace fs = std::filesystem;

namespace {

const char* const kProgram = QUORVEL_BINARY_DIR "/quorvel";

// mkdtemp replaces the six X characters in the string's own buffer, so tmpl holds the real folder
// name on return. The caller has to remove the folder.
fs::path make_temp_folder(const char* prefix) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

// A descriptor moved above the standard ones, so that putting it in place
// of one of them cannot close another still to be put.
int above_standard(int fd) {
    if (fd < 0) return fd;
    // Takes the lowest free descriptor from 10 up. The copy closes on exec, while the later dup2
    // onto 0, 1 or 2 yields a descriptor that stays open. A failure gives -1, which the caller
    // checks.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return moved;
}

}  // namespace

// Needs parallel to be at least 1, since otherwise nothing starts and the loop does not end. The
// limit counts from the start of each process, not of the batch.
std::vector<ProcessResult> run_processes(const std::vector<Process>& processes, int parallel,
                                         std::chrono::seconds limit) {
    const fs::path root = make_temp_folder("quorvel-process");
    // Sized up front so that each child fills the slot of its own index, whatever order they
    // finish in.
    std::vector<ProcessResult> results(processes.size());
    // State of a child not yet reaped. The flag killed marks the time limit's SIGKILL, and
    // signalled the signal the Process asked for, so neither is sent twice.
    struct Running {
        size_t index;
        std::chrono::steady_clock::time_point start;
        bool killed = false;
        bool signalled = false;
    };
    std::map<pid_t, Running> running;
    size_t next = 0;
    const auto io_path = [&](size_t i, const char* what) { return root / (std::to_string(i) + "." + what); };

    // Strings, argument pointers and the pipe are all prepared before the fork, because the child
    // may not allocate memory.
    const auto start = [&](size_t i) {
        const Process& p = processes[i];
        const std::string in = io_path(i, "in").string(), out = io_path(i, "out").string(),
                          err = io_path(i, "err").string(), dir = p.dir.string();
        if (p.stdin_path.empty() && !p.stdin_closed) std::ofstream(in, std::ios::binary) << p.input;
        const std::string& in_file = p.stdin_path.empty() ? in : p.stdin_path;
        std::vector<std::string> words{kProgram};
        words.insert(words.end(), p.args.begin(), p.args.end());
        std::vector<char*> argv;
        // These pointers lead into the strings of words, which must not change or move before the
        // exec.
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        int broken[2] = {-1, -1};
        if (p.stdout_broken_pipe && ::pipe2(broken, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

        const pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            // Only async-signal-safe calls from here to the exec.
            const int fi = p.stdin_closed ? -1 : above_standard(::open(in_file.c_str(), O_RDONLY));
            const char* out_file = p.stdout_path.empty() ? out.c_str() : p.stdout_path.c_str();
            const int fo = p.stdout_broken_pipe ? above_standard(::dup(broken[1]))
                                                : above_standard(::open(out_file, O_WRONLY | O_CREAT | O_TRUNC, 0644));
            const int fe = above_standard(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
            // The folder changes only after the opens, so relative stdin_path and stdout_path are
            // resolved against the caller's working directory. A failure here shows up as status
            // 127, as a failed exec does.
            if ((!p.stdin_closed && fi < 0) || fo < 0 || fe < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
            if (p.stdin_closed)
                ::close(0);
            else
                ::dup2(fi, 0);
            ::dup2(fo, 1);
            ::dup2(fe, 2);
            // The default action of SIGPIPE, whatever this process was given.
            ::signal(SIGPIPE, SIG_DFL);
            if (p.memory_limit_mb > 0) {
                // Megabytes to bytes: 64 becomes 64 * 1048576 = 67108864. Soft and hard limits are
                // equal.
                const rlim_t bytes = static_cast<rlim_t>(p.memory_limit_mb) << 20;
                const rlimit lim{bytes, bytes};
                ::setrlimit(RLIMIT_AS, &lim);
            }
            if (p.stack_limit_mb > 0) {
                const rlim_t bytes = static_cast<rlim_t>(p.stack_limit_mb) << 20;
                const rlimit lim{bytes, bytes};
                ::setrlimit(RLIMIT_STACK, &lim);
            }
            // With SIGXFSZ ignored, which survives the exec, a write past the limit fails with an
            // error instead of ending the program.
            if (p.file_size_limit > 0) {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit lim{static_cast<rlim_t>(p.file_size_limit), static_cast<rlim_t>(p.file_size_limit)};
                ::setrlimit(RLIMIT_FSIZE, &lim);
            }
            ::execv(kProgram, argv.data());
            ::_exit(127);
        }
        // Once the parent's read end is closed and the child's closes on exec, the pipe has no
        // reader, so the program's writes to standard output break.
        if (p.stdout_broken_pipe) {
            ::close(broken[0]);
            ::close(broken[1]);
        }
        running[pid] = {i, std::chrono::steady_clock::now()};
    };

    while (next < processes.size() || !running.empty()) {
        while (next < processes.size() && static_cast<int>(running.size()) < parallel) start(next++);
        bool reaped = false;
        for (auto it = running.begin(); it != running.end();) {
            int wstatus = 0;
            rusage usage{};
            // wait4 rather than waitpid, as it also gives the resource usage of this one child.
            // WNOHANG returns 0 while the child still runs.
            if (::wait4(it->first, &wstatus, WNOHANG, &usage) != it->first) {
                ++it;
                continue;
            }
            const Running& r = it->second;
            ProcessResult& res = results[r.index];
            res.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - r.start).count();
            res.max_rss_kb = usage.ru_maxrss;
            res.timed_out = r.killed;
            res.signalled = r.signalled;
            // An exit with 3 gives 3; death by a signal gives -1, and so does any run that was
            // sent the time limit's SIGKILL.
            res.status = (!r.killed && WIFEXITED(wstatus)) ? WEXITSTATUS(wstatus) : -1;
            res.out = slurp(io_path(r.index, "out"));
            res.err = slurp(io_path(r.index, "err"));
            it = running.erase(it);
            reaped = true;
        }
        // A finished child frees a slot, so the next one starts without the pause below.
        if (reaped) continue;
        const auto now = std::chrono::steady_clock::now();
        // Everything left in the map is unreaped, so its pid cannot have passed to another
        // process. A signal_when condition is tried again on each round until it holds.
        for (auto& [pid, r] : running) {
            const Process& p = processes[r.index];
            if (p.signal != 0 && !r.signalled &&
                (!p.signal_when || p.signal_when(p.dir))) {
                ::kill(pid, p.signal);
                r.signalled = true;
            }
            if (!r.killed && now - r.start > limit) {
                ::kill(pid, SIGKILL);
                r.killed = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return results;
}

ProcessResult run_process(const Process& process, std::chrono::seconds limit) {
    return run_processes({process}, 1, limit).front();
}

RunDir::RunDir() : root_(make_temp_folder("quorvel-test")) { fs::create_directory(dir()); }

// The error_code form keeps a failed removal from throwing out of the destructor.
RunDir::~RunDir() {
    std::error_code ec;
    fs::remove_all(root_, ec);
}

bool RunDir::exists(const std::string& name) const { return fs::exists(path(name)); }
std::string RunDir::read(const std::string& name) const { return slurp(path(name)); }
void RunDir::write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
}

// Standard input is closed, not empty: a read from it fails rather than finding end of file.
ProcessResult RunDir::run(const std::vector<std::string>& args) const {
    Process p;
    p.args = args;
    p.stdin_closed = true;
    return exec(std::move(p));
}

// The program reads the answers and then meets end of file, at once if answers is empty.
ProcessResult RunDir::prompted(const std::string& answers) const {
    Process p;
    p.input = answers;
    return exec(std::move(p));
}

// Replaces whatever dir the caller put in p.
ProcessResult RunDir::exec(Process p, std::chrono::seconds limit) const {
    p.dir = dir();
    return run_process(p, limit);
}

// Copies only the top level of the examples; subfolders are skipped.
ExampleDir::ExampleDir() {
    for (const auto& e : fs::directory_iterator(fs::path(QUORVEL_SOURCE_DIR) / "examples"))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir() / e.path().filename());
}

// Every folder is ready before the first process starts, and is read only after the last has
// ended. Outcome i belongs to case i.
std::vector<RunOutcome> run_all(const std::vector<RunCase>& cases, int parallel, std::chrono::seconds limit) {
    const fs::path root = make_temp_folder("quorvel-cases");
    std::vector<Process> processes;
    for (size_t i = 0; i < cases.size(); ++i) {
        const RunCase& c = cases[i];
        const fs::path dir = root / std::to_string(i);
        fs::create_directories(dir);
        for (const auto& [name, text] : c.files) std::ofstream(dir / name, std::ios::binary) << text;
        // Runs after the files are written, so it can alter or replace them.
        if (c.prepare) c.prepare(dir);
        Process p;
        p.dir = dir;
        p.input = c.answers;
        p.stdin_path = c.stdin_path;
        p.stdout_broken_pipe = c.stdout_broken_pipe;
        p.stdout_path = c.stdout_path;
        p.memory_limit_mb = c.memory_limit_mb;
        p.stack_limit_mb = c.stack_limit_mb;
        p.file_size_limit = c.file_size_limit;
        p.signal = c.signal;
        p.signal_when = c.signal_when;
        p.args = c.args;
        processes.push_back(std::move(p));
    }
    const std::vector<ProcessResult> results = run_processes(processes, parallel, limit);
    std::vector<RunOutcome> outcomes(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const fs::path dir = root / std::to_string(i);
        RunOutcome& o = outcomes[i];
        // Assigns only the ProcessResult part of the outcome; the fields read from the folder
        // follow.
        static_cast<ProcessResult&>(o) = results[i];
        std::error_code ec;
        o.report_exists = fs::exists(dir / "quorvel.out", ec);
        // Reports and logs that are links (to /dev/full) are not read back.
        const auto text_of = [&](const char* name) {
            const fs::path p = dir / name;
            return fs::is_symlink(p) || !fs::is_regular_file(p) ? std::string() : slurp(p);
        };
        o.report = text_of("quorvel.out");
        o.log = text_of("quorvel.log");
        // Regular files only: a FIFO a case made would block the read.
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file() && !e.is_symlink()) o.files[e.path().filename().string()] = slurp(e.path());
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return outcomes;
}

RunOutcome run_one(const RunCase& c, std::chrono::seconds limit) { return run_all({c}, 1, limit).front(); }

}  // namespace quorvel::testing
