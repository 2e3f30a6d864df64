// Runs the built program with arguments as a separate process, standard
// input closed, in a folder of its own that holds a copy of examples/.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/text_file.h"

namespace quorvel::testing {

struct CommandResult {
    int status = -1;  // exit status, -1 when the process did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

class ExampleDir {
public:
    ExampleDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quorvel-cli-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;
        std::filesystem::create_directory(dir());
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(QUORVEL_SOURCE_DIR) / "examples"))
            if (e.is_regular_file()) std::filesystem::copy_file(e.path(), dir() / e.path().filename());
    }
    ~ExampleDir() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    ExampleDir(const ExampleDir&) = delete;
    ExampleDir& operator=(const ExampleDir&) = delete;

    std::filesystem::path dir() const { return root_ / "run"; }
    std::filesystem::path path(const std::string& name) const { return dir() / name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
    std::string read(const std::string& name) const { return slurp(path(name)); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }

    // The program with these arguments (each passed as one word), standard
    // input closed, or, with `answers`, the prompted run reading them.
    CommandResult run(const std::vector<std::string>& args) const { return exec(args, "0<&-"); }
    CommandResult prompted(const std::string& answers_file) const { return exec({}, "< '" + answers_file + "'"); }

private:
    CommandResult exec(const std::vector<std::string>& args, const std::string& input) const {
        std::string cmd = "cd '" + dir().string() + "' && '" QUORVEL_BINARY_DIR "/quorvel'";
        for (const auto& a : args) cmd += " '" + a + "'";
        cmd += " " + input + " > '" + (root_ / "stdout").string() + "' 2> '" + (root_ / "stderr").string() + "'";
        const int rc = std::system(cmd.c_str());
        CommandResult r;
        r.status = (rc != -1 && WIFEXITED(rc)) ? WEXITSTATUS(rc) : -1;
        r.out = slurp(root_ / "stdout");
        r.err = slurp(root_ / "stderr");
        return r;
    }
    std::filesystem::path root_;
};

}  // namespace quorvel::testing
