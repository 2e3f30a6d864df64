// Runs n jobs on a number of threads. run_jobs hands each result over, on
// the calling thread, as soon as its job is done; run_in_order hands them
// over in job order, whatever order the threads finish them in. The jobs
// share nothing through the pool; each result is moved out once.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel::sweep {

// Number of threads a sweep uses when not told: every core the system has.
inline int default_threads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// A thread of the pool that the system would not start.
struct ThreadStartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// work(i) -> R for i in [0, n), handed out in order of i to `threads`
// threads (at most n); done(i, R&&) -> bool on this thread as each job ends;
// idle() -> bool on this thread at least every `tick` while it waits. When
// done or idle returns false, no more jobs are handed out and the call
// returns once the running jobs have ended (their results are dropped). An
// exception from a job stops the handing out likewise, the results of the
// jobs still running are handed over, and it is rethrown at the end (the
// one of the lowest job); an exception from done or idle stops it and is
// rethrown. A thread that cannot be started stops it as well: the threads
// started end their jobs, then ThreadStartError names the cause.
template <class R, class Work, class Done, class Idle>
void run_jobs(int64_t n, int threads, Work work, Done done, Idle idle,
              std::chrono::milliseconds tick = std::chrono::milliseconds(200)) {
    if (n <= 0) return;
    const int t = static_cast<int>(std::clamp<int64_t>(threads, 1, n));
    std::mutex m;
    std::condition_variable ready;
    std::deque<std::pair<int64_t, R>> finished;  // results not yet handed over
    int64_t handed_out = 0;  // jobs given to a thread so far
    int running = 0;         // threads not yet ended
    bool stop = false;       // no more jobs are handed out
    std::exception_ptr failure;
    int64_t failed_at = n;   // the first job that threw

    auto worker = [&] {
        for (;;) {
            int64_t i = 0;
            {
                std::lock_guard<std::mutex> lock(m);
                if (stop || handed_out >= n) {
                    --running;
                    ready.notify_all();
                    return;
                }
                i = handed_out++;
            }
            try {
                R r = work(i);
                std::lock_guard<std::mutex> lock(m);
                finished.emplace_back(i, std::move(r));
            } catch (...) {
                std::lock_guard<std::mutex> lock(m);
                stop = true;
                if (i < failed_at) {
                    failed_at = i;
                    failure = std::current_exception();
                }
            }
            ready.notify_all();
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(t));
    std::string start_failure;
    for (int k = 0; k < t; ++k) {
        try {
            {
                std::lock_guard<std::mutex> lock(m);
                ++running;
            }
            pool.emplace_back(worker);
        } catch (const std::system_error& e) {
            std::lock_guard<std::mutex> lock(m);
            --running;
            stop = true;
            start_failure = "cannot start thread " + std::to_string(k + 1) + " of " + std::to_string(t) + ": " +
                            e.code().message();
            break;
        }
    }

    std::exception_ptr own_failure;
    bool handing_over = start_failure.empty();
    {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            if (!finished.empty()) {
                auto [i, r] = std::move(finished.front());
                finished.pop_front();
                if (!handing_over) continue;
                lock.unlock();
                try {
                    if (!done(i, std::move(r))) handing_over = false;
                } catch (...) {
                    own_failure = std::current_exception();
                    handing_over = false;
                }
                lock.lock();
                if (!handing_over) stop = true;
                continue;
            }
            if (running == 0) break;
            if (ready.wait_for(lock, tick) == std::cv_status::timeout && handing_over) {
                lock.unlock();
                try {
                    if (!idle()) handing_over = false;
                } catch (...) {
                    own_failure = std::current_exception();
                    handing_over = false;
                }
                lock.lock();
                if (!handing_over) stop = true;
            }
        }
    }
    for (std::thread& th : pool) th.join();
    if (!start_failure.empty()) throw ThreadStartError(start_failure);
    if (own_failure) std::rethrow_exception(own_failure);
    if (failure) std::rethrow_exception(failure);
}

// run_jobs with the results handed over in job order: emit(i, R&&) for i =
// 0, 1, ..., idle(done) with the number of results emitted so far. Every job
// before the first that threw is emitted; an exception from emit stops it.
// Results numbered from 0 handed over in that order: put(i, r, emit) hands
// over r and every result it was holding back that follows it, and holds r
// back when a result before it has not come yet.
template <class R>
class InOrder {
public:
    template <class Emit>
    void put(int64_t i, R&& r, Emit& emit) {
        waiting_.emplace(i, std::move(r));
        while (!waiting_.empty() && waiting_.begin()->first == next_) {
            R head = std::move(waiting_.begin()->second);
            waiting_.erase(waiting_.begin());
            emit(next_++, std::move(head));
        }
    }
    // The number of the next result to hand over.
    int64_t next() const { return next_; }

private:
    std::map<int64_t, R> waiting_;
    int64_t next_ = 0;
};

template <class R, class Work, class Emit, class Idle>
void run_in_order(int64_t n, int threads, Work work, Emit emit, Idle idle,
                  std::chrono::milliseconds tick = std::chrono::milliseconds(200)) {
    InOrder<R> order;
    run_jobs<R>(
        n, threads, work,
        [&](int64_t i, R&& r) {
            order.put(i, std::move(r), emit);
            return true;
        },
        [&] {
            idle(order.next());
            return true;
        },
        tick);
}

}  // namespace quorvel::sweep
