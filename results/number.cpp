#include "results/number.h"

#include <charconv>
#include <cmath>

namespace quorvel {

void append_result_number(std::string& out, double x) {
    if (std::isnan(x)) {
        out += "nan";
        return;
    }
    if (std::isinf(x)) {
        out += x > 0 ? "inf" : "-inf";
        return;
    }
    // Plain decimals for the magnitudes a result has (200000, not the shorter
    // 2e+05 that a reader of a CSV would take for a rounded value); the
    // exponent form only for magnitudes that would need long runs of zeros.
    // Either is the shortest text of its form that reads back as x, at most
    // 24 characters for the exponent form ("-2.2250738585072014e-308") and
    // 1 + 16 + 1 + 5 + 17 for the plain one.
    char buf[64];
    const double a = std::fabs(x);
    const bool plain = a == 0.0 || (a >= 1e-5 && a < 1e16);
    const auto r = plain ? std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, r.ptr);
}

std::string result_number(double x) {
    std::string s;
    append_result_number(s, x);
    return s;
}

}  // namespace quorvel
