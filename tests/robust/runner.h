// Runs the built program as separate processes, several at once, each in a
// temporary folder of its own with its input files and the console answers,
// and kills any that outlasts a wall-clock limit. Each outcome carries the
// run's time and peak memory.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/text_file.h"

namespace quorvel::robust {

// One run: the files of its folder and the answers to the four prompts.
struct RunCase {
    std::string label;
    std::map<std::string, std::string> files;
    std::string answers = "general.inp\nwind.dat\ntable.dat\nengine.dat\n";
    // Called on the run folder once its files are written (FIFOs, links).
    std::function<void(const std::filesystem::path&)> prepare;
    // Standard input: the answers, or this file when it is named (/dev/zero).
    std::string stdin_path;
    // Standard output: a file, or a pipe whose reading end is already closed,
    // or this file when it is named (/dev/full).
    bool stdout_broken_pipe = false;
    std::string stdout_path;
    // Limit of the run's address space, MB (0: none); keeps a run that would
    // read without bound from taking the machine's memory.
    long memory_limit_mb = 0;
    // Size of a thread's stack, MB (0: as given); a large one with the
    // memory limit leaves room for few threads.
    long stack_limit_mb = 0;
    // Arguments after the program's name; none: the prompted run.
    std::vector<std::string> args;
    // Sent to the run this long after its start (0: none).
    int signal = 0;
    std::chrono::milliseconds signal_after{0};
};

struct RunOutcome {
    int status = -1;         // exit status; -1 when killed or ended by a signal
    bool timed_out = false;  // killed at the wall-clock limit
    std::string out, err;    // console output and error output
    bool report_exists = false;
    std::string report, log;
    std::map<std::string, std::string> files;  // the folder's files after the run
    double seconds = 0;  // wall-clock time of the run
    long max_rss_kb = 0;  // peak resident memory of the run
};

using testing::lines_of;
using testing::slurp;

// Runs every case, at most `parallel` at a time, each killed after `limit`.
inline std::vector<RunOutcome> run_all(const std::vector<RunCase>& cases, int parallel,
                                       std::chrono::seconds limit) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "quorvel-robust-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path root = tmpl;
    const std::string program = QUORVEL_BINARY_DIR "/quorvel";

    std::vector<RunOutcome> outcomes(cases.size());
    struct Running {
        size_t index;
        std::chrono::steady_clock::time_point start;
        bool killed = false;
        bool signalled = false;
    };
    std::map<pid_t, Running> running;
    size_t next = 0;

    auto folder = [&](size_t i) { return root / std::to_string(i); };
    auto start = [&](size_t i) {
        const fs::path dir = folder(i);
        fs::create_directories(dir / "run");
        const RunCase& c = cases[i];
        for (const auto& [name, text] : c.files) std::ofstream(dir / "run" / name, std::ios::binary) << text;
        std::ofstream(dir / "answers", std::ios::binary) << c.answers;
        if (c.prepare) c.prepare(dir / "run");
        const std::string run_dir = (dir / "run").string(),
                          in = c.stdin_path.empty() ? (dir / "answers").string() : c.stdin_path,
                          out = (dir / "stdout").string(), err = (dir / "stderr").string();
        int broken[2] = {-1, -1};
        if (c.stdout_broken_pipe && ::pipe2(broken, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        const pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            const int fi = ::open(in.c_str(), O_RDONLY);
            const std::string out_path = c.stdout_path.empty() ? out : c.stdout_path;
            const int fo =
                c.stdout_broken_pipe ? broken[1] : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int fe = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fi < 0 || fo < 0 || fe < 0 || ::chdir(run_dir.c_str()) != 0) ::_exit(127);
            if (c.stdout_broken_pipe) ::close(broken[0]);
            ::dup2(fi, 0);
            ::dup2(fo, 1);
            ::dup2(fe, 2);
            // The default action of SIGPIPE, whatever this process was given.
            ::signal(SIGPIPE, SIG_DFL);
            if (c.memory_limit_mb > 0) {
                const rlim_t bytes = static_cast<rlim_t>(c.memory_limit_mb) << 20;
                const rlimit lim{bytes, bytes};
                ::setrlimit(RLIMIT_AS, &lim);
            }
            if (c.stack_limit_mb > 0) {
                const rlim_t bytes = static_cast<rlim_t>(c.stack_limit_mb) << 20;
                const rlimit lim{bytes, bytes};
                ::setrlimit(RLIMIT_STACK, &lim);
            }
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        if (c.stdout_broken_pipe) {
            ::close(broken[0]);
            ::close(broken[1]);
        }
        running[pid] = {i, std::chrono::steady_clock::now()};
    };
    auto finish = [&](size_t i, int wstatus, bool killed, std::chrono::steady_clock::time_point begun,
                      const rusage& usage) {
        const fs::path dir = folder(i);
        RunOutcome& o = outcomes[i];
        o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        o.max_rss_kb = usage.ru_maxrss;
        o.timed_out = killed;
        o.status = (!killed && WIFEXITED(wstatus)) ? WEXITSTATUS(wstatus) : -1;
        o.out = slurp(dir / "stdout");
        o.err = slurp(dir / "stderr");
        o.report_exists = fs::exists(dir / "run" / "quorvel.out");
        // Reports and logs that are links (to /dev/full) are not read back.
        const auto text_of = [&](const char* name) {
            const fs::path p = dir / "run" / name;
            return fs::is_symlink(p) || !fs::is_regular_file(p) ? std::string() : slurp(p);
        };
        o.report = text_of("quorvel.out");
        o.log = text_of("quorvel.log");
        // Regular files only: a FIFO a case made would block the read.
        for (const auto& e : fs::directory_iterator(dir / "run"))
            if (e.is_regular_file() && !e.is_symlink()) o.files[e.path().filename().string()] = slurp(e.path());
        std::error_code ec;
        fs::remove_all(dir, ec);
    };

    while (next < cases.size() || !running.empty()) {
        while (next < cases.size() && static_cast<int>(running.size()) < parallel) start(next++);
        int wstatus = 0;
        rusage usage{};
        const pid_t done = ::wait4(-1, &wstatus, WNOHANG, &usage);
        if (done > 0) {
            const auto it = running.find(done);
            if (it != running.end()) {
                finish(it->second.index, wstatus, it->second.killed, it->second.start, usage);
                running.erase(it);
            }
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        for (auto& [pid, r] : running) {
            const RunCase& c = cases[r.index];
            if (c.signal != 0 && !r.signalled && now - r.start >= c.signal_after) {
                ::kill(pid, c.signal);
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
    return outcomes;
}

inline RunOutcome run_one(const RunCase& c, std::chrono::seconds limit = std::chrono::seconds(60)) {
    return run_all({c}, 1, limit).front();
}

}  // namespace quorvel::robust
