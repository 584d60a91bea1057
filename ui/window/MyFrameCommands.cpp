// The main window's commands: the project menu behind the save prompt, the
// recent projects, full screen and Escape, the about box, the documents and
// the site, a click on a deck preview, the input volume, quitting and the
// window's close; and the start-up dialog's choice.
#include "ui/window/MyFrame.h"

#include "control/audio/AudioInputEnumerator.h"
#include "control/ControlRoom.h"
#include "core/files/Path.h"
#include "core/system/RegistryService.h"
#include "core/system/System.h"
#include "core/system/TimeService.h"
#include "core/ExceptionText.h"
#include "core/Trace.h"
#include "engine/EngineAdapter.h"
#include "engine/project/MRUList.h"
#include "engine/PVTempoSwitcher.h"
#include "engine/Preferences.h"
#include "engine/TransitionSwitcher.h"
#include "gpu/display/MonitorService.h"
#include "platform/monitors/OutputWindow.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/shell/CloseSignals.h"
#include "ui/Dialogs.h"
#include "ui/InformationManager.h"
#include "ui/PVApplication.h"
#include "ui/shell/PVSplashScreen.h"
#include "ui/controls/PVVolumeSlider.h"
#include "ui/dialogs/StartupDialog.h"
#include "ui/shell/UnattendedRun.h"
#include "ui/cells/VexBankWidget.h"
#include "ui/cells/VexCell.h"
#include "ui/window/VexEffectSelect.h"
#include "ui/browsers/VexFileBrowser.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/xrc/xmlres.h>

#include <memory>

namespace {

// Shared by OnQuit and OnClose, which both refuse to leave while the output is full screen.
constexpr const wchar_t* kFullScreenRefusal =
    L"Cannot exit application while fullscreen is activated. Please leave fullscreen first.";

// Pairs the resource name of a menu item, which XRCID turns into the event id, with the document
// that the item opens.
struct Document {
    const char* item;
    const wchar_t* path;
};
// BindCommands and OnDocumentation both walk this table, so a new entry needs only a menu item of
// the same name in the layout: it is then bound and opened without further code.
const Document kDocuments[] = {
    {"ID_MENU_DOCSTARTED", L"bin:Documentation/QuickStart.pdf"},
    {"ID_MENU_DOCDOC", L"bin:Documentation/Documentation.pdf"},
    {"ID_MENU_DOCRELEASE", L"bin:Documentation/ReleaseNotes.pdf"},
};

// The kinds of scroll event bound to the volume slider. Thumb tracking is among them, so the gain
// follows the thumb during a drag and not just at its release.
const wxEventType kScrollEvents[] = {
    wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,       wxEVT_SCROLL_LINEUP,
    wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,       wxEVT_SCROLL_PAGEDOWN,
    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED,
};

} // namespace

// Binds by resource id, so the layout's items and buttons must carry exactly these names: XRCID
// makes a new id for a name it does not know, and a misspelt one would simply never fire.
void MyFrame::BindCommands()
{
    Bind(wxEVT_MENU, &MyFrame::OnQuit, this, XRCID("ID_QUIT"));
    Bind(wxEVT_MENU, &MyFrame::OnNew, this, XRCID("ID_NEW"));
    Bind(wxEVT_MENU, &MyFrame::OnLoadFile, this, XRCID("ID_LOAD"));
    Bind(wxEVT_MENU, &MyFrame::OnSave, this, XRCID("ID_SAVE"));
    Bind(wxEVT_MENU, &MyFrame::OnSaveAs, this, XRCID("ID_SAVEAS"));
    Bind(wxEVT_MENU, &MyFrame::OnFullScreen, this, XRCID("ID_MENU_FULLSCREEN"));
    Bind(wxEVT_MENU, &MyFrame::OnAbout, this, XRCID("ID_MENU_ABOUT"));
    // The range is inclusive at both ends, hence the minus one: ids run from 10 to 10 +
    // kMaxEntries - 1, one for each entry the recent list can hold.
    Bind(wxEVT_MENU, &MyFrame::OnRecentFile, this, kFirstRecentId, kFirstRecentId + MRUList::kMaxEntries - 1);
    for (const Document& document : kDocuments)
        Bind(wxEVT_MENU, &MyFrame::OnDocumentation, this, XRCID(document.item));
    Bind(wxEVT_MENU, &MyFrame::OnSite, this, XRCID("ID_MENU_SITE"));
    // The address is read again at each update of the item, so a change of the setting greys or
    // enables it without a restart.
    Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(!GetSiteAddress().empty()); },
        XRCID("ID_MENU_SITE"));
    Bind(wxEVT_MENU, [](wxCommandEvent&) { PVApplication::GetInstance()->PurgeVisuals(); }, XRCID("ID_MENU_PURGE"));
    Bind(wxEVT_MENU, [](wxCommandEvent&) { PVApplication::GetInstance()->SetBackground(nullptr); },
         XRCID("ID_MENU_CLEARBG"));
    Bind(wxEVT_MENU, [](wxCommandEvent&) { PVApplication::GetInstance()->CutCell(); }, XRCID("ID_MENU_CUTCELL"));
    Bind(wxEVT_MENU, [](wxCommandEvent&) { PVApplication::GetInstance()->CopyCell(); }, XRCID("ID_MENU_COPYCELL"));
    Bind(wxEVT_MENU, [](wxCommandEvent&) { PVApplication::GetInstance()->PasteCell(); }, XRCID("ID_MENU_PASTECELL"));
    Bind(wxEVT_BUTTON, &MyFrame::OnPreviewClick, this, XRCID("ID_DECKA_PREVIEW"));
    Bind(wxEVT_BUTTON, &MyFrame::OnPreviewClick, this, XRCID("ID_DECKB_PREVIEW"));
    // The types come from an array as plain wxEventType values, which do not say their event
    // class; wxEventTypeTag supplies it so that Bind accepts a handler taking a wxScrollEvent.
    for (const wxEventType type : kScrollEvents)
        Bind(wxEventTypeTag<wxScrollEvent>(type), &MyFrame::OnVolumeSlider, this, XRCID("ID_VOLUME_SLIDER"));
    Bind(wxEVT_CLOSE_WINDOW, &MyFrame::OnClose, this);
    // The hook sees every key pressed in the window, whichever child has
    // the focus; what it skips goes on as a key-down.
    Bind(wxEVT_CHAR_HOOK, &MyFrame::OnKeyDown, this);
    // The full-screen output window has the keyboard while it has the
    // pointer, which it does when it covers the only monitor: its keys come
    // here once the toolkit is done with their X events (Escape closes that
    // window).
    monitors::SetOutputKeyHandler([this](const wxKeyEvent& key) { CallAfter([this, key] { OnOutputKey(key); }); });
    // The tick's timer has this id too. A handler bound at run time is tried before the class's
    // event table, so the close request is looked at first, and the event reaches further handlers
    // of the timer only when this one skips it.
    Bind(wxEVT_TIMER, &MyFrame::OnCloseRequestTick, this, kTimerId);
}

// False while there is no engine or no monitor service, so callers may ask at any time. With two
// monitors it is false even in full screen, since this window can then be seen beside the output.
bool MyFrame::IsSoleScreenFullScreen() const
{
    EngineAdapter* engine = EngineAdapter::PeekInstance();
    MonitorService* monitors = MonitorService::Get();
    return engine && engine->IsFullScreen() && monitors && monitors->GetCount() == 1;
}

// Acts only on a change: m_outputCovered remembers the last state, so the call made at each tick
// costs one comparison and the menus and the message hold are switched once per transition.
void MyFrame::KeepTheOutputUncovered()
{
    const bool covered = IsSoleScreenFullScreen();
    if (covered == m_outputCovered)
        return;
    m_outputCovered = covered;
    if (wxMenuBar* bar = GetMenuBar())
        for (std::size_t menu = 0; menu < bar->GetMenuCount(); ++menu)
            bar->EnableTop(menu, !covered);
    WxDialogs::HoldMessages(covered);
}

// A failed read clears the string, so callers need only test for empty and never see a half-filled
// value.
std::wstring MyFrame::GetSiteAddress()
{
    std::wstring address;
    if (RegistryService* settings = RegistryService::Get())
        if (!settings->ReadString(L"SITEURL", address))
            address.clear();
    return address;
}

// Nothing is touched until the save prompt has let the command through. The reset runs inside
// ChangeEngine because the render thread must not be using the project while it is replaced.
void MyFrame::OnNew(wxCommandEvent&)
{
    if (IsSoleScreenFullScreen() || !ConfirmSave())
        return;
    m_timer.Stop();
    ChangeEngine([this] {
        PVApplication* application = PVApplication::GetInstance();
        application->ResetProject();
        // With no path kept, the next plain save asks for a file instead of writing over the
        // previous project's.
        m_projectPath.clear();
        SetProjectTitle(L"Untitled");
        application->SetBackground(Preferences::GetInstance()->GetBackground());
        return true;
    });
    // The tick must run again even when the engine would not stop: it is a later tick that
    // completes the stop and carries out the waiting change.
    m_timer.Start(kTickMs);
}

// Loads nothing itself: it records the path and raises m_loadPending, and the tick starts the
// load. Cancelling the file dialog leaves the current project and any earlier pending load as they
// were.
void MyFrame::OnLoadFile(wxCommandEvent&)
{
    if (IsSoleScreenFullScreen() || !ConfirmSave())
        return;
    const wxString chosen =
        Dialogs::Current().ChooseFile(this, L"Choose a file", wxEmptyString, wxEmptyString,
                                      L"Pavo files (*.pavo, *.pvo)|*.pavo;*.pvo",
                                      wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR);
    if (chosen.empty())
        return;
    m_loadPending = true;
    // Made absolute at once, so that the later load does not depend on what the working directory
    // is by then.
    m_pendingProjectPath = Path(chosen.ToStdWstring()).GetAbsolutePath();
}

void MyFrame::OnRecentFile(wxCommandEvent& event)
{
    // The kept path: a label doubles every '&' of it.
    const std::wstring path = GetRecentPath(event.GetId());
    if (!ConfirmSave() || path.empty())
        return;
    m_loadPending = true;
    m_pendingProjectPath = Path(path).GetAbsolutePath();
}

// The modified mark is cleared only after a save that worked; a cancelled dialog or a failed write
// leaves it, and the save prompt will ask again.
void MyFrame::OnSave(wxCommandEvent&)
{
    if (IsSoleScreenFullScreen())
        return;
    if (SaveProject(false))
        PVApplication::GetInstance()->ClearModified();
}

void MyFrame::OnSaveAs(wxCommandEvent&)
{
    if (IsSoleScreenFullScreen())
        return;
    if (SaveProject(true))
        PVApplication::GetInstance()->ClearModified();
}

// Toggles the mode last asked for, not the engine's present one. If a windowed engine is starting,
// a first press asks for full screen and a second sees that request and asks for the window again;
// once the engine runs, SetOutputMode finds nothing to change.
void MyFrame::OnFullScreen(wxCommandEvent&) { AskOutputMode(!IsFullScreenAsked()); }

bool MyFrame::IsFullScreenAsked() const
{
    return m_askedFullScreen.value_or(EngineAdapter::GetInstance()->IsFullScreen());
}

void MyFrame::AskOutputMode(bool fullScreen)
{
    switch (EngineAdapter::GetInstance()->GetState()) {
    case EngineStateRunning:
        // A request left from the start is dropped here, or ApplyAskedOutputMode would later undo
        // this newer choice.
        m_askedFullScreen.reset();
        SetOutputMode(fullScreen);
        break;
    case EngineStateStarting:
        // A start can take seconds on a slow machine (its shaders compiled):
        // what the performer asks meanwhile is carried out once it runs.
        m_askedFullScreen = fullScreen;
        break;
    default:
        break;
    }
}

// Keeps the request while the engine is still starting. In any other state the request is taken
// and cleared first, so it is carried out once at most.
void MyFrame::ApplyAskedOutputMode()
{
    if (!m_askedFullScreen)
        return;
    const EngineState state = EngineAdapter::GetInstance()->GetState();
    if (state == EngineStateStarting)
        return;
    const bool fullScreen = *m_askedFullScreen;
    m_askedFullScreen.reset();
    // A start that failed or was stopped for a load forgets what was asked.
    if (state == EngineStateRunning)
        SetOutputMode(fullScreen);
}

// The early return spares a needless engine restart when the output already has the mode.
void MyFrame::SetOutputMode(bool fullScreen)
{
    EngineAdapter* engine = EngineAdapter::GetInstance();
    if (engine->IsFullScreen() == fullScreen)
        return;
    m_timer.Stop();
    // The change may run long after this method has returned, if the engine is stuck, so the
    // engine pointer and the mode are captured by value.
    ChangeEngine([this, engine, fullScreen] {
        engine->SetOutputMode(fullScreen, nullptr);
        // Leaving full screen on the only monitor puts this window back at its kept placement,
        // before the engine starts again.
        if (!fullScreen && MonitorService::Get() && MonitorService::Get()->GetCount() == 1)
            ApplyGeometry();
        return true;
    });
    KeepTheOutputUncovered();
    m_timer.Start(kTickMs);
}

// Not skipping the event is what consumes Escape: when it leaves full screen, no key-down follows
// and the controllers do not see it. A full-screen request still waiting for the engine's start
// counts too, so Escape can take it back.
void MyFrame::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    if (EngineAdapter::PeekInstance() && IsFullScreenAsked())
        AskOutputMode(false);
    else
        event.Skip();
}

// Works on copies, since the key received is const and belongs to another window: the event object
// and id are set to this frame so that handlers take it for one of its own.
void MyFrame::OnOutputKey(const wxKeyEvent& key)
{
    wxKeyEvent event(key);
    event.SetEventObject(this);
    event.SetId(GetId());
    if (event.GetEventType() == wxEVT_KEY_DOWN) {
        wxKeyEvent hook(event);
        hook.SetEventType(wxEVT_CHAR_HOOK);
        // True means the hook kept the key, as OnKeyDown does with Escape in full screen. A
        // skipped key gives false and is sent on below as an ordinary key-down; key releases never
        // go through the hook.
        if (ProcessWindowEvent(hook))
            return;
    }
    // Unhandled here, the key goes on to the application, which hands it
    // to the keyboard controller source.
    ProcessWindowEvent(event);
}

void MyFrame::OnAbout(wxCommandEvent&)
{
    // The pointer owns the dialog while loading or showing it can still fail. Destroy then takes
    // over the deletion, so the pointer must let go or the dialog would be deleted twice.
    auto dialog = std::make_unique<AboutDialog>();
    if (!wxXmlResource::Get()->LoadDialog(dialog.get(), this, "ID_ABOUT_DIALOG"))
        return;
    dialog->Init();
    dialog->ShowModal();
    dialog->Destroy();
    dialog.release();
}

void MyFrame::OnDocumentation(wxCommandEvent& event)
{
    for (const Document& document : kDocuments)
        if (event.GetId() == XRCID(document.item)) {
            if (System* system = System::Get())
                system->OpenPath(Path(document.path).GetFullPath());
            return;
        }
}

void MyFrame::OnSite(wxCommandEvent&)
{
    const std::wstring address = GetSiteAddress();
    if (address.empty())
        return;
    if (System* system = System::Get())
        system->OpenUrl(address);
}

// A click brings the bank that the deck is using back into view on that deck; a deck without a
// bank ignores it.
void MyFrame::OnPreviewClick(wxCommandEvent& event)
{
    PVApplication* application = PVApplication::GetInstance();
    for (int deck = 0; deck < 2; ++deck)
        if (event.GetId() == XRCID(deck == 0 ? "ID_DECKA_PREVIEW" : "ID_DECKB_PREVIEW"))
            if (Bank* bank = application->GetDeckBank(deck))
                application->ShowBankOnDeck(deck, bank);
}

// Sets the gain of the first audio input only, at 40 times the slider's value: 0 mutes it and 1
// gives 40. Without an input the movement has no effect.
void MyFrame::OnVolumeSlider(wxScrollEvent&)
{
    AudioInputEnumerator* inputs = AudioInputEnumerator::Get();
    if (!inputs || !m_volumeSlider)
        return;
    // GetFirst takes the list's lock.
    if (AudioInput* input = inputs->GetFirst())
        input->SetGain(m_volumeSlider->GetValue() * 40.0f);
}

// With a second monitor the refusal is shown in a message. On the only monitor it is silent,
// because a box would open over the output.
void MyFrame::OnQuit(wxCommandEvent&)
{
    EngineAdapter* engine = EngineAdapter::PeekInstance();
    if (!engine || !engine->IsFullScreen()) {
        Close(true);
        return;
    }
    if (IsSoleScreenFullScreen())
        return;
    Raise();
    Dialogs::Current().MessageBox(kFullScreenRefusal, L"Sorvex Pavo", wxOK | wxICON_INFORMATION, this);
}

// Both refusals come before anything is shut down, so a vetoed close leaves the session running
// untouched. From ShutDownForClose on there is no way back.
void MyFrame::OnClose(wxCloseEvent& event)
{
    EngineAdapter* engine = EngineAdapter::GetInstance();
    if (engine->IsFullScreen() && event.CanVeto() && !m_closeNotAsked) {
        Raise();
        Dialogs::Current().MessageBox(kFullScreenRefusal, L"Sorvex Pavo", wxOK | wxICON_INFORMATION, this);
        event.Veto();
        return;
    }
    // A close that cannot be refused goes on whatever the answer.
    if (!ConfirmSave() && event.CanVeto()) {
        event.Veto();
        return;
    }

    // Whatever fails on the way out (memory under a cap, a library's error),
    // the session's preferences are still written and the window goes.
    try {
        ShutDownForClose();
    } catch (...) {
        TraceLog(L"ERROR: the close met an error (%ls); the preferences are saved all the same",
                 CurrentExceptionText());
    }
    SaveSessionPreferences();
    InformationManager::GetInstance()->SetZone(nullptr);
    PVSplashScreen::GetInstance()->Close();
    Destroy();
}

void MyFrame::ShutDownForClose()
{
    // First of all, so that no tick can start a load or restart the engine while the steps below
    // take things apart.
    m_timer.Stop();
    FinishLongCommand();
    // What a stuck engine was still to do is dropped: the window goes.
    StopEngine();
    // These changes wait for a later tick, and no tick comes any more.
    m_engineChanges.clear();
    EngineAdapter* engine = EngineAdapter::GetInstance();
    if (m_observingEngine)
        engine->RemoveObserver(this);
    m_observingEngine = false;

    // Everything that observes the control room's channels lets go of them
    // before its shutdown deletes them.
    if (m_masterEffectSelector)
        m_masterEffectSelector->Detach();
    for (VexBankWidget* selector : m_bankSelectors)
        if (selector)
            selector->Detach();
    // Looks up the cells from ID_DECKA_CELL1 to ID_DECKB_CELL9 by name. A cell missing from the
    // layout gives a null window, which the cast passes on and the test skips.
    for (const char letter : {'A', 'B'})
        for (int i = 1; i <= 9; ++i)
            if (auto* cell = dynamic_cast<VexCell*>(FindWindow(XRCID(wxString::Format("ID_DECK%c_CELL%d", letter, i)))))
                cell->Detach();
    PVTempoSwitcher::GetInstance()->Shutdown();
    TransitionSwitcher::GetInstance()->Shutdown();
    ControlRoom::GetInstance()->Shutdown();
}

// Takes the whole current data and replaces only the last folder, so the other preferences are
// written back unchanged; without a file browser the old folder stays too.
void MyFrame::SaveSessionPreferences()
{
    try {
        Preferences* preferences = Preferences::GetInstance();
        PreferencesData data = preferences->GetData();
        if (auto* browser = dynamic_cast<VexFileBrowser*>(FindWindow(XRCID("ID_DIRCTRL"))))
            data.lastPath = browser->GetPath().ToStdWstring();
        preferences->SetData(data);
        preferences->Save();
    } catch (...) {
        TraceLog(L"ERROR: the preferences could not be saved: %ls", CurrentExceptionText());
    }
}

// Runs modally, and carries out the choice only after the dialog is gone, so that the file dialog
// or save prompt which may follow does not open over it. An unattended run skips it, since nobody
// would answer.
void MyFrame::RunStartupDialog()
{
    if (UnattendedRun::IsUnattended())
        return;
    auto* dialog = new StartupDialog;
    m_startupDialog = dialog;
    // Stands when the layout has no such dialog: the window then goes on as if the dialog had been
    // cancelled.
    int result = wxID_CANCEL;
    if (wxXmlResource::Get()->LoadDialog(dialog, this, "ID_STARTUPDIALOG")) {
        dialog->Init();
        result = dialog->ShowModal();
    }
    // The member is valid only while the dialog lives, so it is cleared before the deletion.
    m_startupDialog = nullptr;
    delete dialog;
    if (result == XRCID("ID_STARTUP_OPEN")) {
        wxCommandEvent command;
        OnLoadFile(command);
    } else if (result == XRCID("ID_STARTUP_LAST")) {
        // The first recent id stands for the newest project. With an empty list its path is empty
        // and OnRecentFile loads nothing.
        wxCommandEvent command(wxEVT_MENU, kFirstRecentId);
        OnRecentFile(command);
    }
}

void MyFrame::OnCloseRequestTick(wxTimerEvent& event)
{
    // A close that nobody asked for in the window waits for the main loop: a
    // modal box or dialog on the stack (a camera's set-up page, parented to
    // this window) must end before the window under it goes.
    if (wxEventLoopBase::GetActive() != wxTheApp->GetMainLoop()) {
        event.Skip();
        return;
    }
    const int signal = CloseSignals::Requested();
    if (signal != 0) {
        TraceLog(L"Closing on signal %d", signal);
        // After a successful close the event is not skipped, so the rest of the tick does not run
        // on a window that has been shut down.
        if (CloseNotAsked())
            return;
        // The close was refused at the save prompt; forgetting the signal keeps the next tick, 30
        // ms later, from asking again.
        CloseSignals::Forget();
    } else if (UnattendedRun::IsUnattended() &&
               TimeService::GetInstance()->GetTime() > UnattendedRun::CloseAfterSeconds()) {
        TraceLog(L"Closing after %f seconds (PAVO_CLOSE_AFTER)", UnattendedRun::CloseAfterSeconds());
        if (CloseNotAsked())
            return;
    }
    event.Skip();
}

// Close without force sends an event that can be vetoed, so the save prompt can still refuse,
// while the flag lifts the full-screen refusal. Resetting the flag afterwards is possible because
// Destroy puts off the deletion of a top-level window.
bool MyFrame::CloseNotAsked()
{
    m_closeNotAsked = true;
    const bool closed = Close();
    m_closeNotAsked = false;
    return closed;
}
