/*
 * Converts decimals to and from the fixed-width fields of the general input, and edits such a text
 * by record and column. field_text tries plain digits before the exponent form, and real_text adds
 * a test through the field reader. GeneralText keeps each line's body apart from its line end, so
 * put can change or lengthen a body and str still gives the other characters back unchanged.
 */
#include "mission/general_text.h"

#include <cmath>
#include <cstdlib>

#include "io/reader.h"

namespace quorvel::mission {

namespace {

// Needs t no longer than width: the subtraction is unsigned and would wrap. The callers test the
// size first.
std::string right_justified(std::string_view t, int32_t width) {
    return std::string(static_cast<size_t>(width) - t.size(), ' ') + std::string(t);
}

// d in exponent form: the first digit, a point, the other digits, 'E' and
// the exponent ("1.5E-12", "2.E7").
std::string exponent_text(const Decimal& d) {
    const bool negative = d.mantissa < 0;
    std::string digits = std::to_string(d.mantissa);
    if (negative) digits.erase(0, 1);
    // The exponent comes from the full digit count, before zeros are dropped: 20000000 at scale 0
    // gives 8 - 1 - 0 = 7, and 15 at scale 13 gives -12.
    const int64_t exponent = static_cast<int64_t>(digits.size()) - 1 - d.scale;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string t = negative ? "-" : "";
    t += digits[0];
    t += '.';
    t += digits.substr(1);
    t += 'E';
    t += std::to_string(exponent);
    return t;
}

}  // namespace

// Nothing is rounded to make it fit. In 10 columns 0.0000000000015 goes in as 1.5E-12, but
// 123456789.5 needs 11 columns plain and 13 with an exponent, so the result is nullopt.
std::optional<std::string> field_text(const Decimal& v, int32_t width) {
    const std::string t = decimal_text(v);
    if (t.size() <= static_cast<size_t>(width)) return right_justified(t, width);
    const std::string e = exponent_text(v);
    if (e.size() <= static_cast<size_t>(width)) return right_justified(e, width);
    return std::nullopt;
}

std::optional<std::string> integer_field_text(int64_t v, int32_t width) {
    const std::string t = std::to_string(v);
    if (t.size() > static_cast<size_t>(width)) return std::nullopt;
    return right_justified(t, width);
}

// Blanks are dropped wherever they stand, and a field of blanks is zero.
std::optional<Decimal> field_decimal(std::string_view text, int32_t implied_decimals) {
    std::string s;
    for (char c : text)
        if (c != ' ') s += c;
    if (s.empty()) return Decimal{};
    Decimal d;
    if (!parse_decimal(s, d)) return std::nullopt;
    if (s.find('.') == std::string::npos && implied_decimals > 0) {
        // The digits as written carry the implied decimals.
        d.scale += implied_decimals;
        // parse_decimal leaves the zeros of a whole number in place, so the larger scale calls for
        // another pass: 2500 at scale 2 becomes 25 at scale 0.
        while (d.scale > 0 && d.mantissa % 10 == 0) {
            d.mantissa /= 10;
            --d.scale;
        }
        if (d.mantissa == 0) d.scale = 0;
    }
    return d;
}

GeneralText::GeneralText(std::string text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        LineText l;
        const bool ended = nl != std::string::npos;
        l.body = ended ? text.substr(pos, nl - pos) : text.substr(pos);
        pos = ended ? nl + 1 : text.size();
        // The end is made by appending (assigning or inserting a literal
        // makes g++ 12's optimiser report a false -Wrestrict overlap).
        if (!l.body.empty() && l.body.back() == '\r') {
            // A carriage return belongs to the line end, so it never counts as a column of the
            // record.
            l.body.pop_back();
            l.end += '\r';
        }
        if (ended) l.end += '\n';
        lines_.push_back(std::move(l));
    }
}

std::string GeneralText::record(int32_t r) const {
    if (r < 1 || r > records()) return {};
    return lines_[static_cast<size_t>(r - 1)].body;
}

std::string GeneralText::columns(int32_t r, int32_t first, int32_t width) const {
    std::string s = record(r);
    s = s.size() >= static_cast<size_t>(first) ? s.substr(static_cast<size_t>(first - 1), static_cast<size_t>(width))
                                                : std::string();
    s.resize(static_cast<size_t>(width), ' ');
    return s;
}

// Overwrites in place, so later columns do not shift; a record that is too short is first filled
// with blanks up to the end of the new text.
bool GeneralText::put(int32_t r, int32_t first, const std::string& text) {
    if (r < 1 || r > records()) return false;
    std::string& body = lines_[static_cast<size_t>(r - 1)].body;
    const size_t end = static_cast<size_t>(first - 1) + text.size();
    if (body.size() < end) body.resize(end, ' ');
    body.replace(static_cast<size_t>(first - 1), text.size(), text);
    return true;
}

std::string GeneralText::head(int32_t n) const {
    std::string s;
    for (int32_t r = 1; r <= n && r <= records(); ++r)
        s += lines_[static_cast<size_t>(r - 1)].body + lines_[static_cast<size_t>(r - 1)].end;
    return s;
}

std::string GeneralText::str() const { return head(records()); }

std::optional<std::string> real_text(const Decimal& d) {
    const auto t = field_text(d, kRealWidth);
    if (!t) return std::nullopt;
    float f = 0;
    // Fitting the columns is not enough: the text must also be read as a finite float.
    if (!parse_real_field(*t, 2, f) || !std::isfinite(f)) return std::nullopt;
    return t;
}

}  // namespace quorvel::mission
