// The signals that close the program: a further one while the close runs
// waits for it; only a close that has not ended within the escape delay is
// ended at once. Each case runs in a child process of its own, as the
// handlers are the process's.
#include "ui/shell/CloseSignals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

// The child's wait status after `body`, which exits with what it returns.
int InChild(const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(CloseSignalsTest, FurtherSignalsDuringTheCloseWaitForIt)
{
    for (const int second : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(second);
        const int status = InChild([&] {
            CloseSignals::Install();
            raise(SIGINT);
            raise(second);
            raise(SIGTERM);
            // The close goes on: it is still the first signal that asked.
            return CloseSignals::Requested() == SIGINT ? 0 : 3;
        });
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(CloseSignalsTest, AFurtherSignalAfterTheEscapeDelayEndsTheProcessAtOnce)
{
    const int status = InChild([] {
        CloseSignals::Install(0); // the delay is over at once
        raise(SIGTERM);
        raise(SIGHUP);
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

TEST(CloseSignalsTest, AForgottenRequestLetsTheNextSignalAskAgain)
{
    const int status = InChild([] {
        CloseSignals::Install(0);
        raise(SIGTERM);
        CloseSignals::Forget(); // the artist cancelled the close
        raise(SIGHUP);
        return CloseSignals::Requested() == SIGHUP ? 0 : 3;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
