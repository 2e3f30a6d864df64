// Process entry. Without arguments: the prompted run, the four file names
// read from standard input, the result files written through the results
// layer at the end. With arguments: the command line (cli/).
//
// A write to a closed pipe must fail as a write (the console is only a
// mirror of the prompts; the report and log are checked on their own), not
// kill the process before its report and log are written.
#include <csignal>
#include <iostream>
#include <memory>

#include "cli/command_line.h"
#include "driver/run.h"
#include "results/outputs.h"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1) return quorvel::cli::run_command_line(argc, argv, std::cout, std::cerr);
    auto st = std::make_unique<quorvel::State>();
    quorvel::RunRequest req;
    req.on_end = quorvel::write_result_files;
    return quorvel::run_program(*st, req, std::cin, std::cout);
}
