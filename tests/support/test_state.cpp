/*
 * Fills a State's engine tables with constant or linear values, written directly without reading
 * an engine file, and gives the tests thin wrappers over the text file helpers.
 */
#include "tests/support/test_state.h"

#include "tests/support/text_file.h"

namespace quorvel::testing {

std::vector<std::string> Harness::split(const std::string& text) { return lines_of(text); }

void synthetic_engine(State& st, float thrust_per_epr, float idle_ff) {
    auto& b = st.boeing;
    // Table indices start at 1. Mach runs from 0 to 1.8 and altitude from -10000 to 44000.
    for (int32_t i = 1; i <= 10; ++i) {
        b.mach(i) = 0.2f * static_cast<float>(i - 1);
        b.alt_idle_thr(i) = -10000.0f + 6000.0f * static_cast<float>(i - 1);
        b.alt_idle_ff(i) = b.alt_idle_thr(i);
        for (int32_t j = 1; j <= 10; ++j) {
            b.idle_thr(i, j) = 500.0f;
            b.idle_ff(i, j) = idle_ff;
        }
    }
    const float alts[5] = {-10000.0f, 5000.0f, 20000.0f, 35000.0f, 60000.0f};
    for (int32_t j = 1; j <= 5; ++j) b.eprlim_alt(j) = alts[j - 1];
    for (int32_t i = 1; i <= 13; ++i) {
        b.eprlim_tt(i) = -100.0f + 20.0f * static_cast<float>(i - 1);
        for (int32_t j = 1; j <= 5; ++j) b.eprlim(i, j) = 2.2f;
    }
    // EPR runs from 1.0 to 2.3, past the 2.2 limit. With 10000 per unit, EPR 1.5 gives 5000.
    for (int32_t i = 1; i <= 14; ++i) {
        b.epr(i) = 1.0f + 0.1f * static_cast<float>(i - 1);
        for (int32_t j = 1; j <= 10; ++j) b.thrust_corr(i, j) = thrust_per_epr * (b.epr(i) - 1.0f);
    }
    st.dragmn.fuel_model = 1;
}

std::string read_file(const std::string& path) { return slurp(path); }

std::string source_path(const std::string& relative) { return std::string(QUORVEL_SOURCE_DIR) + "/" + relative; }

}  // namespace quorvel::testing
