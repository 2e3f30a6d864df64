// An output file appears under its name only when committed, keeps the
// permissions of the file it replaces, is refused to a second writer, and
// leaves no name behind that it made for a run that did not commit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "io/output_file.h"
#include "tests/support/text_file.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::slurp;

// Each test gets its own new directory, so other runs cannot disturb its names or entry counts. An
// OutputFile declared after the Folder is destroyed first, while the directory still exists.
struct Folder {
    fs::path path;
    Folder() {
        std::string t = (fs::temp_directory_path() / "quorvel-output-XXXXXX").string();
        // mkdtemp overwrites the six X's inside t, so path is taken from t after the call. When
        // this throws, the destructor does not run, and there is no directory to remove.
        if (::mkdtemp(t.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = t;
    }
    ~Folder() {
        // With an error_code, a failed removal is reported in ec instead of being thrown out of a
        // destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string p(const char* name) const { return (path / name).string(); }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the next step looks at it.
    void write(const char* name, const std::string& text) const { std::ofstream(path / name) << text; }
    // Counts the names directly in the folder, a link as one, so a leftover temporary file shows
    // up whatever it is called.
    size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(path), {})); }
};

// A short write fails as well as an error. ASSERT_EQ returns from put alone, so the calling test
// carries on after a failure.
void put(int fd, const std::string& text) { ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size())); }

TEST(OutputFile, AReplacedFileAppearsWholeOnCommitWithItsPermissions) {
    Folder f;
    f.write("out.csv", "old\n");
    // Mode 0640 differs from the 0600 that mkstemp gives and the 0644 left by a umask of 022, so
    // the last check can tell kept permissions from default ones.
    fs::permissions(f.p("out.csv"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    OutputFile o;
    ASSERT_TRUE(o.open(f.p("out.csv"), Place::replace)) << o.error();
    EXPECT_TRUE(o.replacing());
    put(o.fd(), "new\n");
    EXPECT_EQ(slurp(f.path / "out.csv"), "old\n") << "seen before it is whole";
    EXPECT_EQ(f.entries(), 2u) << "the temporary file beside it";
    ASSERT_TRUE(o.commit()) << o.error();
    EXPECT_EQ(slurp(f.path / "out.csv"), "new\n");
    EXPECT_EQ(f.entries(), 1u);
    EXPECT_EQ(fs::status(f.p("out.csv")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(OutputFile, ALinkStaysALinkToTheFileReplaced) {
    Folder f;
    f.write("table.dat", "old\n");
    // The target is relative, so it is resolved from the link's own folder, not from the working
    // directory.
    fs::create_symlink("table.dat", f.path / "link.table");
    OutputFile o;
    ASSERT_TRUE(o.open(f.p("link.table"), Place::replace)) << o.error();
    put(o.fd(), "new\n");
    ASSERT_TRUE(o.commit()) << o.error();
    EXPECT_TRUE(fs::is_symlink(f.path / "link.table"));
    EXPECT_EQ(slurp(f.path / "table.dat"), "new\n");
    EXPECT_EQ(f.entries(), 2u);
}

TEST(OutputFile, WhatIsNotCommittedLeavesNothingBehind) {
    Folder f;
    f.write("kept.csv", "old\n");
    {
        // The inner scope ends both objects without a commit, so the checks after it see what
        // their destructors leave.
        OutputFile made, kept;
        ASSERT_TRUE(made.open(f.p("new.csv"), Place::replace));
        ASSERT_TRUE(kept.open(f.p("kept.csv"), Place::replace));
        EXPECT_TRUE(fs::exists(f.p("new.csv"))) << "the name is taken while it is written";
        put(made.fd(), "half a row");
        put(kept.fd(), "half a row");
    }
    EXPECT_FALSE(fs::exists(f.p("new.csv")));
    EXPECT_EQ(slurp(f.path / "kept.csv"), "old\n");
    EXPECT_EQ(f.entries(), 1u);
    // Committed under another name: the rows so far as OUT.partial.
    OutputFile part;
    ASSERT_TRUE(part.open(f.p("out.csv"), Place::replace));
    put(part.fd(), "rows\n");
    ASSERT_TRUE(part.commit_as(f.p("out.csv.partial")));
    EXPECT_FALSE(fs::exists(f.p("out.csv")));
    EXPECT_EQ(slurp(f.path / "out.csv.partial"), "rows\n");
}

TEST(OutputFile, ASecondWriterIsRefusedAndChangesNothing) {
    Folder f;
    f.write("quorvel.out", "the first run's report\n");
    for (Place place : {Place::in_place, Place::replace}) {
        // Both objects end with each round, which has to release the file: otherwise first.open
        // would be refused in the second round.
        OutputFile first, second;
        ASSERT_TRUE(first.open(f.p("quorvel.out"), Place::in_place));
        EXPECT_FALSE(second.open(f.p("quorvel.out"), place));
        EXPECT_TRUE(second.busy());
        EXPECT_EQ(second.error(), "the file '" + f.p("quorvel.out") + "' is being written by another run");
        EXPECT_EQ(slurp(f.path / "quorvel.out"), "the first run's report\n");
    }
    // In place, the file is emptied only when asked to, and written as it is.
    OutputFile report;
    ASSERT_TRUE(report.open(f.p("quorvel.out"), Place::in_place));
    EXPECT_FALSE(report.replacing());
    EXPECT_EQ(slurp(f.path / "quorvel.out"), "the first run's report\n");
    ASSERT_TRUE(report.truncate());
    put(report.fd(), "line 1\n");
    // No commit comes before this check: in place, the bytes go straight into the named file.
    EXPECT_EQ(slurp(f.path / "quorvel.out"), "line 1\n");
    EXPECT_EQ(f.entries(), 1u);
}

TEST(OutputFile, DevicesAreWrittenInPlaceAndFailuresNamed) {
    OutputFile null;
    ASSERT_TRUE(null.open("/dev/null", Place::replace)) << null.error();
    // Renaming a finished file over a device would replace the device node, so the request to
    // replace gives way to writing in place.
    EXPECT_FALSE(null.replacing());
    EXPECT_TRUE(null.commit());
    Folder f;
    fs::create_directory(f.path / "dir");
    OutputFile dir;
    EXPECT_FALSE(dir.open(f.p("dir"), Place::replace));
    EXPECT_FALSE(dir.busy());
    EXPECT_EQ(dir.error(), "cannot create the file '" + f.p("dir") + "': Is a directory");
}

}  // namespace
}  // namespace quorvel
