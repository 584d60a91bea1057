// What the toolkit logs goes to the program's log, never into a box of its
// own: such a box names no file, stops a show until it is clicked and waits
// for ever in an unattended run. What the artist must know is shown by the
// program's own message boxes, by the code that knows which file is meant.
//
// Contract: ToolkitLog is the toolkit's active log target, messages from any
// thread. ToolkitMessages lives on one thread's stack: while it lives, that
// thread's toolkit messages are kept in it instead (the code around names
// the file), and it hands back the previous target when it goes.
// QuietToolkitLog silences the toolkit's log on its thread while it lives;
// use it instead of the toolkit's own wxLogNull.
#pragma once

#include <wx/log.h>

#include <string>

class ToolkitLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override;
};

// A thread's first silencing or target makes the toolkit's record of that
// thread, kept in a list the toolkit shares between threads. How the toolkit
// orders that list is out of the thread sanitizer's sight (the toolkit is
// not instrumented), so threads doing so at once, such as two stills
// decoding side by side, are reported as a race: both classes make and end
// their records under one lock of ours.
class QuietToolkitLog {
public:
    QuietToolkitLog();
    ~QuietToolkitLog();
    QuietToolkitLog(const QuietToolkitLog&) = delete;
    QuietToolkitLog& operator=(const QuietToolkitLog&) = delete;

private:
    bool m_wasLogging;
};

class ToolkitMessages : public wxLog {
public:
    ToolkitMessages();
    ~ToolkitMessages() override;
    ToolkitMessages(const ToolkitMessages&) = delete;
    ToolkitMessages& operator=(const ToolkitMessages&) = delete;

    // The warnings and errors heard, "; " between them; empty when none.
    const std::wstring& Text() const { return m_text; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override;

private:
    bool m_main;
    wxLog* m_previous = nullptr;
    std::wstring m_text;
};
