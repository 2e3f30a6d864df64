// The channels' guards: bounded lines, escaped error text, the refusal of
// files that are not regular files or character devices, and outputs that
// notice their failed writes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "io/channel.h"
#include "io/reader.h"

namespace quorvel {
namespace {

TEST(ReadLine, BoundedAtTheRecordLengthWithCarriageReturnAndLastLineKnown) {
    const std::string at_bound(kMaxRecordLength, 'a');
    const std::string past_bound(kMaxRecordLength + 1, 'a');
    struct Case {
        std::string input;
        LineRead got;
        std::string text;
    } cases[] = {
        {"abc\nnext\n", LineRead::ended, "abc"},
        {"abc\r\n", LineRead::ended, "abc"},
        {"abc", LineRead::unended, "abc"},
        {"abc\r", LineRead::unended, "abc"},
        {"\n", LineRead::ended, ""},
        {"", LineRead::none, ""},
        {at_bound + "\n", LineRead::ended, at_bound},
        {at_bound + "\r\n", LineRead::ended, at_bound},  // the carriage return is not counted
        {at_bound, LineRead::unended, at_bound},
        {past_bound + "\n", LineRead::too_long, ""},
        {past_bound, LineRead::too_long, ""},
        {at_bound + "\r\r\n", LineRead::too_long, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.size());
        std::stringbuf in(c.input);
        std::string text = "left over";
        EXPECT_EQ(read_line(in, text), c.got);
        if (c.got != LineRead::too_long) {
            EXPECT_EQ(text, c.text);
        }
    }
    // A line without end is not read past the bound (the rest stays unread).
    std::stringbuf endless(std::string(1000000, '\0'));
    std::string text;
    EXPECT_EQ(read_line(endless, text), LineRead::too_long);
    EXPECT_LE(endless.pubseekoff(0, std::ios::cur, std::ios::in), static_cast<std::streamoff>(kMaxRecordLength + 2));
}

// A buffer that hands its text out `chunk` characters at a time, so that
// lines and the record bound fall across its refills.
class ChunkBuf : public ScanBuf {
public:
    ChunkBuf(std::string text, size_t chunk) : text_(std::move(text)), chunk_(chunk) {}

protected:
    int_type underflow() override {
        if (next_ >= text_.size()) return traits_type::eof();
        const size_t n = std::min(chunk_, text_.size() - next_);
        setg(text_.data() + next_, text_.data() + next_, text_.data() + next_ + n);
        next_ += n;
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string text_;
    size_t chunk_, next_ = 0;
};

// Every line of `text` as the character-by-character reader reads it, then
// the characters it left unread: "(status)text|...|rest".
template <class Buf>
std::string lines_of(Buf& in) {
    std::string out, text;
    for (;;) {
        const LineRead r = read_line(in, text);
        out += "(" + std::to_string(static_cast<int>(r)) + ")" + text + "|";
        if (r == LineRead::none || r == LineRead::too_long) break;
    }
    for (auto c = in.sbumpc(); c != std::streambuf::traits_type::eof(); c = in.sbumpc()) out += static_cast<char>(c);
    return out;
}

// The reader that takes the buffered characters in runs reads the same
// lines, with the same statuses, and leaves the same characters unread as
// the one that reads a character at a time: lines ending in \n or \r\n or
// the input, a \r alone, records at and around the bound (a \r one past
// it), an input without line ends, each from one buffer and from buffers
// refilled every 1, 7 and 4096 characters.
TEST(ReadLine, RunsOfTheBufferReadAsCharacterByCharacter) {
    const size_t n = kMaxRecordLength;
    const std::string texts[] = {"", "a", "a\n", "a\r\n", "\r", "\r\r\n", "\n\n", "one\ntwo\r\nthree", "x\n\n\ny",
                                 std::string(n, 'x') + "\nnext\n", std::string(n, 'x') + "\r\nnext",
                                 std::string(n + 1, 'x') + "\nnext", std::string(n, 'x') + "\r",
                                 std::string(n - 1, 'x') + "\r\n" + std::string(n + 2, 'y') + "\nrest",
                                 std::string(n + 1, 'x') + "\r\nrest", std::string(n + 5, 'z'),
                                 std::string(n + 1, 'x'), std::string(3 * n, '0')};
    for (const std::string& t : texts) {
        std::stringbuf one(t);
        const std::string want = lines_of<std::streambuf>(one);
        InTextBuf whole(t);
        EXPECT_EQ(lines_of<ScanBuf>(whole), want) << t.size() << " characters";
        for (size_t chunk : {1u, 7u, 4096u}) {
            ChunkBuf parts(t, chunk);
            EXPECT_EQ(lines_of<ScanBuf>(parts), want) << t.size() << " characters, refilled every " << chunk;
        }
    }
}

TEST(InChannel, RecordPastTheBoundIsAReadErrorNamingFileAndRecord) {
    std::istringstream in("   0\n" + std::string(5000, '7') + "\n");
    InChannel ch;
    ch.attach(in, "engine.dat");
    EXPECT_TRUE(ch.next().ended());
    try {
        ch.next();
        FAIL() << "no error";
    } catch (const ReadError& e) {
        EXPECT_EQ(e.record(), 2);
        EXPECT_EQ(e.message(), "read error in file 'engine.dat', record 2: record longer than 4096 characters");
    }
}

TEST(InChannel, LastLineWithoutLineEndIsMarked) {
    std::istringstream in("a\nb");
    InChannel ch;
    ch.attach(in, "t");
    EXPECT_TRUE(ch.next().ended());
    const Record last = ch.next();
    EXPECT_EQ(last.line(), "b");
    EXPECT_FALSE(last.ended());
}

// Bytes a terminal would act on are shown as \xNN, a backslash doubled;
// printable ASCII and well-formed UTF-8 characters from U+00A0 up pass.
TEST(Printable, EscapesControlsAndMalformedBytesOnly) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain 1.5E+03 |~", "plain 1.5E+03 |~"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1b[2J", "\\x1b[2J"},
        {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
        {"\x7f", "\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9b\xab", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9b\xab"},  // é € and a 4-byte one
        {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},  // U+009B, the C1 control sequence introducer
        {"\x9b", "\\x9b"},                    // a lone continuation byte
        {"\xff\xfe", "\\xff\\xfe"},
        {"\xc3", "\\xc3"},                    // a sequence cut short
        {"\xc0\xaf", "\\xc0\\xaf"},           // an overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(printable(c.in), c.out);
}

// The whole message survives a NUL in the field, and the field is shown
// escaped (the raw bytes would cut the message or drive the terminal).
TEST(ReadError, FieldWithNulAndEscapeIsShownEscapedInFull) {
    Record r(std::string("   0\0\x1b[2J  12", 13), "general.inp", 1);
    r.integer(4);
    try {
        r.integer(4);
        FAIL() << "no error";
    } catch (const ReadError& e) {
        const std::string want =
            "read error in file 'general.inp', record 1, columns 5-8: found '\\x00\\x1b[2': not an integer";
        EXPECT_EQ(e.message(), want);
        EXPECT_EQ(std::string(e.what()), want);
        EXPECT_EQ(e.found(), std::string("\0\x1b[2", 4));  // the raw text stays available
    }
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quorvel-channel-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Directories and sockets do not open as inputs; regular files and character
// devices do, the cruise table file only when it may be written too. (FIFOs
// are tried on the built program, where a hang cannot stop the tests.)
TEST(InChannel, OpensOnlyRegularFilesAndCharacterDevices) {
    TempDir d;
    const std::string file = (d.path / "f").string(), dir = (d.path / "dir").string(),
                      sock = (d.path / "s").string();
    std::ofstream(file) << "x\n";
    std::filesystem::create_directory(dir);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(sock.size(), sizeof addr.sun_path);
    sock.copy(addr.sun_path, sock.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);

    InChannel ch;
    EXPECT_TRUE(ch.open(file, "f"));
    EXPECT_EQ(ch.next().line(), "x");
    EXPECT_TRUE(ch.open(file, "f", Access::read_write));
    EXPECT_FALSE(ch.open(dir, "dir"));
    EXPECT_FALSE(ch.open(sock, "s"));
    EXPECT_FALSE(ch.open((d.path / "missing").string(), "missing"));
    EXPECT_TRUE(ch.open("/dev/null", "/dev/null"));
    EXPECT_THROW(ch.next(), ReadError);
    if (::geteuid() != 0) {
        std::filesystem::permissions(file, std::filesystem::perms::owner_read);
        EXPECT_TRUE(ch.open(file, "f"));
        EXPECT_FALSE(ch.open(file, "f", Access::read_write));
    }
}

// A write that fails (a full device) is kept as the channel's failure with
// the file's name and the system's reason, also when it shows only at the
// close; later lines are dropped.
TEST(OutChannel, FailedWriteIsKeptWithFileAndReason) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    OutChannel full;
    ASSERT_TRUE(full.open("/dev/full"));
    full.line("a short line stays in the buffer until the close");
    EXPECT_EQ(full.failure(), "");
    full.close();
    EXPECT_EQ(full.failure(), "cannot write the file '/dev/full': No space left on device");

    OutChannel big;
    ASSERT_TRUE(big.open("/dev/full"));
    const std::string line(1000, 'x');
    for (int i = 0; i < 200; ++i) big.line(line);  // more than the buffer holds
    EXPECT_EQ(big.failure(), "cannot write the file '/dev/full': No space left on device");
    big.close();
    EXPECT_EQ(big.failure(), "cannot write the file '/dev/full': No space left on device");

    OutChannel deferred;
    deferred.open_on_first_write("/nonexistent-folder/table.dat");
    deferred.line("x");
    EXPECT_EQ(deferred.failure(), "cannot create the file '/nonexistent-folder/table.dat': No such file or directory");

    TempDir d;
    OutChannel good;
    ASSERT_TRUE(good.open((d.path / "out").string()));
    for (int i = 0; i < 200; ++i) good.line(line);
    good.close();
    EXPECT_EQ(good.failure(), "");
    EXPECT_EQ(std::filesystem::file_size(d.path / "out"), 200u * 1001u);
}

}  // namespace
}  // namespace quorvel
