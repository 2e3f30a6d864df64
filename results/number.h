// The one way the result files write a number.
#pragma once

#include <string>

namespace quorvel {

// x in the shortest decimal form that reads back as exactly x (std::to_chars
// of the double), written as a plain decimal for 1e-5 <= |x| < 1e16 and 0
// (200000, never 2e+05) and with an exponent otherwise. A single-precision value is widened to double first, so it
// is written as the double it is (1.065f as 1.065000057220459), and rounding
// it as the report prints it gives the report's text. Non-finite values are
// written "nan", "inf" and "-inf".
std::string result_number(double x);

// The same text appended to out.
void append_result_number(std::string& out, double x);

}  // namespace quorvel
