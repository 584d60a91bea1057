/*
 * Supplies the default title and a depth-first idle walk that passes one shared event through a
 * window tree.
 */
#include "core/ApplicationBase.h"

#include "core/system/TimeService.h"

#include <wx/event.h>
#include <wx/window.h>

ApplicationBase::ApplicationBase()
{
    TimeService::GetInstance();
}

std::wstring ApplicationBase::GetTitle(bool)
{
    return {};
}

bool ApplicationBase::SendIdleEvents(wxWindow* window, wxIdleEvent& event)
{
    if (!window)
        return false;
    bool needMore = false;
    window->OnInternalIdle();
    if (wxIdleEvent::GetMode() == wxIDLE_PROCESS_ALL || window->HasExtraStyle(wxWS_EX_PROCESS_IDLE)) {
        event.SetEventObject(window);
        window->HandleWindowEvent(event);
        if (event.MoreRequested())
            needMore = true;
    }
    // The recursive call comes before the flag is touched, so a child is visited even when an
    // earlier one already asked for more.
    for (wxWindow* child : window->GetChildren())
        if (SendIdleEvents(child, event))
            needMore = true;
    return needMore;
}
