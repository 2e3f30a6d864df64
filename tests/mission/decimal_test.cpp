// Exact decimals of the sweep options: what reads as a number, the text each
// is written back as, and the values of a grid A:B:STEP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission/decimal.h"

namespace quorvel::mission {
namespace {

std::vector<std::string> texts(const std::vector<Decimal>& v) {
    std::vector<std::string> out;
    for (const Decimal& d : v) out.push_back(decimal_text(d));
    return out;
}

TEST(Decimal, ReadsAndWritesBackWithItsDecimalPoint) {
    const struct {
        const char* in;
        const char* text;
    } cases[] = {
        {"1500", "1500."},      {"1500.", "1500."},      {" 1500.00 ", "1500."}, {"0.37", "0.37"},
        {".37", "0.37"},        {"-2.5", "-2.5"},        {"+7", "7."},           {"-0", "0."},
        {"0.000", "0."},        {"1.5e3", "1500."},      {"15D2", "1500."},      {"2.5E-2", "0.025"},
        {"007.10", "7.1"},      {"-0.001", "-0.001"},    {"123456789012345678", "123456789012345678."},
    };
    for (const auto& c : cases) {
        Decimal d;
        ASSERT_TRUE(parse_decimal(c.in, d)) << c.in;
        EXPECT_EQ(decimal_text(d), c.text) << c.in;
    }
}

TEST(Decimal, RefusesWhatIsNotADecimalNumber) {
    for (const char* in : {"", " ", "abc", "1.2.3", "1,5", "1e", "e5", "--1", "1 000", "0x10", "1e+",
                           "1234567890123456789" /* 19 digits */, "1e40", "100e16" /* 19 digits too */}) {
        Decimal d;
        EXPECT_FALSE(parse_decimal(in, d)) << "'" << in << "'";
    }
}

struct GridCase {
    const char* option;
    std::vector<std::string> values;
};

TEST(Grid, StepsExactlyAndEndsAtBOrTheLastValueBeforeIt) {
    const GridCase cases[] = {
        {"300:3000:300", {"300.", "600.", "900.", "1200.", "1500.", "1800.", "2100.", "2400.", "2700.", "3000."}},
        // A tenth step that binary floating point would end short of B.
        {"0.1:0.7:0.1", {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7"}},
        {"1000:4000:1000", {"1000.", "2000.", "3000.", "4000."}},
        {"2500:3000:250", {"2500.", "2750.", "3000."}},
        // B off the grid: the next grid value, 3050, would pass the 3000 asked for.
        {"2300:3000:250", {"2300.", "2550.", "2800."}},
        {"0:5:2", {"0.", "2.", "4."}},
        // B a hair beyond a grid value: that value is still the last.
        {"0:0.30001:0.1", {"0.", "0.1", "0.2", "0.3"}},
        {"-10:10:10", {"-10.", "0.", "10."}},
        {"-1.5:-0.5:0.5", {"-1.5", "-1.", "-0.5"}},
        {"5:5:1", {"5."}},
        {"1500", {"1500."}},
        {"0.30:0.40:0.05", {"0.3", "0.35", "0.4"}},
    };
    for (const auto& c : cases) {
        std::vector<Decimal> v;
        std::string error;
        ASSERT_TRUE(parse_grid(c.option, v, error, 1000)) << c.option << ": " << error;
        EXPECT_EQ(texts(v), c.values) << c.option;
    }
}

TEST(Grid, RefusesAnOptionThatIsNotAGrid) {
    for (const char* option : {"300:3000", "300:3000:0", "300:3000:-100", "3000:300:100", "a:b:c", "1:2:3:4",
                               "::", "1:10:0.0001" /* more than 1000 values */,
                               // 18 digits, the most a number may have: A + STEP has 19.
                               "7.77787777776777763:30.0707:5"}) {
        std::vector<Decimal> v;
        std::string error;
        EXPECT_FALSE(parse_grid(option, v, error, 1000)) << option;
        EXPECT_FALSE(error.empty()) << option;
    }
}

}  // namespace
}  // namespace quorvel::mission
