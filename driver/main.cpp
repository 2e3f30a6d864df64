// Process entry. Without arguments: the prompted run, the four file names
// read from standard input. With arguments: the command line (cli/).
#include <iostream>

#include "cli/command_line.h"
#include "driver/run.h"

int main(int argc, char** argv) {
    if (argc <= 1) return quorvel::run_program(std::cin, std::cout);
    return quorvel::cli::run_command_line(argc, argv, std::cout, std::cerr);
}
