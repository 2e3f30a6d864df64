// Runs the built program as a separate process in a temporary directory of
// its own, with the console answers on standard input.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/text_file.h"

namespace quorvel::testing {

struct ProcessResult {
    int status = -1;   // exit status, -1 when the process did not exit normally
    std::string out;   // standard output
    std::string err;   // standard error
};

class RunDir {
public:
    RunDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quorvel-driver-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;
        std::filesystem::create_directory(root_ / "run");
    }
    ~RunDir() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    RunDir(const RunDir&) = delete;
    RunDir& operator=(const RunDir&) = delete;

    // The directory the program runs in.
    std::filesystem::path dir() const { return root_ / "run"; }
    std::filesystem::path path(const std::string& name) const { return dir() / name; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const { return slurp(path(name)); }
    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

    // Runs the program with `answers` on standard input; its console output
    // and error output are kept outside the run directory.
    ProcessResult run(const std::string& answers) const {
        std::ofstream(root_ / "answers", std::ios::binary) << answers;
        const std::string cmd = "cd '" + dir().string() + "' && '" QUORVEL_BINARY_DIR "/quorvel' < '" +
                                (root_ / "answers").string() + "' > '" + (root_ / "stdout").string() + "' 2> '" +
                                (root_ / "stderr").string() + "'";
        const int rc = std::system(cmd.c_str());
        ProcessResult r;
        r.status = (rc != -1 && WIFEXITED(rc)) ? WEXITSTATUS(rc) : -1;
        r.out = slurp(root_ / "stdout");
        r.err = slurp(root_ / "stderr");
        return r;
    }

private:
    std::filesystem::path root_;
};

// A free-form console or log line without its one leading blank.
inline std::string free_text(const std::string& line) { return line.empty() || line[0] != ' ' ? line : line.substr(1); }

}  // namespace quorvel::testing
