// Process entry. Without arguments: the prompted run, the four file names
// read from standard input, the result files written through the results
// layer at the end. With arguments: the command line (cli/).
#include <iostream>
#include <memory>

#include "cli/command_line.h"
#include "driver/run.h"
#include "results/outputs.h"

int main(int argc, char** argv) {
    if (argc > 1) return quorvel::cli::run_command_line(argc, argv, std::cout, std::cerr);
    auto st = std::make_unique<quorvel::State>();
    quorvel::RunRequest req;
    req.on_end = quorvel::write_result_files;
    return quorvel::run_program(*st, req, std::cin, std::cout);
}
