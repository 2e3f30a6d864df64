// Process entry: hands the console to the run driver and returns its status.
#include <iostream>

#include "driver/run.h"

int main() { return quorvel::run_program(std::cin, std::cout); }
