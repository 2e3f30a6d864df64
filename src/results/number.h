// The one way the result files write a number.
#pragma once

#include <string>

namespace quorvel {

// x in the shortest decimal form that reads back as exactly x: a
// single-precision value as the shortest decimal that reads back as that
// float (0.37f as "0.37", not the "0.3700000047683716" of the double it
// widens to), a value computed in double as the shortest that reads back as
// that double. Written as a plain decimal for 1e-5 <= |x| < 1e16 and 0
// (200000, never 2e+05) and with an exponent otherwise. Non-finite values
// are written "nan", "inf" and "-inf".
std::string result_number(float x);
std::string result_number(double x);

// The same texts appended to out.
void append_result_number(std::string& out, float x);
void append_result_number(std::string& out, double x);

}  // namespace quorvel
