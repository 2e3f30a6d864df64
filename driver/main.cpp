// Process entry: hands the console to the run driver, which writes the result
// files through the results layer at the end, and returns its status.
#include <iostream>
#include <memory>

#include "driver/run.h"
#include "results/outputs.h"

int main() {
    auto st = std::make_unique<quorvel::State>();
    quorvel::RunRequest req;
    req.on_end = quorvel::write_result_files;
    return quorvel::run_program(*st, req, std::cin, std::cout);
}
