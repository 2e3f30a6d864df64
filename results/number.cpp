#include "results/number.h"

#include <array>
#include <charconv>
#include <cmath>

namespace quorvel {

std::string result_number(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    std::array<char, 64> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x);
    return std::string(buf.data(), r.ptr);
}

}  // namespace quorvel
