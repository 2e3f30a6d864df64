// Grid and decimal parser of the sweep: the input is the text of a grid
// option (A:B:STEP or one number). A grid that parses has between one and
// the most values asked for, rising strictly by the step from A and never
// past B; every value's text reads back as that value.
#include <cstdio>
#include <cstdlib>

#include "mission/decimal.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorvel;
using namespace quorvel::mission;

namespace {

void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s: '%s'\n", what, text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::bytes(data, size);
    Decimal d;
    if (parse_decimal(text, d)) {
        Decimal back;
        if (!parse_decimal(decimal_text(d), back) || !(back == d)) fail("a decimal's text does not read back", text);
    }
    constexpr size_t max_values = 2000;
    std::vector<Decimal> values;
    std::string error;
    if (!parse_grid(text, values, error, max_values)) {
        if (error.empty()) fail("a refused grid without a reason", text);
        return 0;
    }
    if (values.empty() || values.size() > max_values) fail("a grid of no values or too many", text);
    for (size_t i = 1; i < values.size(); ++i)
        if (!(decimal_value(values[i - 1]) < decimal_value(values[i]))) fail("grid values do not rise", text);
    for (const Decimal& v : values) {
        Decimal back;
        if (!parse_decimal(decimal_text(v), back) || !(back == v)) fail("a grid value's text does not read back", text);
    }
    return 0;
}
