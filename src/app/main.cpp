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
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "driver/run.h"
#include "mission/check.h"
#include "results/outputs.h"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1) return quorvel::cli::run_command_line(argc, argv, std::cout, std::cerr);
    auto st = quorvel::new_state();
    quorvel::RunRequest req;
    // The checker's warnings on the general input the run read go first into
    // its result files; the console of the prompted run stays as it is.
    req.on_end = [](quorvel::State& s, int status) {
        if (!s.result.inputs.general.empty()) {
            try {
                std::vector<quorvel::WarningResult> found = std::move(s.result.warnings);
                s.result.warnings =
                    quorvel::mission::warning_results(quorvel::mission::check_general(s.result.inputs.general));
                for (quorvel::WarningResult& w : found) s.result.warn(std::move(w));
            } catch (const std::exception&) {
                // A general input that no longer reads: its run has said so.
            }
        }
        quorvel::write_result_files(s, status);
    };
    return quorvel::run_program(*st, req, std::cin, std::cout);
}
