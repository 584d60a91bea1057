// The program's log target for the toolkit: its errors and warnings land in
// the program's log, its debug chatter in the trace, and nothing is shown.
#include "core/ToolkitLog.h"
#include "core/Trace.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(ToolkitLog, ErrorsAndWarningsGoToTheLogAndDebugToTheTrace)
{
    ScopedTrace trace;
    wxLog* previous = wxLog::SetActiveTarget(new ToolkitLog);
    wxLogError("invalid zip file");
    wxLogWarning("a warning");
    wxLogDebug("chatter");
    wxLog::FlushActive();
    EXPECT_EQ(trace->LogLines(),
              (std::vector<std::wstring>{L"Toolkit error: invalid zip file", L"Toolkit warning: a warning"}));
    delete wxLog::SetActiveTarget(previous);
}

// Threads silencing the toolkit, or taking its messages, for the first time
// side by side (stills decoding at once): under the thread sanitizer the
// toolkit's shared record of its threads must not be reported as a race,
// and each thread's silence ends with it.
TEST(ToolkitLog, ThreadsSilenceTheToolkitSideBySide)
{
    ScopedTrace trace;
    std::atomic<int> ready{0};
    std::atomic<int> heard{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < 4)
                std::this_thread::yield();
            if (i % 2 == 0) {
                QuietToolkitLog quiet;
                wxLogError("silenced");
            } else {
                ToolkitMessages messages;
                wxLogError("kept");
                if (messages.Text() == L"kept")
                    ++heard;
            }
            EXPECT_TRUE(wxLog::IsEnabled());
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(heard.load(), 2);
    EXPECT_TRUE(trace->LogLines().empty());
}

} // namespace
