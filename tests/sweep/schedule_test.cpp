// The sweep's schedule hands every case out once, a thread's cases of one
// chunk in the chunk's order, a thread its own chunk to its end before the
// next, and a thread with no chunk left a case of one still running.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "sweep/schedule.h"

namespace quorvel::sweep {
namespace {

std::vector<std::vector<int64_t>> chunks_of(const std::vector<int64_t>& sizes) {
    std::vector<std::vector<int64_t>> chunks;
    int64_t next = 0;
    for (int64_t n : sizes) {
        chunks.emplace_back();
        for (int64_t k = 0; k < n; ++k) chunks.back().push_back(next++);
    }
    return chunks;
}

TEST(CaseSchedule, OneThreadRunsTheChunksInOrderThenNothing) {
    CaseSchedule s(chunks_of({3, 0, 2, 1}));
    std::vector<int64_t> got;
    for (int64_t k; (k = s.next()) >= 0;) got.push_back(k);
    EXPECT_EQ(got, (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(s.next(), -1);
}

TEST(CaseSchedule, AThreadWithoutAChunkHelpsOneStillRunning) {
    // The first thread stays alive (a thread's identity may be reused) while
    // the second draws.
    CaseSchedule s(chunks_of({4}));
    std::vector<int64_t> first, second;
    std::promise<void> took, done;
    std::thread a([&] {
        first.push_back(s.next());
        took.set_value();
        done.get_future().wait();
    });
    took.get_future().wait();
    std::thread b([&] {
        for (int64_t k; (k = s.next()) >= 0;) second.push_back(k);
    });
    b.join();
    done.set_value();
    a.join();
    EXPECT_EQ(first, (std::vector<int64_t>{0}));
    EXPECT_EQ(second, (std::vector<int64_t>{1, 2, 3}));
}

TEST(CaseSchedule, ManyThreadsTakeEveryCaseOnceEachChunkInOrder) {
    // Chunks of 0 to 12 cases; eight threads drawing as fast as they can.
    std::vector<int64_t> sizes;
    for (int64_t k = 0; k < 200; ++k) sizes.push_back(k % 13);
    const auto chunks = chunks_of(sizes);
    std::map<int64_t, size_t> chunk_of;
    for (size_t c = 0; c < chunks.size(); ++c)
        for (int64_t k : chunks[c]) chunk_of[k] = c;
    CaseSchedule s(chunks);
    std::mutex m;
    std::vector<std::vector<int64_t>> by_thread;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            std::vector<int64_t> mine;
            for (int64_t k; (k = s.next()) >= 0;) mine.push_back(k);
            std::lock_guard<std::mutex> lock(m);
            by_thread.push_back(std::move(mine));
        });
    }
    for (std::thread& t : threads) t.join();
    std::vector<int64_t> all;
    for (const auto& mine : by_thread) {
        all.insert(all.end(), mine.begin(), mine.end());
        // A chunk's cases in its order, whoever took them.
        std::map<size_t, int64_t> last;
        for (int64_t k : mine) {
            const size_t c = chunk_of.at(k);
            if (last.count(c)) {
                EXPECT_LT(last[c], k) << "chunk " << c;
            }
            last[c] = k;
        }
    }
    std::sort(all.begin(), all.end());
    std::vector<int64_t> want(static_cast<size_t>(chunk_of.size()));
    for (size_t k = 0; k < want.size(); ++k) want[k] = static_cast<int64_t>(k);
    EXPECT_EQ(all, want);
}

}  // namespace
}  // namespace quorvel::sweep
