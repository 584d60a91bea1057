// Message boxes and file choosers answered from a script. Each box takes the
// next scripted answer, which must be of its kind; every box is recorded
// (kind, message, caption, style, wildcard, folder) in the order shown. A box with no
// answer left, or of the wrong kind, fails the running test and is answered
// wxCANCEL (or no file); answers left over when the script is removed fail it
// too.
//
//     InstalledScriptedDialogs dialogs;
//     dialogs->AnswerMessage(wxOK);
//     dialogs->AnswerFile(L"/tmp/bank.pavob");
#pragma once

#include "ui/Dialogs.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Message, File };
    struct Shown {
        Kind kind;
        wxString message;
        wxString caption; // message boxes
        long style;
        wxString wildcard; // file choosers
        wxString folder;   // file choosers: where they start
        wxString file;     // file choosers: the name they propose
    };

    ~ScriptedDialogs() override
    {
        if (!m_answers.empty())
            ADD_FAILURE() << m_answers.size() << " scripted dialog answer(s) were never asked for";
    }

    void AnswerMessage(int answer) { m_answers.push_back({Kind::Message, answer, {}}); }
    // An empty path answers as a cancelled chooser.
    void AnswerFile(const wxString& path) { m_answers.push_back({Kind::File, 0, path}); }

    const std::vector<Shown>& GetShown() const { return m_shown; }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const Shown& shown : m_shown)
            texts.push_back(shown.message.utf8_string());
        return texts;
    }
    std::size_t Pending() const { return m_answers.size(); }

    int MessageBox(const wxString& message, const wxString& caption, long style, wxWindow*) override
    {
        m_shown.push_back({Kind::Message, message, caption, style, {}, {}, {}});
        Answer answer;
        if (!Next(Kind::Message, message, answer))
            return wxCANCEL;
        return answer.button;
    }
    wxString ChooseFile(wxWindow*, const wxString& message, const wxString& folder, const wxString& file,
                        const wxString& wildcard, long style) override
    {
        m_shown.push_back({Kind::File, message, {}, style, wildcard, folder, file});
        Answer answer;
        if (!Next(Kind::File, message, answer))
            return wxString();
        return answer.path;
    }

private:
    struct Answer {
        Kind kind;
        int button;
        wxString path;
    };
    bool Next(Kind kind, const wxString& message, Answer& answer)
    {
        if (m_answers.empty()) {
            ADD_FAILURE() << "unscripted " << (kind == Kind::Message ? "message box" : "file chooser") << ": \""
                          << message.utf8_string() << "\"";
            return false;
        }
        answer = m_answers.front();
        m_answers.pop_front();
        if (answer.kind != kind) {
            ADD_FAILURE() << "the script answers another kind of box than \"" << message.utf8_string() << "\"";
            return false;
        }
        return true;
    }

    std::deque<Answer> m_answers;
    std::vector<Shown> m_shown;
};

// Installs a ScriptedDialogs for its lifetime.
class InstalledScriptedDialogs {
public:
    InstalledScriptedDialogs() : m_dialogs(new ScriptedDialogs) { Dialogs::Install(m_dialogs); }
    ~InstalledScriptedDialogs()
    {
        if (Dialogs::Get() == m_dialogs)
            Dialogs::Uninstall();
    }
    InstalledScriptedDialogs(const InstalledScriptedDialogs&) = delete;
    InstalledScriptedDialogs& operator=(const InstalledScriptedDialogs&) = delete;

    ScriptedDialogs* operator->() const { return m_dialogs; }
    ScriptedDialogs& operator*() const { return *m_dialogs; }

private:
    ScriptedDialogs* m_dialogs;
};
