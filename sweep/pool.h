// Runs n jobs on a number of threads and hands their results over in job
// order: job i's result is emitted, on the calling thread, as soon as it and
// every job before it are done, whatever order the threads finish them in.
// The jobs share nothing through the pool; each result is moved out once.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quorvel::sweep {

// Number of threads a sweep uses when not told: every core the system has.
inline int default_threads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// work(i) -> R for i in [0, n), on `threads` threads (at most n); emit(i, R&&)
// in order of i on this thread; idle(done) on this thread at least every
// `tick` while it waits, with the number of results emitted so far. An
// exception from a job stops the handing out of jobs and is rethrown here
// once the running jobs have ended; an exception from emit likewise.
template <class R, class Work, class Emit, class Idle>
void run_in_order(int64_t n, int threads, Work work, Emit emit, Idle idle,
                  std::chrono::milliseconds tick = std::chrono::milliseconds(200)) {
    if (n <= 0) return;
    const int t = static_cast<int>(std::clamp<int64_t>(threads, 1, n));
    std::vector<std::optional<R>> done(static_cast<size_t>(n));
    std::mutex m;
    std::condition_variable ready;
    int64_t handed_out = 0;  // jobs given to a thread so far
    bool stop = false;       // no more jobs are handed out
    std::exception_ptr failure;
    int64_t failed_at = n;   // the first job that threw

    auto worker = [&] {
        for (;;) {
            int64_t i = 0;
            {
                std::lock_guard<std::mutex> lock(m);
                if (stop || handed_out >= n) return;
                i = handed_out++;
            }
            std::optional<R> r;
            std::exception_ptr e;
            try {
                r.emplace(work(i));
            } catch (...) {
                e = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(m);
                if (e) {
                    stop = true;
                    if (i < failed_at) {
                        failed_at = i;
                        failure = e;
                    }
                } else {
                    done[static_cast<size_t>(i)] = std::move(r);
                }
            }
            ready.notify_all();
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(t));
    for (int k = 0; k < t; ++k) pool.emplace_back(worker);

    // Every job before the first failure is emitted, in order.
    std::exception_ptr emit_failure;
    for (int64_t i = 0; i < n; ++i) {
        std::optional<R> r;
        {
            std::unique_lock<std::mutex> lock(m);
            for (;;) {
                if (done[static_cast<size_t>(i)] || i >= failed_at || (stop && i >= handed_out)) break;
                if (ready.wait_for(lock, tick) == std::cv_status::timeout) {
                    lock.unlock();
                    idle(i);
                    lock.lock();
                }
            }
            if (!done[static_cast<size_t>(i)]) break;
            r.swap(done[static_cast<size_t>(i)]);
        }
        try {
            emit(i, std::move(*r));
        } catch (...) {
            emit_failure = std::current_exception();
            std::lock_guard<std::mutex> lock(m);
            stop = true;
            break;
        }
    }
    for (std::thread& th : pool) th.join();
    if (emit_failure) std::rethrow_exception(emit_failure);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace quorvel::sweep
