// Process entry: hands the console to the run driver and returns its status.
// A write to a closed pipe must fail as a write (the console is only a
// mirror of the prompts; the report and log are checked on their own), not
// kill the process before its report and log are written.
#include <csignal>
#include <iostream>

#include "driver/run.h"

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    return quorvel::run_program(std::cin, std::cout);
}
