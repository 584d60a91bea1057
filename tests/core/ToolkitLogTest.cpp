// The program's log target for the toolkit: its errors and warnings land in
// the program's log, its debug chatter in the trace, and nothing is shown.
#include "core/ToolkitLog.h"
#include "core/Trace.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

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

} // namespace
