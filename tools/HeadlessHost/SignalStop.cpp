/*
 * Turns SIGINT and SIGTERM into a flag that the work in progress polls, then lets the process end
 * by the caught signal once that work has cleaned up.
 */
#include "SignalStop.h"

#include <atomic>
#include <csignal>

namespace
{
    // Set from a signal handler, on whichever thread the signal lands.
    std::atomic<int> caughtSignal { 0 };
    static_assert (std::atomic<int>::is_always_lock_free);

    constexpr int stoppingSignals[] = { SIGINT, SIGTERM };

    void askToStop (int signal) { caughtSignal = signal; }
}

SignalStop::SignalStop()
{
    caughtSignal = 0;
    // std::signal returns the earlier disposition, so an ignored signal shows only once the
    // handler is in, and is then set back to ignored.
    for (const auto signal : stoppingSignals)
        if (std::signal (signal, askToStop) == SIG_IGN)
            std::signal (signal, SIG_IGN);
}

SignalStop::~SignalStop()
{
    for (const auto signal : stoppingSignals)
        if (std::signal (signal, SIG_DFL) == SIG_IGN)
            std::signal (signal, SIG_IGN);
}

bool SignalStop::requested()
{
    return caughtSignal != 0;
}

int SignalStop::endProcessBySignal()
{
    const int signal = caughtSignal;
#if ! defined (_WIN32)
    std::signal (signal, SIG_DFL);
    std::raise (signal);
#endif
    return 128 + signal;
}
