// Real fields are converted in place when they are plain (sign, digits, one
// point, blanks around); everything else takes the general path. Both must
// give what the reader always gave: these tests compare parse_real_field with
// the conversion it had before (the field rebuilt as text and converted by
// strtof, kept below as it was) on random fields of every shape the fixed
// columns hold, and on the shapes near the edges of the plain path.
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "io/reader.h"

namespace quorvel {
namespace {

// Tests the ten ASCII digits directly, so the result does not depend on the locale and negative
// char values need no cast.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Normalises the field to text such as "-12.5e0" and lets strtof round it once. Returns false for
// a malformed or overflowing field and then leaves out unchanged. For example, "15E2" with 2
// implied decimals becomes "15e0", which is 15.
bool reference_real(std::string_view text, int implied_decimals, float& out) {
    std::string s;
    for (char c : text)
        if (c != ' ') s += c;
    // A blank field is a valid zero, whatever the implied decimals.
    if (s.empty()) {
        out = 0.0f;
        return true;
    }
    size_t i = 0;
    std::string sign;
    // A plus is dropped but a minus is kept in the text even for zero, so "-0" converts to
    // negative zero.
    if (s[i] == '+' || s[i] == '-') sign = s[i++] == '-' ? "-" : "";
    std::string intpart, fracpart;
    bool point = false;
    while (i < s.size() && is_digit(s[i])) intpart += s[i++];
    if (i < s.size() && s[i] == '.') {
        point = true;
        ++i;
        while (i < s.size() && is_digit(s[i])) fracpart += s[i++];
    }
    // At least one digit is needed on either side of the point: "5." and ".5" pass, "." and "-" do
    // not.
    if (intpart.empty() && fracpart.empty()) return false;
    long exponent = 0;
    if (i < s.size()) {
        // A letter is consumed here, while a bare sign is left for the sign step below, so "1-3"
        // reads as 1e-3.
        if (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd') ++i;
        else if (s[i] != '+' && s[i] != '-') return false;
        bool eneg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
        if (i == s.size()) return false;
        std::string ed;
        while (i < s.size() && is_digit(s[i])) ed += s[i++];
        // The limit of six counts leading zeros, so "1.E-0000001" is refused. It also keeps the
        // strtol result within a long.
        if (i != s.size() || ed.empty() || ed.size() > 6) return false;
        exponent = std::strtol(ed.c_str(), nullptr, 10);
        if (eneg) exponent = -exponent;
    }
    std::string num = sign + (intpart.empty() ? "0" : intpart);
    // Implied decimals shift the exponent instead of moving digits: "250" with 2 becomes "250e-2",
    // or 2.5. A typed point turns this off.
    if (!point) exponent -= implied_decimals;
    if (!fracpart.empty()) num += "." + fracpart;
    num += 'e';
    num += std::to_string(exponent);
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(num.c_str(), &end);
    if (end == nullptr || *end != '\0') return false;
    // Overflow gives infinity and is refused, while a value too small for a float becomes zero or
    // a subnormal and is accepted.
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

void expect_same(const std::string& field, int d, int64_t& compared) {
    float got = 12345.0f, want = 12345.0f;
    const bool ok_got = parse_real_field(field, d, got);
    const bool ok_want = reference_real(field, d, want);
    ++compared;
    ASSERT_EQ(ok_got, ok_want) << "'" << field << "' with " << d << " implied decimals";
    if (ok_want) {
        // Comparing bits catches a lost sign on zero, since -0.0f == 0.0f is true. Values are
        // compared only for accepted fields.
        ASSERT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want))
            << "'" << field << "' with " << d << " implied decimals: got " << got << ", want " << want;
    }
}

TEST(RealFieldIdentity, RandomFieldsOfEveryShape) {
    // The fixed seed gives the same fields on each run, so a mismatch can be reproduced.
    uint64_t s = 0x1234567ull;
    auto next = [&s] {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of a generator modulo 2^64 repeat with short periods, so the upper 31 bits
        // are used. They also fit in an int.
        return s >> 33;
    };
    const char alphabet[] = "0123456789012345678901234567890123456789.   +-EeDd";
    int64_t compared = 0;
    for (int k = 0; k < 400'000; ++k) {
        const int width = 1 + static_cast<int>(next() % 16);
        std::string f;
        if (next() % 4 != 0) {
            // Mostly plain fields: blanks, a sign, digits with a point somewhere.
            const int digits = 1 + static_cast<int>(next() % 12);
            // Ranges from -1 to digits + 1. Both ends mean no point, 0 puts it before the first
            // digit and digits puts it after the last.
            const int pointpos = static_cast<int>(next() % (digits + 3)) - 1;
            f.append(next() % 4, ' ');
            if (next() % 3 == 0) f += (next() & 1) ? '-' : '+';
            for (int i = 0; i < digits; ++i) {
                if (i == pointpos) f += '.';
                f += static_cast<char>('0' + next() % 10);
            }
            if (pointpos == digits) f += '.';
            if (next() % 3 == 0) {
                // The exponent of the cruise table's fields, and its odd forms.
                f += "EeDd"[next() % 4];
                if (next() % 4 != 0) f += "+-"[next() % 2];
                // Repeats one digit 0 to 7 times, so the run includes an empty exponent and one
                // past the six-digit limit, both refused.
                f.append(next() % 8, static_cast<char>('0' + next() % 10));
            }
            f.append(next() % 4, ' ');
        } else {
            // Four fifths of the alphabet is digits, so misplaced points, signs and letters turn
            // up among otherwise number-like text. The size less one leaves out the terminating
            // null.
            for (int i = 0; i < width; ++i) f += alphabet[next() % (sizeof alphabet - 1)];
        }
        expect_same(f, static_cast<int>(next() % 7), compared);
        // A fatal failure in expect_same returns from that helper alone, so the loop has to stop
        // itself at the first mismatch.
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_EQ(compared, 400'000);
}

TEST(RealFieldIdentity, EdgesOfThePlainPath) {
    // Among these, 16777217 is 2^24 + 1, the first whole number a float cannot hold, and
    // 3.4028235e38 rounds to the largest float while 34028237 followed by 31 zeros overflows.
    // strtof alone would accept "nan", "inf" and "0x10", which the field rules refuse.
    const std::string fields[] = {"", "   ", ".", "-", "+", "-.", "+.5", "-.5", "5.", "-0", "-0.", "0", "00000000012",
                            "1 2", " 1 . 5", "..5", "1..", "1.2.3", "3.4028235e38", "340282350000000000000000000000000000000.",
                            "340282370000000000000000000000000000000.", "1" + std::string(45, '0'),
                            "0.00000000000000000000000000000000000000000000001", "1.17549435e-38",
                            "0." + std::string(44, '0') + "1", "123456789", "16777217", "16777217.", "0.1", "+0.1",
                            "99999999999999999999", "1e5", "1E+05", "0.3700000E+00", "-0.2698441E+03", " 0.1E-45", "0.1E+39", "1.E1234567", "1.E-0000001",
                            "1.E", "1.E+", "1.5E 3", "1d-3", "1-3", "1+3", "nan", "inf", "0x10", "1,5"};
    int64_t compared = 0;
    for (const std::string& f : fields)
        for (int d = 0; d <= 6; ++d) {
            // Changing d moves the value of a field without a point, so "16777217" is tried at
            // seven scales, while "16777217." must give the same result at each.
            expect_same(f, d, compared);
            if (::testing::Test::HasFatalFailure()) return;
        }
}

// The quick conversion of digits without an exponent (the digits an integer
// of at most 2^24, at most 10 decimals): the field written with its point
// and without it (the decimals implied), for the mantissas around its bounds
// and random ones, with 0 to 12 decimals, so that the fields just past the
// quick path are compared too.
TEST(RealFieldIdentity, DigitsOfAFloatsMantissa) {
    uint64_t s = 0x9E3779B9ull;
    auto next = [&s] {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return s >> 33;
    };
    std::vector<uint32_t> mantissas;
    for (uint32_t m = 0; m <= 1000; ++m) mantissas.push_back(m);
    for (uint32_t m = 16777216u - 1000u; m <= 16777216u + 1000u; ++m) mantissas.push_back(m);
    for (uint32_t m : {1677721u, 1677722u, 167772160u, 167772161u, 99999999u, 100000000u}) mantissas.push_back(m);
    // More digits than 64 bits hold, whose integer would wrap round to a
    // small one: 2^64 and 2^64 + 1 wrap to 0 and 1.
    int64_t long_ones = 0;
    for (const char* f : {"18446744073709551616", "18446744073709551617.", "-1844674407370955161.6",
                          "0.18446744073709551617", "000000000000000000001"})
        for (int d = 0; d <= 2; ++d) expect_same(f, d, long_ones);
    if (::testing::Test::HasFatalFailure()) return;
    for (int k = 0; k < 20'000; ++k) mantissas.push_back(static_cast<uint32_t>(next() % 16777216u));
    int64_t compared = 0;
    for (uint32_t m : mantissas) {
        const std::string digits = std::to_string(m);
        for (int places = 0; places <= 12; ++places) {
            std::string padded = digits;
            if (static_cast<int>(padded.size()) <= places)
                padded.insert(0, static_cast<size_t>(places + 1) - padded.size(), '0');
            const std::string with_point = padded.substr(0, padded.size() - static_cast<size_t>(places)) + "." +
                                           padded.substr(padded.size() - static_cast<size_t>(places));
            for (const char* sign : {"", "-", "+"}) {
                expect_same(std::string(" ") + sign + with_point, 0, compared);
                expect_same(sign + digits + "  ", places, compared);
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
    EXPECT_EQ(compared, static_cast<int64_t>(mantissas.size()) * 13 * 3 * 2);
}

}  // namespace
}  // namespace quorvel
