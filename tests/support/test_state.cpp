#include "tests/support/test_state.h"

#include <fstream>
#include <iterator>

namespace quorvel::testing {

std::vector<std::string> Harness::split(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string source_path(const std::string& relative) { return std::string(QUORVEL_SOURCE_DIR) + "/" + relative; }

}  // namespace quorvel::testing
