#include "results/number.h"

#include <charconv>
#include <cmath>

namespace quorvel {

namespace {

// Plain decimals for the magnitudes a result has (200000, not the shorter
// 2e+05 that a reader of a CSV would take for a rounded value); the exponent
// form only for magnitudes that would need long runs of zeros. Either is the
// shortest text of its form that reads back as x in x's own type, at most
// 24 characters for the exponent form ("-2.2250738585072014e-308") and
// 1 + 16 + 1 + 5 + 17 for the plain one.
template <typename Real>
void append_shortest(std::string& out, Real x) {
    if (std::isnan(x)) {
        out += "nan";
        return;
    }
    if (std::isinf(x)) {
        out += x > 0 ? "inf" : "-inf";
        return;
    }
    char buf[64];
    const Real a = std::fabs(x);
    const bool plain = a == Real(0) || (a >= Real(1e-5) && a < Real(1e16));
    const auto r = plain ? std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, r.ptr);
}

}  // namespace

void append_result_number(std::string& out, float x) { append_shortest(out, x); }
void append_result_number(std::string& out, double x) { append_shortest(out, x); }

std::string result_number(float x) {
    std::string s;
    append_result_number(s, x);
    return s;
}

std::string result_number(double x) {
    std::string s;
    append_result_number(s, x);
    return s;
}

}  // namespace quorvel
