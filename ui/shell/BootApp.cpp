#include "ui/shell/BootApp.h"

#include "control/KeyboardService.h"
#include "core/ToolkitLog.h"
#include "core/system/W32System.h"
#include "core/Trace.h"
#include "engine/EngineAdapter.h"
#include "engine/PlatformServices.h"
#include "platform/monitors/KeyboardTaken.h"
#include "gpu/Service.h"
#include "sources/cameras/CameraEnumerator.h"
#include "sources/stills/ImageSource.h"
#include "ui/shell/CloseSignals.h"
#include "ui/shell/LostDisplay.h"
#include "ui/window/MyFrame.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdlib>

wxBEGIN_EVENT_TABLE(AbstractBootApp, wxApp)
    EVT_KEY_DOWN(AbstractBootApp::OnKeyDown)
    EVT_KEY_UP(AbstractBootApp::OnKeyUp)
    EVT_CHAR(AbstractBootApp::OnChar)
    EVT_ACTIVATE_APP(AbstractBootApp::OnActivateApp)
wxEND_EVENT_TABLE()

namespace {

bool ModifierDown(const wxKeyEvent& event)
{
    // Alt is left out on purpose: Alt-combinations reach the controllers.
    return event.ShiftDown() || event.RawControlDown() || event.MetaDown();
}

// A menu of the bar opened with a click, the pointer still on its title,
// hands the keys it does not use to the bar: they are the menu's, and their
// releases never come here.
bool IsMenuKey(const wxKeyEvent& event)
{
    return dynamic_cast<wxMenuBar*>(event.GetEventObject()) != nullptr;
}

std::wstring NameOf(const wxKeyEvent& event)
{
    return KeyboardService::KeyName(event.GetKeyCode(), static_cast<wchar_t>(event.GetUnicodeKey()));
}

} // namespace

AbstractBootApp::AbstractBootApp() = default;

bool AbstractBootApp::IsTextControl(const wxWindow* window)
{
    return window && window->GetClassInfo() && wxString(window->GetClassInfo()->GetClassName()) == L"wxTextCtrl";
}

bool AbstractBootApp::TextControlHasFocus()
{
    return IsTextControl(wxWindow::FindFocus());
}

bool AbstractBootApp::ReachesKeyboard(const wxKeyEvent& event)
{
    if (ModifierDown(event) || TextControlHasFocus() || IsMenuKey(event))
        return false;
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    // A dialog keeps its keys while it is open. The toolkit's own cast
    // converts statically before it checks, which is undefined for a frame.
    return !window || !dynamic_cast<wxDialog*>(wxGetTopLevelParent(window));
}

bool AbstractBootApp::IsPlayedKey(const wxKeyEvent& event)
{
    KeyboardService* keyboard = KeyboardService::PeekInstance();
    return keyboard && event.GetKeyCode() != WXK_ESCAPE && ReachesKeyboard(event) &&
           keyboard->IsMapped(NameOf(event));
}

std::vector<AbstractBootApp::HeldKey>::iterator AbstractBootApp::FindHeld(const wxKeyEvent& event)
{
    const std::uint32_t physical = event.GetRawKeyFlags();
    return std::find_if(m_heldKeys.begin(), m_heldKeys.end(), [&](const HeldKey& held) {
        return physical || held.physical ? held.physical == physical : held.code == event.GetKeyCode();
    });
}

int AbstractBootApp::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU_OPEN) {
        ReleaseHeldKeys();
        return Event_Skip;
    }
    if (type != wxEVT_CHAR_HOOK && type != wxEVT_KEY_DOWN && type != wxEVT_KEY_UP)
        return Event_Skip;
    auto& key = static_cast<wxKeyEvent&>(event);
    if (type == wxEVT_KEY_UP) {
        const auto held = FindHeld(key);
        if (held == m_heldKeys.end() ? !IsPlayedKey(key) : !held->heard)
            return Event_Skip;
        OnKeyUp(key);
        return Event_Processed;
    }
    if (!IsPlayedKey(key))
        return Event_Skip;
    // The toolkit sends no key-down after a char hook that was taken.
    OnKeyDown(key);
    return Event_Processed;
}

void AbstractBootApp::OnKeyDown(wxKeyEvent& event)
{
    if (!IsMenuKey(event) && FindHeld(event) == m_heldKeys.end()) {
        const bool reaches = ReachesKeyboard(event);
        m_heldKeys.push_back({event.GetRawKeyFlags(), event.GetKeyCode(), NameOf(event), reaches});
        if (reaches)
            KeyboardService::GetInstance()->OnKeyDown(event);
    }
    event.Skip();
}

void AbstractBootApp::OnKeyUp(wxKeyEvent& event)
{
    const auto held = FindHeld(event);
    if (held != m_heldKeys.end()) {
        const HeldKey key = *held;
        m_heldKeys.erase(held);
        if (key.heard || (!ModifierDown(event) && !TextControlHasFocus()))
            KeyboardService::GetInstance()->ReleaseKey(key.name);
    } else if (!ModifierDown(event) && !TextControlHasFocus()) {
        KeyboardService::GetInstance()->OnKeyUp(event);
    }
    event.Skip();
}

void AbstractBootApp::OnChar(wxKeyEvent& event)
{
    event.Skip();
}

void AbstractBootApp::OnActivateApp(wxActivateEvent& event)
{
    if (!event.GetActive())
        ReleaseHeldKeys();
    event.Skip();
}

void AbstractBootApp::ReleaseHeldKeys()
{
    const std::vector<HeldKey> held = std::move(m_heldKeys);
    m_heldKeys.clear();
    if (KeyboardService* keyboard = KeyboardService::PeekInstance())
        for (const HeldKey& key : held)
            if (key.heard)
                keyboard->ReleaseKey(key.name);
}

std::vector<std::int32_t> AbstractBootApp::GetHeldKeys() const
{
    std::vector<std::int32_t> codes;
    for (const HeldKey& key : m_heldKeys)
        codes.push_back(key.code);
    return codes;
}

bool AbstractBootApp::SendIdleEvents(wxWindow* window, wxIdleEvent& event)
{
    ApplicationBase* application = ApplicationBase::Get();
    return application && application->SendIdleEvents(window, event);
}

bool AbstractBootApp::ProcessIdle()
{
    bool needMore = wxAppConsole::ProcessIdle();
    wxIdleEvent event;
    for (wxWindow* window : wxTopLevelWindows)
        if (!IsScheduledForDestruction(window) && SendIdleEvents(window, event))
            needMore = true;
    wxUpdateUIEvent::ResetUpdateTime();
    return needMore;
}

BootApp::BootApp() : BootApp(BootOptions{}) {}

BootApp::BootApp(BootOptions options) : m_options(std::move(options))
{
    if (!m_options.views)
        m_options.views = []() -> MainView* { return MyFrame::Make(); };
}

BootApp::~BootApp()
{
    if (m_watchingGrabs)
        monitors::SetKeyboardTakenHandler(nullptr);
}

PVApplication* BootApp::CreateApplication()
{
    return PVApplication::CreateInstance(m_options.resourceFolder, m_options.views);
}

bool BootApp::OnInit()
{
    // wxApp::OnInit is left out: its command-line parser refuses "-forcelevel".
    CloseSignals::Install();
    LostDisplay::Install();
    // A still dropped on a cell or the library is decoded beside the window.
    ImageSource::SetDecodeAside(true);
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i].ToStdWstring());
    return Start(arguments);
}

bool BootApp::Start(const std::vector<std::wstring>& arguments)
{
    monitors::SetKeyboardTakenHandler([this] { ReleaseHeldKeys(); });
    m_watchingGrabs = true;
    wxLog* log = m_options.logTarget ? m_options.logTarget() : nullptr;
    W32System* system = InstallPlatformServices(log ? log : new ToolkitLog);
    PVApplication* application = CreateApplication();
    if (!application->InstallServices())
        return false;
    std::vector<std::wstring> texts = arguments;
    std::vector<wchar_t*> pointers;
    for (std::wstring& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    if (!application->Init(static_cast<int>(texts.size()), pointers.data())) {
        application->Terminate();
        return false;
    }
    if (system)
        system->SetMainWindow(application->GetFrame());
    return true;
}

int BootApp::OnExit()
{
    // A render thread that the close gave up on still holds the engine and
    // what it draws: taking those down under it would wait for it again or
    // pull them from under it. The close has written the preferences and the
    // window the recent projects; the process ends here, reporting the fault.
    if (EngineAdapter* engine = EngineAdapter::PeekInstance();
        engine && engine->GetState() == EngineStateStopping && !engine->CompleteStop()) {
        TraceLog(L"ERROR: the render thread has not stopped: the program ends without it");
        std::_Exit(1);
    }
    if (ApplicationBase* application = ApplicationBase::Get()) {
        application->UninstallServices();
        application->Terminate();
    }
    ShutdownPlatformServices();
    // Cameras stay with their enumerator until the visual library, among
    // the singletons, has let go of them.
    CameraEnumerator::Uninstall();
    GPU::Service::Uninstall();
    ApplicationBase::Uninstall();
    wxApp::OnExit();
    return 0;
}
