#include "core/ToolkitLog.h"

#include "core/Trace.h"

#include <wx/thread.h>

#include <mutex>

namespace {

const wchar_t* LevelName(wxLogLevel level)
{
    switch (level) {
    case wxLOG_FatalError:
    case wxLOG_Error: return L"error";
    case wxLOG_Warning: return L"warning";
    default: return L"message";
    }
}

// Held while a thread's toolkit log record is made, changed or ended.
std::mutex& ThreadRecordLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

void ToolkitLog::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&)
{
    const std::wstring text = message.ToStdWstring();
    if (level >= wxLOG_Debug)
        TraceDebug(L"Toolkit: %ls", text);
    else
        TraceLog(L"Toolkit %ls: %ls", LevelName(level), text);
}

// The toolkit's main thread has no target of its own: the common one is
// borrowed there (other threads' messages wait for the main loop to pass
// them on, so they do not land here).
ToolkitMessages::ToolkitMessages() : m_main(wxThread::IsMain())
{
    std::lock_guard<std::mutex> lock(ThreadRecordLock());
    m_previous = m_main ? wxLog::SetActiveTarget(this) : wxLog::SetThreadActiveTarget(this);
}

ToolkitMessages::~ToolkitMessages()
{
    std::lock_guard<std::mutex> lock(ThreadRecordLock());
    if (m_main)
        wxLog::SetActiveTarget(m_previous);
    else
        wxLog::SetThreadActiveTarget(m_previous);
}

QuietToolkitLog::QuietToolkitLog()
{
    std::lock_guard<std::mutex> lock(ThreadRecordLock());
    m_wasLogging = wxLog::EnableLogging(false);
}

QuietToolkitLog::~QuietToolkitLog()
{
    std::lock_guard<std::mutex> lock(ThreadRecordLock());
    wxLog::EnableLogging(m_wasLogging);
}

void ToolkitMessages::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&)
{
    if (level > wxLOG_Warning) {
        TraceDebug(L"Toolkit: %ls", message.ToStdWstring());
        return;
    }
    if (!m_text.empty())
        m_text += L"; ";
    m_text += message.ToStdWstring();
}
