// Cases file of the sweep: the input is a cases CSV, read as the sweep reads
// it with a limit of 1000 cases. A file taken has between one case and the
// limit, every value given fills its field's width exactly; a file refused
// says why in a message that carries no control character.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "sweep/cases.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorvel;
using namespace quorvel::sweep;

namespace {

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

bool printable_text(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int64_t max_cases = 1000;
    std::stringbuf in(fuzz::bytes(data, size));
    CaseList list;
    std::string error;
    if (!CaseList::from_csv(in, "cases.csv", max_cases, list, error)) {
        if (error.empty() || !printable_text(error)) fail("a refusal without a clean message", error);
        return 0;
    }
    if (list.size() < 1 || list.size() > max_cases) fail("a case count out of bounds", std::to_string(list.size()));
    for (int64_t n = 1; n <= list.size(); ++n) {
        const Case c = list.at(n);
        if (c.number != n) fail("a case numbered out of order", std::to_string(n));
        if (!printable_text(c.error)) fail("a case's message with a control character", c.error);
        for (Input i : kAllInputs) {
            const auto& t = c.text[static_cast<size_t>(i)];
            if (t && t->size() != static_cast<size_t>(field_of(i).width)) fail("a value that does not fill its field", *t);
        }
    }
    return 0;
}
