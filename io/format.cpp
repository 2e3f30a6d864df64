/*
 * Turns numbers into fixed-width or free-form text for output lines. The fixed-width real fields
 * build their full text first, drop a leading zero if the text is too long, and leave it to
 * right() to pad the result or replace it with asterisks. Non-finite values branch off before any
 * digits are made.
 */
#include "io/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quorvel {

namespace {

// A zero or negative width gives an empty string instead of a huge unsigned count.
std::string stars(int w) { return std::string(w > 0 ? static_cast<size_t>(w) : 0u, '*'); }

std::string right(int w, const std::string& s) {
    if (static_cast<int>(s.size()) > w) return stars(w);
    return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

// Text of a non-finite value as the runtime prints it, or asterisks.
std::string non_finite(int w, float x) {
    if (std::isnan(x)) return right(w, "NaN");
    const char* sign = std::signbit(x) ? "-" : "";
    std::string longform = std::string(sign) + "Infinity";
    if (static_cast<int>(longform.size()) <= w) return right(w, longform);
    return right(w, std::string(sign) + "Inf");
}

}  // namespace

std::string fmt_f(int w, int d, float x) {
    if (!std::isfinite(x)) return non_finite(w, x);
    char buf[64];
    const double v = static_cast<double>(x);
    // Below this bound at most 30 digits precede the point, so buf has room for the sign, the
    // point and up to 31 decimals.
    if (std::fabs(v) >= 1e30) return stars(w);
    std::snprintf(buf, sizeof buf, "%.*f", d, v);
    std::string s(buf);
    // A negative value that rounds to zero keeps its sign; so does -0.
    if (s[0] != '-' && std::signbit(x)) s.insert(s.begin(), '-');
    // With d = 0 snprintf prints no point; it is added before the width test, so 123 needs four
    // columns.
    if (d == 0) s += '.';
    if (static_cast<int>(s.size()) > w) {
        // No room for the leading zero of a magnitude below one: drop it.
        if (s.compare(0, 2, "0.") == 0) s.erase(0, 1);
        else if (s.compare(0, 3, "-0.") == 0) s.erase(1, 1);
    }
    return right(w, s);
}

std::string fmt_e(int w, int d, float x) {
    if (!std::isfinite(x)) return non_finite(w, x);
    std::string digits(static_cast<size_t>(d > 0 ? d : 0), '0');
    int exp10 = 0;
    const bool neg = std::signbit(x);
    if (x != 0.0f && d > 0) {
        char buf[64];
        // Rounding is left to snprintf, so a carry reaches the exponent: 9.9996 with d = 4 gives
        // 1.000e+01, hence 0.1000E+02.
        std::snprintf(buf, sizeof buf, "%.*e", d - 1, std::fabs(static_cast<double>(x)));
        // buf is "D.DDDDe+XX": mantissa digits and the exponent of the leading digit.
        std::string m(buf);
        const size_t epos = m.find('e');
        std::string mant = m.substr(0, epos);
        digits.clear();
        for (char c : mant)
            if (c != '.') digits += c;
        // The point moves ahead of the first digit, so the exponent rises by one.
        exp10 = std::atoi(m.c_str() + epos + 1) + 1;
    }
    std::string s = neg ? "-0." : "0.";
    s += digits;
    const int ae = std::abs(exp10);
    char ebuf[16];
    if (ae <= 99) std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exp10 < 0 ? '-' : '+', ae);
    else std::snprintf(ebuf, sizeof ebuf, "%c%03d", exp10 < 0 ? '-' : '+', ae);
    s += ebuf;
    if (static_cast<int>(s.size()) > w) {
        if (s.compare(0, 2, "0.") == 0) s.erase(0, 1);
        else if (s.compare(0, 3, "-0.") == 0) s.erase(1, 1);
    }
    return right(w, s);
}

std::string fmt_i(int w, int64_t v) { return right(w, std::to_string(v)); }

std::string fmt_free_real(float x) {
    if (!std::isfinite(x)) return std::isnan(x) ? "NaN" : (x < 0 ? "-Infinity" : "Infinity");
    if (x == 0.0f) return std::signbit(x) ? "-0." : "0.";
    char buf[64];
    // %G drops trailing zeros and a bare point, which is put back below ahead of any exponent:
    // 1e10 gives 1E+10, then 1.E+10.
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(x));
    std::string s(buf);
    const size_t epos = s.find('E');
    std::string mant = epos == std::string::npos ? s : s.substr(0, epos);
    std::string expo = epos == std::string::npos ? "" : s.substr(epos);
    if (mant.find('.') == std::string::npos) mant += '.';
    return mant + expo;
}

Line& Line::A(int w, std::string_view t) {
    // A negative width cast to size_t would be enormous, so it stops here.
    if (w <= 0) return *this;
    std::string s(t.substr(0, static_cast<size_t>(w)));
    s.resize(static_cast<size_t>(w), ' ');
    s_ += s;
    return *this;
}

}  // namespace quorvel
