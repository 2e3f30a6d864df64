// Which case a sweep's thread runs next. The cases come in chunks, each of
// consecutive cases of one flight (the cases that agree in every input but
// the trip range), in the order the chunks are to start; a thread runs its
// chunk to its end, then takes the next chunk not yet started, and when
// there is none it helps with a chunk still running. So a thread's next case
// is most often of the flight its last case flew, whose evaluations its own
// memo holds (sweep/memo_pool.h).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel::sweep {

class CaseSchedule {
public:
    explicit CaseSchedule(std::vector<std::vector<int64_t>> chunks)
        : chunks_(std::move(chunks)), taken_(chunks_.size(), 0) {}

    // The next case for the calling thread; -1 when every case is taken.
    int64_t next() {
        std::lock_guard<std::mutex> lock(m_);
        size_t& mine = current_.try_emplace(std::this_thread::get_id(), kNone).first->second;
        if (mine == kNone || taken_[mine] == chunks_[mine].size()) {
            mine = kNone;
            while (started_ < chunks_.size() && chunks_[started_].empty()) ++started_;
            if (started_ < chunks_.size()) {
                mine = started_++;
            } else {
                // Every chunk has started: help the first one not yet run to its end.
                while (unfinished_ < chunks_.size() && taken_[unfinished_] == chunks_[unfinished_].size())
                    ++unfinished_;
                if (unfinished_ == chunks_.size()) return -1;
                mine = unfinished_;
            }
        }
        return chunks_[mine][taken_[mine]++];
    }

private:
    static constexpr size_t kNone = SIZE_MAX;
    std::mutex m_;
    std::vector<std::vector<int64_t>> chunks_;
    std::vector<size_t> taken_;            // by chunk: its cases handed out
    size_t started_ = 0;                   // the chunks before it have started
    size_t unfinished_ = 0;                // the chunks before it are all handed out
    std::map<std::thread::id, size_t> current_;  // by thread: the chunk it runs
};

}  // namespace quorvel::sweep
