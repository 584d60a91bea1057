// A wx application object made by a test beside the test program's own:
// constructing a wxApp makes it wxWidgets' instance and destroying it leaves
// none, so the program's own instance is put back both times. The object's
// handlers and start-up are then called directly.
#pragma once

#include <wx/app.h>

#include <memory>
#include <utility>

template <class App> class ScopedTestApp {
public:
    template <class... A> explicit ScopedTestApp(A&&... args)
    {
        wxAppConsole* program = wxAppConsole::GetInstance();
        m_app = std::make_unique<App>(std::forward<A>(args)...);
        wxAppConsole::SetInstance(program);
        m_program = program;
    }
    ~ScopedTestApp()
    {
        m_app.reset();
        wxAppConsole::SetInstance(m_program);
    }
    ScopedTestApp(const ScopedTestApp&) = delete;
    ScopedTestApp& operator=(const ScopedTestApp&) = delete;

    App* operator->() const { return m_app.get(); }
    App& operator*() const { return *m_app; }

private:
    std::unique_ptr<App> m_app;
    wxAppConsole* m_program = nullptr;
};
