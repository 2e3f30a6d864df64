// The evaluation memos of a sweep's threads (state/memo.h): one a thread,
// lent to each case the thread runs in turn, so that a case finds what the
// thread's case before it evaluated, in the thread's own caches. There are
// never more memos than threads that ran a case.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "state/memo.h"
#include "state/profile_memo.h"

namespace quorvel::sweep {

class MemoPool {
public:
    // The calling thread's memo, made on its first call.
    EvaluationMemo& mine() { return thread_memos().evaluations; }
    // The calling thread's climb and descent profiles (state/profile_memo.h).
    ProfileMemo& profiles() { return thread_memos().profiles; }

private:
    struct Memos {
        EvaluationMemo evaluations;
        ProfileMemo profiles;
    };
    Memos& thread_memos() {
        std::lock_guard<std::mutex> lock(m_);
        std::unique_ptr<Memos>& m = memos_[std::this_thread::get_id()];
        if (!m) m = std::make_unique<Memos>();
        return *m;
    }
    std::mutex m_;
    std::map<std::thread::id, std::unique_ptr<Memos>> memos_;
};

}  // namespace quorvel::sweep
