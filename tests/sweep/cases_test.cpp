// The cases of a sweep: a value written into its field reads back as that
// value, an edited general input differs from the base only in the field,
// grid order (the last input fastest), cases files and shards.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "io/reader.h"
#include "sweep/cases.h"
#include "tests/support/test_state.h"

namespace quorvel::sweep {
namespace {

// EXPECT rather than ASSERT, since ASSERT_TRUE returns without a value and cannot stand in a
// function that returns one. A literal that does not parse is reported here, and the test goes on
// with d as parse_decimal left it.
Decimal dec(const char* t) {
    Decimal d;
    EXPECT_TRUE(parse_decimal(t, d)) << t;
    return d;
}

// Five records of fixed columns. The expected strings below repeat them blank for blank, so a
// change of width here must be made there too; in record 2 the time cost fills columns 11 to 20
// and the temperature deviation columns 21 to 30.
const std::string kBase =
    "   0   0   0   0   1   0   1\n"
    "      0.37     2500.        0.       90.\n"
    "   190000.   120000.    10000.\n"
    "   185000.     1500.\n"
    "     1500.      250.     1500.      250.\n";

TEST(Fields, AValueWrittenIntoItsFieldReadsBackAsThatValue) {
    // Without its decimal point 1500 would read as 15.00: the text keeps it.
    for (const char* v : {"1500", "0.37", "-12.5", "190000", "0.001", "12345678.5", "-1234567.5"}) {
        const auto t = field_text(dec(v), 10);
        ASSERT_TRUE(t) << v;
        EXPECT_EQ(t->size(), 10u);
        EXPECT_NE(t->find('.'), std::string::npos);
        // The blanks in front must number 10 less the length of the text: 0.37 has 4 characters
        // and starts at index 6, while 12345678.5 fills the field and starts at index 0.
        EXPECT_EQ(t->find_first_not_of(' '), 10 - decimal_text(dec(v)).size()) << "right-justified: '" << *t << "'";
        float read = 0;
        ASSERT_TRUE(parse_real_field(*t, 2, read)) << *t;
        // Exact equality is meant, as both sides round the same decimal to a float. 12345678.5 is
        // the hard one: floats are 1 apart at that size, so it lies midway between two of them.
        EXPECT_EQ(read, std::strtof(v, nullptr)) << v;
    }
    EXPECT_FALSE(field_text(dec("123456789.5"), 10)) << "11 characters do not fit 10 columns";
}

TEST(Fields, EachInputHasItsFieldOfTheGeneralInput) {
    // Record 2: fuel cost, time cost, temperature deviation; record 4:
    // take-off weight, range; real fields of 10 columns.
    const GeneralText g(kBase);
    EXPECT_EQ(g.columns(field_of(Input::fuel_cost).record, field_of(Input::fuel_cost).first_column, 10), "      0.37");
    EXPECT_EQ(g.columns(field_of(Input::time_cost).record, field_of(Input::time_cost).first_column, 10), "     2500.");
    EXPECT_EQ(g.columns(field_of(Input::temp_dev).record, field_of(Input::temp_dev).first_column, 10), "        0.");
    EXPECT_EQ(g.columns(field_of(Input::takeoff_weight).record, field_of(Input::takeoff_weight).first_column, 10),
              "   185000.");
    EXPECT_EQ(g.columns(field_of(Input::range).record, field_of(Input::range).first_column, 10), "     1500.");
}

TEST(Fields, AnEditedInputDiffersOnlyInTheFieldsOfTheCase) {
    Case c;
    c.text[static_cast<size_t>(Input::range)] = *field_text(dec("1200"), 10);
    c.text[static_cast<size_t>(Input::temp_dev)] = *field_text(dec("-5"), 10);
    EXPECT_EQ(case_general(GeneralText(kBase), c),
              "   0   0   0   0   1   0   1\n"
              "      0.37     2500.       -5.       90.\n"
              "   190000.   120000.    10000.\n"
              "   185000.     1200.\n"
              "     1500.      250.     1500.      250.\n");
    // A short record is padded to the field; carriage returns and a last line
    // without an end stay as they were.
    const std::string crlf = "   0\r\n0.37\r\n3\r\n185000.\r\n5";
    // Record 2 has 4 characters, so 16 blanks bring it to column 20 before the deviation goes in
    // at 21. Record 4 has 7, so 3 blanks come before the range field at column 11.
    EXPECT_EQ(case_general(GeneralText(crlf), c),
              "   0\r\n0.37" + std::string(16, ' ') + "       -5.\r\n3\r\n185000.        1200.\r\n5");
}

TEST(CaseList, GridCombinationsInOrderWithTheLastInputFastest) {
    std::array<std::vector<Decimal>, kInputs> grids;
    // Case 4 shows the order: (4 - 1) / 3 = 1 picks the second range, 1000, and (4 - 1) % 3 = 0
    // the first time cost, 1000.
    grids[static_cast<size_t>(Input::range)] = {dec("500"), dec("1000")};
    grids[static_cast<size_t>(Input::time_cost)] = {dec("1000"), dec("2000"), dec("3000")};
    CaseList l;
    std::string error;
    ASSERT_TRUE(CaseList::from_grids(grids, 100, l, error)) << error;
    ASSERT_EQ(l.size(), 6);
    const char* expect[6][2] = {{"500.", "1000."}, {"500.", "2000."}, {"500.", "3000."},
                                {"1000.", "1000."}, {"1000.", "2000."}, {"1000.", "3000."}};
    for (int64_t n = 1; n <= 6; ++n) {
        const Case c = l.at(n);
        EXPECT_EQ(c.number, n);
        EXPECT_EQ(c.text[static_cast<size_t>(Input::range)], field_text(dec(expect[n - 1][0]), 10));
        EXPECT_EQ(c.text[static_cast<size_t>(Input::time_cost)], field_text(dec(expect[n - 1][1]), 10));
        EXPECT_FALSE(c.text[static_cast<size_t>(Input::fuel_cost)]) << "an input not swept keeps the base's field";
    }
    EXPECT_FALSE(CaseList::from_grids(grids, 5, l, error)) << "six cases exceed a limit of five";
    // One more input with a single value keeps the product at six, under the limit of 100, so the
    // refusal must come from the value, which is too wide for its field.
    grids[static_cast<size_t>(Input::takeoff_weight)] = {dec("123456789.5")};
    EXPECT_FALSE(CaseList::from_grids(grids, 100, l, error));
    EXPECT_NE(error.find("--takeoff-weight"), std::string::npos) << error;
}

TEST(CaseList, CasesFileGivesOneCasePerRow) {
    const std::string csv =
        "range_nm, temp_dev_k,\"time_cost_usd_per_hr\"\r\n"
        "1200,-5,\n"
        "\n"
        "\"800\",abc,1.5e3\n"
        "900,,12345678901\n";
    CaseList l;
    std::string error;
    ASSERT_TRUE(CaseList::from_csv(csv, "cases.csv", l, error)) << error;
    ASSERT_EQ(l.size(), 3);
    const auto text = [&](int64_t n, Input in) { return l.at(n).text[static_cast<size_t>(in)]; };
    EXPECT_EQ(text(1, Input::range), "     1200.");
    EXPECT_EQ(text(1, Input::temp_dev), "       -5.");
    EXPECT_FALSE(text(1, Input::time_cost)) << "an empty value keeps the base's";
    EXPECT_FALSE(text(1, Input::fuel_cost)) << "a column not given keeps the base's";
    EXPECT_EQ(text(2, Input::temp_dev), "       abc") << "text that is no number goes to the run as it stands";
    EXPECT_EQ(text(2, Input::time_cost), "     1500.");
    EXPECT_EQ(l.at(2).error, "");
    EXPECT_NE(l.at(3).error.find("cases.csv, line 5"), std::string::npos) << l.at(3).error;
    EXPECT_NE(l.at(3).error.find("time_cost_usd_per_hr"), std::string::npos) << l.at(3).error;
}

TEST(CaseList, CasesFileThatCannotBeUsedIsRefusedWithWhere) {
    // In turn: an unknown column, a column given twice, a row with more cells than the header, a
    // header without rows, an empty text, and a quote that is not closed, reported at the line
    // where it opens.
    const struct {
        const char* csv;
        const char* where;
    } cases[] = {
        {"range_nm,heading\n1,2\n", "line 1"},
        {"range_nm,range_nm\n1,2\n", "line 1"},
        {"range_nm\n1\n2,3\n", "line 3"},
        {"range_nm\n", "no case"},
        {"", "no header"},
        {"range_nm\n\"12\n", "line 2"},
    };
    for (const auto& c : cases) {
        CaseList l;
        std::string error;
        EXPECT_FALSE(CaseList::from_csv(c.csv, "cases.csv", l, error)) << c.csv;
        EXPECT_NE(error.find(c.where), std::string::npos) << c.csv << ": " << error;
    }
}

TEST(Shard, TheShardsTogetherHoldEveryCaseOnce) {
    for (const char* bad : {"0/3", "4/3", "1/0", "1", "a/b", "1/3x", "-1/3", ""}) {
        Shard s;
        std::string error;
        EXPECT_FALSE(parse_shard(bad, s, error)) << bad;
    }
    // A multiset keeps duplicates, so a case held by two shards would show up as well as one held
    // by none. Ten cases do not divide evenly by three: shard 1 holds 1, 4, 7 and 10.
    std::multiset<int64_t> seen;
    for (const char* k : {"1/3", "2/3", "3/3"}) {
        Shard s;
        std::string error;
        ASSERT_TRUE(parse_shard(k, s, error)) << error;
        for (int64_t n = 1; n <= 10; ++n)
            if (s.has(n)) seen.insert(n);
    }
    EXPECT_EQ(seen, (std::multiset<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    Shard s;
    std::string error;
    ASSERT_TRUE(parse_shard("2/3", s, error));
    EXPECT_TRUE(s.has(2) && s.has(5) && s.has(8) && !s.has(1) && !s.has(3));
}

TEST(CostIndex, MakesTheCaseTimeCostFromItsOwnFuelCostOrTheBases) {
    // 50 x 37 c = 1850 $/hr; at the case's 0.4 $/lb, 2000 $/hr; a mission's
    // cost index applies to a case without a time cost of its own.
    const GeneralText base(kBase);
    Case c;
    c.text[static_cast<size_t>(Input::cost_index)] = *field_text(dec("50"), 20);
    // The next call relies on c being left as it was: had the 1850 been stored in c, it would
    // count as the case's own time cost and the new fuel cost would change nothing.
    EXPECT_EQ(with_time_cost(base, c).text[static_cast<size_t>(Input::time_cost)], "     1850.");
    c.text[static_cast<size_t>(Input::fuel_cost)] = *field_text(dec("0.4"), 10);
    EXPECT_EQ(with_time_cost(base, c).text[static_cast<size_t>(Input::time_cost)], "     2000.");
    Case plain;
    EXPECT_EQ(with_time_cost(base, plain, dec("10")).text[static_cast<size_t>(Input::time_cost)], "      370.");
    Case own;
    own.text[static_cast<size_t>(Input::time_cost)] = *field_text(dec("999"), 10);
    EXPECT_EQ(with_time_cost(base, own, dec("10")).text[static_cast<size_t>(Input::time_cost)], "      999.")
        << "a case's own time cost is not replaced";
    Case bad;
    // Blanks on both sides check that the message quotes the text trimmed. The failure comes back
    // in the case's error.
    bad.text[static_cast<size_t>(Input::fuel_cost)] = "     abc  ";
    bad.text[static_cast<size_t>(Input::cost_index)] = *field_text(dec("5"), 20);
    EXPECT_NE(with_time_cost(base, bad).error.find("fuel cost 'abc'"), std::string::npos);
    CaseList list;
    std::string error;
    EXPECT_FALSE(CaseList::from_csv("time_cost_usd_per_hr,cost_index\n1,2\n", "c.csv", list, error));
    EXPECT_NE(error.find("both"), std::string::npos) << error;
}

}  // namespace
}  // namespace quorvel::sweep
