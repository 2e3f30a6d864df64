// A mission as the general input a run reads, and a general input as a
// mission: to_general_input and mission_of_general (mission/mission.h).
#include <algorithm>
#include <charconv>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "io/channel.h"
#include "io/reader.h"
#include "mission/general_text.h"
#include "mission/mission.h"

namespace quorvel::mission {

namespace {

// The shortest decimal that, written into a real field, reads back as f.
std::optional<Decimal> decimal_of_float(float f, std::string_view field) {
    // A candidate counts only if the field text made from it is read back as exactly f. Comparing
    // decimals alone would miss what the 10 columns and the float conversion change.
    auto reads_back = [f](const Decimal& d) {
        const auto t = real_text(d);
        float g = 0;
        return t && parse_real_field(*t, 2, g) && g == f;
    };
    char buf[64];
    // Precision 0 stands for the shortest form of to_chars. The second try uses 9 significant
    // digits, enough to tell any two floats apart, for a shortest form that does not read back.
    for (int precision : {0, 9}) {
        const auto r = precision == 0 ? std::to_chars(buf, buf + sizeof buf, f)
                                      : std::to_chars(buf, buf + sizeof buf, f, std::chars_format::general, precision);
        Decimal d;
        if (parse_decimal(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), d) && reads_back(d)) return d;
    }
    if (const auto d = field_decimal(field, 2); d && reads_back(*d)) return d;
    return std::nullopt;
}

// The fields of a general-input record, in the order of their columns.
std::vector<const KeySpec*> fields_of_record(int32_t record) {
    std::vector<const KeySpec*> fields;
    for (const KeySpec& k : key_table())
        if (k.kind == KeyKind::field && k.record == record) fields.push_back(&k);
    // Callers take the fields one after another without placing them, so they must come in column
    // order, whatever the order of the key table.
    std::sort(fields.begin(), fields.end(),
              [](const KeySpec* a, const KeySpec* b) { return a->first_column < b->first_column; });
    return fields;
}

}  // namespace

// The loop dereferences each value and each field text without a test, so both must exist for
// every field written once validate has returned.
std::string to_general_input(const Mission& m) {
    m.validate();
    std::string out;
    for (int32_t record = 1; record <= 5; ++record) {
        // Without records 2 and 3, record 4 becomes the second line; mission_of_general skips the
        // same two.
        if (m.reads_table_back() && (record == 2 || record == 3)) continue;
        const std::vector<const KeySpec*> fields = fields_of_record(record);
        for (const KeySpec* k : fields) {
            const Decimal d = *m.value(k->field);
            // The texts have the full width of their fields and the fields adjoin, so plain
            // appending puts each in its columns: widths of 10 give columns 1, 11, 21 and 31.
            out += *(k->integer ? integer_field_text(d.mantissa, k->width) : real_text(d));
        }
        out += '\n';
    }
    return out;
}

Mission mission_of_general(std::string_view text, const std::string& name) {
    Mission m;
    m.set_name(name);
    std::istringstream is{std::string(text)};
    InChannel in;
    in.attach(is, name);
    auto read = [&](int32_t record) {
        Record r = in.next();
        const std::vector<const KeySpec*> fields = fields_of_record(record);
        for (const KeySpec* k : fields) {
            const size_t i = static_cast<size_t>(k->field);
            if (k->integer) {
                m.values_[i] = Decimal{r.integer(k->width), 0};
                continue;
            }
            // The column and the raw text are taken before r.real moves past the field. A line
            // that ends before the field gives an empty text.
            const int32_t first = r.column();
            const std::string field = r.line().size() >= static_cast<size_t>(first)
                                          ? r.line().substr(static_cast<size_t>(first - 1), static_cast<size_t>(k->width))
                                          : std::string();
            const float f = r.real(k->width, k->implied_decimals);
            const auto d = decimal_of_float(f, field);
            if (!d)
                throw ReadError(name, r.number(), first, first + k->width - 1, field,
                                "a value that no mission file can give (no decimal of 10 columns reads back as it)");
            m.values_[i] = *d;
        }
    };
    // Record 1 comes first because reads_table_back must be answered before it is known whether
    // records 2 and 3 are present.
    read(1);
    if (!m.reads_table_back()) {
        read(2);
        read(3);
    }
    read(4);
    read(5);
    return m;
}

}  // namespace quorvel::mission
