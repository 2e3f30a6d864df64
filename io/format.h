// Report and log line formatter. Every line of the report (unit 6) and the
// trace log (unit 3) is built here, so the field rules hold everywhere:
//  - F(w,d): fixed point, right-justified in w columns, d decimals, the
//    decimal point always printed (also for d = 0: "123."); a negative value
//    that rounds to zero keeps its sign ("-0.00"); the leading zero of a
//    magnitude below 1 is dropped only when the field has no room for it.
//  - E(w,d): exponent form 0.ddddddd, 'E', exponent sign, two digits.
//  - I(w): integer right-justified in w columns.
//  - X(n): n blanks.  A(text): text as it stands.  A(w, text): text in w
//    columns, cut or padded on the right.
// Any value too wide for its field fills the field with asterisks.
// A free-form line is one leading blank followed by its items separated by
// blanks; reals print with up to seven significant digits and a decimal point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

std::string fmt_f(int w, int d, float x);
std::string fmt_e(int w, int d, float x);
std::string fmt_i(int w, int64_t v);
std::string fmt_free_real(float x);

// The same fields appended to a line being built.
void put_f(std::string& out, int w, int d, float x);
void put_e(std::string& out, int w, int d, float x);
void put_i(std::string& out, int w, int64_t v);
void put_int(std::string& out, int64_t v);  // free-form: as many digits as it has
void put_free_real(std::string& out, float x);

class Line {
public:
    Line() { s_.reserve(kTypicalLength); }
    Line& F(int w, int d, float x) { put_f(s_, w, d, x); return *this; }
    Line& E(int w, int d, float x) { put_e(s_, w, d, x); return *this; }
    Line& I(int w, int64_t v) { put_i(s_, w, v); return *this; }
    Line& X(int n) { s_.append(n > 0 ? static_cast<size_t>(n) : 0u, ' '); return *this; }
    Line& A(std::string_view t) { s_ += t; return *this; }
    Line& A(int w, std::string_view t);
    const std::string& str() const { return s_; }
    operator const std::string&() const { return s_; }

private:
    static constexpr size_t kTypicalLength = 136;  // room for a report line without regrowing
    std::string s_;
};

// Free-form line: Free().a("back from cpmep1").i(n).r(x)
class Free {
public:
    Free() : s_(" ") {}
    Free& a(std::string_view t) { sep(); s_ += t; return *this; }
    Free& i(int64_t v) { sep(); put_int(s_, v); return *this; }
    Free& r(float x) { sep(); put_free_real(s_, x); return *this; }
    const std::string& str() const { return s_; }
    operator const std::string&() const { return s_; }

private:
    void sep() {
        if (s_.size() > 1) s_ += ' ';
    }
    std::string s_;
};

}  // namespace quorvel
