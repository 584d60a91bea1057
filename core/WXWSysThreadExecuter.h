// The thread runner over wxWidgets threads: each Execute starts one detached
// WXSysThread, which sets up COM for itself, runs the SysThread's ThreadMain
// and deletes itself when that returns.
#pragma once

#include "core/SysThread.h"

#include <wx/thread.h>

class WXSysThread : public wxThread {
public:
    explicit WXSysThread(SysThread* body) : wxThread(wxTHREAD_DETACHED), m_body(body) {}

protected:
    ExitCode Entry() override;

private:
    SysThread* m_body; // not owned; not touched after its ThreadMain returns
};

class WXWSysThreadExecuter : public SysThreadExecuter {
public:
    // Default stack size; false when the system thread cannot be created.
    bool Execute(SysThread* thread) override;
};
