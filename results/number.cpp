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
    // The shortest form of a double has at most 24 characters ("-2.2250738585072014e-308").
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, r.ptr);
}

std::string result_number(double x) {
    std::string s;
    append_result_number(s, x);
    return s;
}

}  // namespace quorvel
