// The evaluation memos of a sweep's cases (state/memo.h). Each case borrows
// one for its run and gives it back when the run ends, tagged with the
// case's flight (the cases that agree in every input but the trip range): a
// case of a flight is lent the memo its flight's last case gave back when
// that one is free, else the free memo given back longest ago, else a new
// one. So there are never more memos than cases running at once.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "state/memo.h"

namespace quorvel::sweep {

class MemoPool {
public:
    // A memo on loan; it goes back to the pool when the loan ends.
    class Loan {
    public:
        Loan() = default;  // no memo
        Loan(MemoPool& pool, int64_t flight, std::unique_ptr<EvaluationMemo> memo)
            : pool_(&pool), flight_(flight), memo_(std::move(memo)) {}
        Loan(Loan&& o) noexcept : pool_(o.pool_), flight_(o.flight_), memo_(std::move(o.memo_)) {}
        Loan(const Loan&) = delete;
        Loan& operator=(const Loan&) = delete;
        Loan& operator=(Loan&&) = delete;
        ~Loan() {
            if (memo_) pool_->give_back(flight_, std::move(memo_));
        }
        EvaluationMemo* get() const { return memo_.get(); }

    private:
        MemoPool* pool_ = nullptr;
        int64_t flight_ = 0;
        std::unique_ptr<EvaluationMemo> memo_;
    };

    Loan borrow(int64_t flight) {
        {
            std::lock_guard<std::mutex> lock(m_);
            if (!free_.empty()) {
                auto pick = free_.begin();
                for (auto it = free_.begin(); it != free_.end(); ++it) {
                    if (it->first == flight) {
                        pick = it;
                        break;
                    }
                }
                std::unique_ptr<EvaluationMemo> memo = std::move(pick->second);
                free_.erase(pick);
                return Loan(*this, flight, std::move(memo));
            }
        }
        return Loan(*this, flight, std::make_unique<EvaluationMemo>());
    }

private:
    // A memo that cannot be kept (no memory for the list) is freed.
    void give_back(int64_t flight, std::unique_ptr<EvaluationMemo> memo) noexcept {
        try {
            std::lock_guard<std::mutex> lock(m_);
            free_.emplace_back(flight, std::move(memo));
        } catch (...) {
        }
    }

    std::mutex m_;
    std::deque<std::pair<int64_t, std::unique_ptr<EvaluationMemo>>> free_;  // oldest first
};

}  // namespace quorvel::sweep
