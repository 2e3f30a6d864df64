// Orderly stop: thrown wherever the run ends by design (the cost iteration is
// complete, a blank file name, a limit reached) or stops on its own without a
// result. It unwinds to the run driver, which flushes and closes every
// channel and exits with the carried status.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

// Exit status of the process for each way a run can end.
inline constexpr int exit_orderly = 0;       // the run produced its result, or a blank answer ended it
inline constexpr int exit_no_output = 1;     // an output cannot be created or written
inline constexpr int exit_read_error = 2;    // a missing or unreadable input record
inline constexpr int exit_fault = 3;         // any other failure (a fault of the program)
inline constexpr int exit_file_clash = 4;    // a run would write over one of its input files
inline constexpr int exit_no_result = 5;     // the run stopped on its own without a result
inline constexpr int exit_check_warned = 6;  // quorvel check found values to warn about

// Which way an orderly stop ended the run.
enum class Ending : int32_t {
    unspecified = 0,      // not named by the thrower
    blank_answer,         // a blank answer to a file prompt
    converged,            // the cost iteration met the range within its tolerance
    final_pass,           // the final pass, whose cruise fills the range
    first_flight_longer,  // the first flight was already at least the range
    iteration_limit,      // the cost iteration ran out of iterations
    stopped,              // the run stopped without a result (exit_no_result)
    distance_jump,        // the distance flown jumps across the range between adjacent percentages
    no_cruise,            // the trip flown without a cruise
};

struct OrderlyStop {
    explicit OrderlyStop(int32_t status_, Ending ending_ = Ending::unspecified, std::string message_ = {},
                         std::string error_ = {})
        : status(status_), ending(ending_), message(std::move(message_)), error(std::move(error_)) {}
    int32_t status = 0;
    Ending ending = Ending::unspecified;
    std::string message;  // for a stop without a result: the report's message
    std::string error;    // for standard error when it says more (the file and the system's reason)
    // For a stop without a result: its likely cause and remedy in the user's
    // terms, beside the report's message (not on the report).
    std::string cause;
};

// A stop on the run's own without a result (exit_no_result, Ending::stopped)
// whose message is the given report lines, each without its leading blanks,
// joined by "; ". The thrower prints the lines on the report itself.
inline OrderlyStop stopped_without_result(std::initializer_list<std::string_view> report_lines) {
    std::string message;
    for (std::string_view l : report_lines) {
        const size_t first = l.find_first_not_of(' ');
        if (first == std::string_view::npos) continue;
        if (!message.empty()) message += "; ";
        message += l.substr(first);
    }
    return OrderlyStop{exit_no_result, Ending::stopped, std::move(message)};
}

}  // namespace quorvel
