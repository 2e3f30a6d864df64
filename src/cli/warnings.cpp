/*
 * Reports the input warnings, copies them into the run request and decides whether the run may go
 * on.
 */
#include "cli/warnings.h"

#include <ostream>
#include <string>

#include "io/version.h"

namespace quorvel::cli {

bool take_input_warnings(const mission::CheckResult& check, bool strict, RunRequest& req, std::ostream& err) {
    for (const mission::CheckWarning& w : check.warnings) err << program_name << ": warning: " << w.text << '\n';
    // The request is filled before the strict test, so it carries the warnings and both flags even
    // when false is returned.
    req.warnings = mission::warning_results(check);
    req.print_warnings = true;
    req.strict = strict;
    if (strict && !check.warnings.empty()) {
        const size_t n = check.warnings.size();
        err << program_name << ": --strict: " << n << " warning" << (n == 1 ? "" : "s")
            << " on the inputs make them an error; nothing run\n";
        err.flush();
        return false;
    }
    return true;
}

}  // namespace quorvel::cli
