// Modal dialogs answered from a script, for code that shows wxDialog objects
// of its own (not through Dialogs). Each dialog shown modally takes the next
// scripted step: a result that ShowModal returns without showing anything,
// or a function that gets the dialog (to read or fill its controls) and
// returns the result. Every dialog's title is recorded. A dialog with no step
// left fails the running test and returns wxID_CANCEL; steps left over when
// the hook is destroyed fail it too.
//
// The test program also registers a hook of its own beneath every scripted
// one, which fails the test on any modal dialog that nothing scripted.
#pragma once

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class ScriptedModalHook : public wxModalDialogHook {
public:
    using Step = std::function<int(wxDialog&)>;

    ScriptedModalHook() { Register(); }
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
        // wxID_NONE would let the dialog show and wait for a user.
        return result == wxID_NONE ? wxID_CANCEL : result;
    }

private:
    std::deque<Step> m_steps;
    std::vector<std::string> m_titles;
};
