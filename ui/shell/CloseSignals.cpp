#include "ui/shell/CloseSignals.h"

#include <atomic>
#include <csignal>

#include <signal.h>
#include <time.h>

namespace {

std::atomic<int> g_requested{0};
std::atomic<long long> g_firstAt{0}; // monotonic milliseconds of the signal that asked
std::atomic<int> g_escapeAfterMs{CloseSignals::kEscapeAfterMs};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<long long>::is_always_lock_free,
              "the signal handler needs lock-free flags");

constexpr int kCloseSignals[] = {SIGTERM, SIGINT, SIGHUP};

long long NowMs()
{
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now); // async-signal-safe
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

extern "C" void OnCloseSignal(int number)
{
    // Only async-signal-safe calls here.
    int none = 0;
    if (g_requested.compare_exchange_strong(none, number)) {
        g_firstAt.store(NowMs());
        return;
    }
    // A close under way (its saves take milliseconds) is let finish: a
    // further signal only ends a close that has not ended in a few seconds.
    if (NowMs() - g_firstAt.load() < g_escapeAfterMs.load())
        return;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
    // Blocked while this handler runs: delivered, by default, when it returns.
    raise(number);
}

} // namespace

void CloseSignals::Install(int escapeAfterMs)
{
    g_escapeAfterMs.store(escapeAfterMs);
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kCloseSignals)
        sigaction(number, &action, nullptr);
}

int CloseSignals::Requested()
{
    return g_requested.load();
}

void CloseSignals::Forget()
{
    g_requested.store(0);
}
