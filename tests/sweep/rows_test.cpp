// Rows handed in out of order come out in case order, whether they waited in
// memory or in the scratch file, the last row included.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "sweep/rows.h"
#include "tests/support/text_file.h"

namespace quorvel::sweep {
namespace {

namespace fs = std::filesystem;

TEST(RowSink, RowsComeOutInCaseOrderFromMemoryOrTheScratchFile) {
    std::string t = (fs::temp_directory_path() / "quorvel-rows-XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    const fs::path dir = t;
    const int64_t n = 1000;
    // 7919 is prime to 1000: every row once, far from case order, row 0
    // last of all so that every other row waits for it.
    for (size_t budget : {size_t(0), size_t(300), RowSink::kMaxWaitingBytes}) {
        const fs::path out = dir / ("out" + std::to_string(budget));
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        RowSink sink(fd, n, dir.string(), budget);
        ASSERT_TRUE(sink.header("case"));
        for (int64_t k = 1; k <= n; ++k) {
            const int64_t at = k * 7919 % n;
            ASSERT_TRUE(sink.put(at, "row " + std::to_string(at + 1))) << sink.reason();
            EXPECT_EQ(sink.written(), k == n ? n : 0);
        }
        ASSERT_TRUE(sink.close());
        std::string want = "case\n";
        for (int64_t r = 1; r <= n; ++r) want += "row " + std::to_string(r) + "\n";
        EXPECT_EQ(testing::slurp(out), want) << "budget " << budget;
    }
    // The scratch file has no name: only the outputs are left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 3);
    fs::remove_all(dir);
}

// A stopped sweep keeps every row done: those waiting for a row before them
// follow the rows in order, in case order, from memory or the scratch file,
// and written() counts them all.
TEST(RowSink, RowsWaitingForAnEarlierRowAreKeptInCaseOrderWhenTheSweepStops) {
    std::string t = (fs::temp_directory_path() / "quorvel-rows-XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    const fs::path dir = t;
    for (size_t budget : {size_t(0), size_t(20), RowSink::kMaxWaitingBytes}) {
        const fs::path out = dir / ("out" + std::to_string(budget));
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        RowSink sink(fd, 10, dir.string(), budget);
        ASSERT_TRUE(sink.header("case"));
        // Rows 0 and 1 in order; 7, 3 and 5 ahead of row 2, still running.
        for (int64_t at : {7, 0, 3, 1, 5}) ASSERT_TRUE(sink.put(at, "row " + std::to_string(at + 1)));
        EXPECT_EQ(sink.written(), 2);
        sink.put_waiting();
        EXPECT_EQ(sink.written(), 5);
        ASSERT_TRUE(sink.close());
        EXPECT_EQ(testing::slurp(out), "case\nrow 1\nrow 2\nrow 4\nrow 6\nrow 8\n") << "budget " << budget;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quorvel::sweep
