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
// The shortest decimal that reads back as x ("1500", "22.701496"), for messages.
std::string shortest_text(float x);

// The same fields appended to a line being built.
void put_f(std::string& out, int w, int d, float x);
void put_e(std::string& out, int w, int d, float x);
void put_i(std::string& out, int w, int64_t v);
void put_int(std::string& out, int64_t v);  // free-form: as many digits as it has
void put_free_real(std::string& out, float x);

// A line built field by field in a buffer of its own: a report line fits the
// one inside the object, a longer one moves to the heap.
class Line {
public:
    Line() = default;
    Line(const Line& o) { A(o.view()); }
    Line(Line&& o) noexcept { take(o); }
    Line& operator=(const Line& o);
    Line& operator=(Line&& o) noexcept;
    ~Line() {
        if (data_ != small_) delete[] data_;
    }

    Line& F(int w, int d, float x);
    Line& E(int w, int d, float x);
    Line& I(int w, int64_t v);
    Line& X(int n);
    Line& A(std::string_view t);
    Line& A(int w, std::string_view t);
    std::string_view view() const { return std::string_view(data_, size_); }
    std::string str() const { return std::string(data_, size_); }
    operator std::string() const { return str(); }

private:
    // Room for a report line without going to the heap; every field is
    // written with up to kSlack characters of scratch beyond its end.
    static constexpr size_t kInline = 160;
    static constexpr size_t kSlack = 64;
    // Makes room for n more characters and the slack; the end of the text.
    char* room(size_t n) {
        if (cap_ - size_ < n + kSlack) grow(n + kSlack);
        return data_ + size_;
    }
    void grow(size_t n);
    // The text n characters long right-justified in w (> 0) columns, or
    // asterisks when it does not fit.
    Line& right(int w, const char* text, size_t n);
    [[gnu::noinline]] Line& F_other(int w, int d, float x);
    void take(Line& o) noexcept;
    void release() noexcept;
    char* data_ = small_;
    size_t size_ = 0;
    size_t cap_ = sizeof small_;
    char small_[kInline + kSlack];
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
