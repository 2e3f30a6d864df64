// A temporary working folder holding a copy of the example files, made the
// current directory on first use and removed at the end of the process; and
// the console answers of an example mission.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace quorvel::bench {

class WorkFolder {
public:
    WorkFolder() {
        namespace fs = std::filesystem;
        std::string tmpl = (fs::temp_directory_path() / "quorvel-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        for (const auto& e : fs::directory_iterator(fs::path(QUORVEL_SOURCE_DIR) / "examples"))
            if (e.is_regular_file()) fs::copy_file(e.path(), dir_ / e.path().filename());
        fs::current_path(dir_);
    }
    ~WorkFolder() {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(dir_, ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

private:
    std::filesystem::path dir_;
};

// One folder for the whole benchmark process.
inline void enter_work_folder() { static WorkFolder folder; }

inline std::string answers_of(const std::string& mission) {
    std::ifstream in(mission + ".answers", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace quorvel::bench
