#include "ui/shell/BootApp.h"

#include "control/KeyboardService.h"
#include "core/ToolkitLog.h"
#include "core/system/W32System.h"
#include "core/Trace.h"
#include "engine/EngineAdapter.h"
#include "engine/PlatformServices.h"
#include "gpu/Service.h"
#include "sources/cameras/CameraEnumerator.h"
#include "sources/stills/ImageSource.h"
#include "ui/shell/CloseSignals.h"
#include "ui/shell/LostDisplay.h"
#include "ui/window/MyFrame.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/log.h>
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

bool AbstractBootApp::IsPlayedKey(const wxKeyEvent& event)
{
    KeyboardService* keyboard = KeyboardService::PeekInstance();
    if (!keyboard || event.GetKeyCode() == WXK_ESCAPE || ModifierDown(event) || TextControlHasFocus())
        return false;
    // A dialog keeps its keys while it is open. The toolkit's own cast
    // converts statically before it checks, which is undefined for a frame.
    if (auto* window = dynamic_cast<wxWindow*>(event.GetEventObject()))
        if (dynamic_cast<wxDialog*>(wxGetTopLevelParent(window)))
            return false;
    return keyboard->IsMapped(
        KeyboardService::KeyName(event.GetKeyCode(), static_cast<wchar_t>(event.GetUnicodeKey())));
}

int AbstractBootApp::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_CHAR_HOOK && type != wxEVT_KEY_DOWN && type != wxEVT_KEY_UP)
        return Event_Skip;
    auto& key = static_cast<wxKeyEvent&>(event);
    if (!IsPlayedKey(key))
        return Event_Skip;
    // The toolkit sends no key-down after a char hook that was taken.
    if (type == wxEVT_KEY_UP)
        OnKeyUp(key);
    else
        OnKeyDown(key);
    return Event_Processed;
}

void AbstractBootApp::OnKeyDown(wxKeyEvent& event)
{
    const bool typing = TextControlHasFocus();
    const std::int32_t code = event.GetKeyCode();
    bool added = false;
    if (std::find(m_heldKeys.begin(), m_heldKeys.end(), code) == m_heldKeys.end()) {
        m_heldKeys.push_back(code);
        added = true;
    }
    if (!typing && !ModifierDown(event) && added)
        KeyboardService::GetInstance()->OnKeyDown(event);
    event.Skip();
}

void AbstractBootApp::OnKeyUp(wxKeyEvent& event)
{
    const bool typing = TextControlHasFocus();
    const auto held = std::find(m_heldKeys.begin(), m_heldKeys.end(), event.GetKeyCode());
    if (held != m_heldKeys.end())
        m_heldKeys.erase(held);
    if (!typing && !ModifierDown(event))
        KeyboardService::GetInstance()->OnKeyUp(event);
    event.Skip();
}

void AbstractBootApp::OnChar(wxKeyEvent& event)
{
    event.Skip();
}

void AbstractBootApp::OnActivateApp(wxActivateEvent& event)
{
    if (!event.GetActive()) {
        const std::vector<std::int32_t> held = std::move(m_heldKeys);
        m_heldKeys.clear();
        if (KeyboardService* keyboard = KeyboardService::PeekInstance())
            for (const std::int32_t code : held) {
                wxKeyEvent up(wxEVT_KEY_UP);
                up.m_keyCode = code;
                // Letters and digits are named by their character.
                if (code >= 32 && code < 127)
                    up.m_uniChar = static_cast<wxChar>(code);
                keyboard->OnKeyUp(up);
            }
    }
    event.Skip();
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
