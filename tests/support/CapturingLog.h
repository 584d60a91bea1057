// A wx log target that keeps every message at warning level or worse (the
// layout loader reports unknown classes, properties and damaged files as
// errors), or at any level it is given, and puts the previous target back
// when it goes. CapturingLog(wxLOG_Max) keeps every message at all.
#pragma once

#include <wx/log.h>

#include <string>
#include <vector>

class CapturingLog : public wxLog {
public:
    explicit CapturingLog(wxLogLevel least = wxLOG_Warning) : m_least(least), m_previous(wxLog::SetActiveTarget(this)) {}
    ~CapturingLog() override { wxLog::SetActiveTarget(m_previous); }
    CapturingLog(const CapturingLog&) = delete;
    CapturingLog& operator=(const CapturingLog&) = delete;

    // Every kept message, one a line.
    std::string Text() const
    {
        std::string text;
        for (const std::string& message : messages)
            text += message + "\n";
        return text;
    }

    std::vector<std::string> messages;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        if (level <= m_least)
            messages.push_back(message.utf8_string());
    }

private:
    wxLogLevel m_least;
    wxLog* m_previous;
};
