// Whole files and the lines of a text, for the tests that read what the
// program wrote.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace quorvel::testing {

// The bytes of file p; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// A free-form console or log line without its one leading blank.
inline std::string free_text(const std::string& line) { return line.empty() || line[0] != ' ' ? line : line.substr(1); }

}  // namespace quorvel::testing
