// The signals that end a sweep in order.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <ctime>

namespace quorvel::sweep {

// Blocks SIGINT, SIGTERM and SIGHUP for the sweep's threads (those it starts
// inherit the mask), so that one of them stays pending until the calling
// thread takes it with poll() and ends the sweep in order; the mask is put
// back at the end, or by let_go() once the rows are safe (a second signal
// then has its usual effect).
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&set_);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set_, s);
        blocked_ = ::pthread_sigmask(SIG_BLOCK, &set_, &old_) == 0;
    }
    ~StopSignals() { let_go(); }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    // The signal that came, or 0.
    int poll() {
        if (!blocked_) return 0;
        const timespec now{0, 0};
        const int s = ::sigtimedwait(&set_, nullptr, &now);
        return s > 0 ? s : 0;
    }
    void let_go() {
        if (blocked_) ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
        blocked_ = false;
    }

private:
    sigset_t set_{}, old_{};
    bool blocked_ = false;
};

inline const char* signal_name(int s) {
    switch (s) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

}  // namespace quorvel::sweep
