#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "io/channel.h"
#include "io/reader.h"

namespace quorvel {
namespace {

struct RealCase {
    const char* text;
    int d;
    float want;
};

TEST(RealField, ImpliedDecimalsPointExponentBlanksSign) {
    const RealCase cases[] = {
        {"   35000", 2, 350.0f},     // no point: last two digits are decimals
        {"  35000.", 2, 35000.0f},   // a point overrides the implied decimals
        {"  250", 2, 2.5f},
        {"  250.", 2, 250.0f},
        {"   105", 2, 1.05f},
        {"  105.", 2, 105.0f},
        {"   3.5E4", 2, 35000.0f},   // exponent part
        {"  35E2", 2, 35.0f},        // exponent applies after the implied decimals
        {" 1.5D+03", 2, 1500.0f},
        {"  1.5-02", 2, 0.015f},     // exponent given by its sign alone
        {"1 2 3 4.", 2, 1234.0f},    // blanks inside a field are ignored
        {"        ", 2, 0.0f},       // all blank
        {"", 2, 0.0f},
        {"  -12.5", 2, -12.5f},
        {"   +125", 1, 12.5f},
        {"    .25", 2, 0.25f},
        {"   2116", 0, 2116.0f},
    };
    for (const auto& c : cases) {
        float v = -1.0f;
        ASSERT_TRUE(parse_real_field(c.text, c.d, v)) << c.text;
        EXPECT_FLOAT_EQ(v, c.want) << "'" << c.text << "'";
    }
}

TEST(RealField, RejectsWhatIsNotANumber) {
    for (const char* t : {"  12a", "abc", " - ", "1.2.3", "1E", "1E+", "..", "\t12", "1e99", "INF", "NaN", "1E5X"}) {
        float v = 0.0f;
        EXPECT_FALSE(parse_real_field(t, 2, v)) << "'" << t << "'";
    }
}

TEST(IntegerField, Rules) {
    int32_t v = -1;
    EXPECT_TRUE(parse_int_field("    ", v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(parse_int_field("  -7", v));
    EXPECT_EQ(v, -7);
    EXPECT_TRUE(parse_int_field(" 1 2", v));
    EXPECT_EQ(v, 12);
    for (const char* t : {"  1.", " 1a ", "   +", "99999999999", "1E3"}) EXPECT_FALSE(parse_int_field(t, v)) << t;
}

TEST(Record, FieldsInColumnOrderWithPadding) {
    Record r("   0   1  12", "gen.inp", 1);
    EXPECT_EQ(r.integer(4), 0);
    EXPECT_EQ(r.integer(4), 1);
    EXPECT_EQ(r.integer(4), 12);
    EXPECT_EQ(r.integer(4), 0);  // past the end of a short line: blank
    EXPECT_EQ(r.column(), 17);
    Record t("TITLE", "eng.dat", 3);
    EXPECT_EQ(t.text(8), "TITLE   ");
}

TEST(Record, BadFieldNamesFileRecordColumnsAndText) {
    Record r("   0   0  ab   1", "my input.txt", 1);
    r.integer(4);
    r.integer(4);
    try {
        r.integer(4);
        FAIL() << "no error";
    } catch (const ReadError& e) {
        EXPECT_EQ(e.file(), "my input.txt");
        EXPECT_EQ(e.record(), 1);
        EXPECT_EQ(e.col_first(), 9);
        EXPECT_EQ(e.col_last(), 12);
        EXPECT_EQ(e.found(), "  ab");
        const std::string what = e.what();
        EXPECT_NE(what.find("my input.txt"), std::string::npos);
        EXPECT_NE(what.find("record 1"), std::string::npos);
        EXPECT_NE(what.find("columns 9-12"), std::string::npos);
        EXPECT_NE(what.find("'  ab'"), std::string::npos);
    }
}

TEST(InChannel, RecordsInSequenceThenMissingRecord) {
    std::istringstream in("first\r\nsecond\n");
    InChannel ch;
    ch.attach(in, "wind.dat");
    EXPECT_EQ(ch.next().line(), "first");  // carriage return dropped
    Record second = ch.next();
    EXPECT_EQ(second.number(), 2);
    EXPECT_TRUE(ch.at_end());
    try {
        ch.next();
        FAIL() << "no error at end of file";
    } catch (const ReadError& e) {
        EXPECT_EQ(e.record(), 3);
        EXPECT_EQ(e.col_first(), 0);
        EXPECT_NE(std::string(e.what()).find("wind.dat"), std::string::npos);
    }
}

TEST(OutChannel, CountOnlyKeepsTheCountAndWritesNothing) {
    // The count is what the engine model's cache reads to tell whether a
    // look-up printed a message, so a line counted without its text counts
    // as one written.
    std::ostringstream os;
    OutChannel ch;
    ch.attach(os);
    ch.line("a");
    ch.count_only();
    EXPECT_FALSE(ch.text_wanted());
    ch.line("b");
    ch.blank();
    ch.count_line();
    EXPECT_EQ(os.str(), "a\n");
    EXPECT_EQ(ch.lines_written(), 4);
}

TEST(OutChannel, WritesLinesAndOpensDeferredFileOnFirstWrite) {
    std::ostringstream os;
    OutChannel ch;
    ch.attach(os);
    ch.line("a");
    ch.blank();
    ch.line(Line().I(3, 5));
    EXPECT_EQ(os.str(), "a\n\n  5\n");
    EXPECT_EQ(ch.lines_written(), 3);

    const std::string path = ::testing::TempDir() + "quorvel_deferred.txt";
    {
        std::ofstream pre(path);
        pre << "old contents that must go\nline 2\n";
    }
    OutChannel table;
    table.open_on_first_write(path);
    {
        std::ifstream still(path);
        std::string first;
        std::getline(still, first);
        EXPECT_EQ(first, "old contents that must go");  // untouched until written
    }
    table.line("new");
    table.close();
    std::ifstream now(path);
    std::stringstream all;
    all << now.rdbuf();
    EXPECT_EQ(all.str(), "new\n");
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// A real field as typed, exactly: digits x 10^exponent with the field's
// implied decimals applied by the reader's own rules, and that decimal
// rounded to single precision is the value the reader makes of the field.
TEST(RealDecimal, IsTheFieldAsTypedAndRoundsToTheValueRead) {
    const struct {
        const char* text;
        int implied;
        int64_t digits;
        int32_t exponent;
    } cases[] = {
        {"      0.37", 2, 37, -2},
        {"     2500.", 2, 2500, 0},
        {"      2500", 2, 2500, -2},          // no point: 25.00
        {"  -1 2.5 ", 2, -125, -1},           // blanks ignored
        {"0.3700000E+00", 7, 3700000, -7},    // a cruise table field
        {"   15D2", 0, 15, 2},
        {"   15E2", 2, 15, 0},                // implied decimals, then the exponent
        {"  .5-3", 2, 5, -4},                 // the sign alone starts the exponent
        {"  000.00", 2, 0, 0},
        {"          ", 2, 0, 0},
    };
    for (const auto& c : cases) {
        FieldDecimal d;
        ASSERT_TRUE(parse_real_decimal(c.text, c.implied, d)) << c.text;
        EXPECT_EQ(d.digits, c.digits) << c.text;
        EXPECT_EQ(d.exponent, c.exponent) << c.text;
        float v = 0;
        ASSERT_TRUE(parse_real_field(c.text, c.implied, v));
        const std::string as_text = std::to_string(d.digits) + "e" + std::to_string(d.exponent);
        EXPECT_EQ(std::strtof(as_text.c_str(), nullptr), v) << c.text;
    }
    FieldDecimal d;
    for (const char* bad : {"1,5", "abc", "1.2.3", "1234567890123456789"})
        EXPECT_FALSE(parse_real_decimal(bad, 2, d)) << bad;
}

}  // namespace
}  // namespace quorvel
