/*
 * Boots the program for a window test, drives it by hand and takes it down again. Boot makes the
 * application and catches the frame, RunStartupEvent then delivers the queued start-up event and
 * normally stops the timer, and from there Tick and TickUntil run the frame's timer handler
 * directly. The frame pointer is shared by all of these, so Boot has to come first. TearDown goes
 * in the opposite direction: window, application, layout, dialogs and finally the clock.
 */
#include "tests/ui/MainWindowFixture.h"

#include "core/Trace.h"
#include "engine/project/Bank.h"
#include "engine/project/MRUList.h"
#include "engine/project/Project.h"
#include "tests/support/RecordingTrace.h"
#include "ui/PVApplication.h"

#include <wx/xrc/xmlres.h>

#include <filesystem>

std::string MainWindowFixture::RunFolder()
{
    return PAVO_RUN_FOLDER;
}

std::wstring MainWindowFixture::DemoProject()
{
    return wxString::FromUTF8(RunFolder() + "/Demo/Demo.pavo").ToStdWstring();
}

void MainWindowFixture::SetUp()
{
    d3d9::test::ResetControls();
    std::filesystem::create_directories(ConfigFolder());
    config.emplace("XDG_CONFIG_HOME", ConfigFolder().c_str());
}

void MainWindowFixture::TearDown()
{
    if (wxWindow* window = frame ? static_cast<wxWindow*>(frame) : nullptr)
        window->Destroy();
    frame = nullptr;
    PumpPending();
    if (app)
        (*app)->OnExit();
    app.reset();
    // The layout is loaded again by the next boot.
    wxXmlResource::Get()->Unload(wxString::FromUTF8(RunFolder() + "/Pavo.xrc"));
    scripted.reset();
    d3d9::test::ResetControls();
    // The main window silences wxWidgets' log for the rest of its run.
    wxLog::EnableLogging(true);
    clock.reset();
}

bool MainWindowFixture::Boot(const std::vector<std::wstring>& arguments, std::function<void()> before)
{
    // The program's name plus one argument means a start file, and then RunStartupEvent scripts no
    // start-up dialog.
    startFileGiven = arguments.size() == 2;
    BootOptions options;
    options.logTarget = [] { return new wxLogStderr; };
    options.resourceFolder = wxString::FromUTF8(RunFolder()).ToStdWstring();
    options.views = [this]() -> MainView* {
        frame = MyFrame::Make();
        return frame;
    };
    app.emplace(std::move(options), std::move(before), afterServices);
    const bool started = (*app)->Start(arguments);
    // Covers a start in which the views callback did not supply the frame.
    if (!frame)
        if (PVApplication* application = PVApplication::GetInstance())
            frame = dynamic_cast<MyFrame*>(application->GetFrame());
    return started;
}

bool MainWindowFixture::RunStartupEvent(bool keepTimer)
{
    // Lives until the method returns, so the answer is in place while the queued events open the
    // dialog.
    std::optional<ScriptedModalHook> startup;
    if (!startFileGiven && startupAnswer && frame && frame->IsInitialised()) {
        startup.emplace();
        startup->Answer(startupAnswer);
    }
    // Only the queued events: a yield to the toolkit could already run ticks.
    for (int i = 0; i < 100 && frame && !frame->GetTimer().IsRunning(); ++i)
        wxTheApp->ProcessPendingEvents();
    if (!frame || !frame->GetTimer().IsRunning())
        return false;
    if (!keepTimer)
        frame->GetTimer().Stop();
    return true;
}

void MainWindowFixture::Tick()
{
    wxTimerEvent event(frame->GetTimer());
    frame->OnTimer(event);
    // The handler may leave the timer running, and a tick of its own would then mix with those run
    // by hand.
    frame->GetTimer().Stop();
}

bool MainWindowFixture::TickUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    return PumpUntil(
        [&] {
            // Checked before the tick too, so no tick runs when the condition already holds.
            if (done())
                return true;
            Tick();
            return done();
        },
        bound);
}

ScriptedDialogs& MainWindowFixture::Dialogs()
{
    if (!scripted)
        scripted = std::make_unique<InstalledScriptedDialogs>();
    return **scripted;
}

std::wstring Wide(const std::string& text)
{
    return wxString::FromUTF8(text).ToStdWstring();
}

std::vector<std::wstring> RecentProjects()
{
    std::vector<std::wstring> paths;
    IteratorPtr<std::wstring> it(MRUList::GetInstance()->CreateIterator(true));
    for (; !it->IsDone(); it->Next())
        paths.push_back(*it->Current());
    return paths;
}

void MainWindowFixture::StartUp(const std::vector<std::wstring>& arguments)
{
    ASSERT_TRUE(Boot(arguments));
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RunStartupEvent());
}

void MainWindowFixture::StartUpOnFakeClock()
{
    ASSERT_TRUE(Boot({L"pavo"}, [this] {
        clock.emplace(5000);
        trace = new RecordingTrace;
        Trace::Install(trace);
    }));
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RunStartupEvent());
}

void MainWindowFixture::Modify()
{
    Pavo::Cell* cell = Project::GetInstance()->GetDeckBank(0).Get()->GetCell(0);
    PVApplication::GetInstance()->SetCellEffect(cell, L"Invert");
    ASSERT_TRUE(PVApplication::GetInstance()->IsModified());
}
