// Modal dialogs answered from a script, for code that shows wxDialog objects
// of its own (not through Dialogs). Each dialog shown modally takes the next
// scripted step: a result that ShowModal returns without showing anything,
// or a function that gets the dialog (to read or fill its controls) and
// returns the result, or a real modal run (Show) that the script ends by
// posting events to the dialog's own windows. Every dialog's title is
// recorded. A dialog with no step left fails the running test and returns
// wxID_CANCEL; steps left over when the hook is destroyed fail it too.
//
// The test program also registers a hook of its own beneath every scripted
// one, which fails the test on any modal dialog that nothing scripted, except
// the one a Show step lets through (DialogShownForReal).
#pragma once

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// The dialog whose modal loop a script lets run, or null.
inline wxDialog*& DialogShownForReal()
{
    static wxDialog* dialog = nullptr;
    return dialog;
}

class ScriptedModalHook : public wxModalDialogHook {
public:
    using Step = std::function<int(wxDialog&)>;

    ScriptedModalHook()
    {
        m_fallback.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (m_shown && m_shown->IsModal()) {
                ADD_FAILURE() << "nothing ended the modal dialog \"" << m_shown->GetTitle().utf8_string() << "\"";
                m_shown->EndModal(wxID_ABORT);
            }
        });
        Register();
    }
    ~ScriptedModalHook() override
    {
        if (!m_steps.empty())
            ADD_FAILURE() << m_steps.size() << " scripted dialog step(s) were never used";
    }

    void Answer(int result)
    {
        m_steps.push_back([result](wxDialog&) { return result; });
    }
    void Answer(Step step) { m_steps.push_back(std::move(step)); }
    // The next dialog really shows and runs its modal loop; from inside that
    // loop act gets the dialog, to post the events (a click on one of its
    // buttons, a close) of which one must end the loop. When none has after
    // bound (a limit for a broken script, not a wait), the test fails and
    // the loop ends with wxID_ABORT, so nothing waits for a user.
    void Show(std::function<void(wxDialog&)> act, std::chrono::milliseconds bound = std::chrono::seconds(20))
    {
        m_steps.push_back([this, act = std::move(act), bound](wxDialog& dialog) {
            DialogShownForReal() = &dialog;
            m_shown = &dialog;
            dialog.CallAfter([act, &dialog] { act(dialog); });
            m_fallback.StartOnce(static_cast<int>(bound.count()));
            return wxID_NONE;
        });
    }

    const std::vector<std::string>& Titles() const { return m_titles; }
    std::size_t Pending() const { return m_steps.size(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        m_titles.push_back(dialog->GetTitle().utf8_string());
        if (m_steps.empty()) {
            ADD_FAILURE() << "unscripted modal dialog \"" << dialog->GetTitle().utf8_string() << "\"";
            return wxID_CANCEL;
        }
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        const int result = step(*dialog);
        if (dialog == m_shown)
            return wxID_NONE;
        // wxID_NONE would let the dialog show and wait for a user.
        return result == wxID_NONE ? wxID_CANCEL : result;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dialog != m_shown)
            return;
        m_fallback.Stop();
        m_shown = nullptr;
        DialogShownForReal() = nullptr;
    }

private:
    std::deque<Step> m_steps;
    std::vector<std::string> m_titles;
    wxDialog* m_shown = nullptr; // the dialog of a Show step while its loop runs
    wxTimer m_fallback;
};
