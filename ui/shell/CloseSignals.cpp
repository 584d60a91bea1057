#include "ui/shell/CloseSignals.h"

#include <atomic>
#include <csignal>

#include <signal.h>

namespace {

std::atomic<int> g_requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

constexpr int kCloseSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void OnCloseSignal(int number)
{
    // Only async-signal-safe calls here.
    int none = 0;
    if (g_requested.compare_exchange_strong(none, number))
        return;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
    // Blocked while this handler runs: delivered, by default, when it returns.
    raise(number);
}

} // namespace

void CloseSignals::Install()
{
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
