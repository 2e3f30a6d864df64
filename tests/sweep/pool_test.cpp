// The pool hands results over in job order whatever order the threads end
// them in, and a failing job stops it without losing the results before it.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "sweep/pool.h"

namespace quorvel::sweep {
namespace {

// Later jobs end sooner, so that they finish out of order.
int64_t slow_square(int64_t i, int64_t n) {
    std::this_thread::sleep_for(std::chrono::microseconds(50 * (n - i) % 700));
    return i * i;
}

TEST(Pool, ResultsComeInJobOrderForAnyNumberOfThreads) {
    const int64_t n = 97;
    for (int threads : {1, 2, 8, 200}) {
        std::vector<int64_t> got;
        int64_t idle_calls = 0;
        run_in_order<int64_t>(
            n, threads, [&](int64_t i) { return slow_square(i, n); },
            [&](int64_t i, int64_t&& r) {
                EXPECT_EQ(static_cast<int64_t>(got.size()), i);
                got.push_back(r);
            },
            [&](int64_t) { ++idle_calls; }, std::chrono::milliseconds(1));
        ASSERT_EQ(static_cast<int64_t>(got.size()), n) << threads << " threads";
        for (int64_t i = 0; i < n; ++i) EXPECT_EQ(got[static_cast<size_t>(i)], i * i);
    }
}

TEST(Pool, AFailingJobStopsItAfterEveryResultBeforeIt) {
    std::vector<int64_t> got;
    EXPECT_THROW(run_in_order<int64_t>(
                     1000, 4,
                     [](int64_t i) -> int64_t {
                         if (i == 10) throw std::runtime_error("job 10");
                         return i;
                     },
                     [&](int64_t, int64_t&& r) { got.push_back(r); }, [](int64_t) {}),
                 std::runtime_error);
    ASSERT_EQ(got.size(), 10u);
    for (int64_t i = 0; i < 10; ++i) EXPECT_EQ(got[static_cast<size_t>(i)], i);
}

TEST(Pool, AFailingEmitStopsIt) {
    int64_t emitted = 0;
    EXPECT_THROW(run_in_order<int64_t>(
                     1000, 4, [](int64_t i) { return i; },
                     [&](int64_t i, int64_t&&) {
                         if (i == 3) throw std::runtime_error("cannot write");
                         ++emitted;
                     },
                     [](int64_t) {}),
                 std::runtime_error);
    EXPECT_EQ(emitted, 3);
}

}  // namespace
}  // namespace quorvel::sweep
