// The signals that end a sweep in order.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <ctime>

namespace quorvel::sweep {

// Blocks SIGINT, SIGTERM and SIGHUP, and the other signals whose usual
// effect ends the process without a core (SIGUSR1, SIGUSR2, SIGALRM) or
// with one (SIGQUIT), for the sweep's threads (those it starts
// inherit the mask), so that one of them stays pending until the calling
// thread takes it with poll() and ends the sweep in order; the mask is put
// back at the end, or by let_go() once the rows are safe (a second signal
// then has its usual effect).
class StopSignals {
public:
    static constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

    StopSignals() {
        sigemptyset(&set_);
        for (int s : kStopSignals) sigaddset(&set_, s);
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
        case SIGQUIT: return "SIGQUIT";
        case SIGUSR1: return "SIGUSR1";
        case SIGUSR2: return "SIGUSR2";
        case SIGALRM: return "SIGALRM";
        default: return "a signal";
    }
}

}  // namespace quorvel::sweep
