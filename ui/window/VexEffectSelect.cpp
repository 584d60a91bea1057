/*
 * Keeps a drop-down list, two controller channels and the application's master effect in step. A
 * choice by the user leaves through OnSelect to the select channel and the application. A channel
 * change enters through Update, which sets the effect itself because SetSelection sends no choice
 * event. Both paths rely on Init, which may be run again. Apart from this, the timer and the mouse
 * events meet in PointerOver, which passes on only changes.
 */
#include "ui/window/VexEffectSelect.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "core/Trace.h"
#include "effects/Effect.h"
#include "effects/EffectLibrary.h"
#include "ui/InformationManager.h"
#include "ui/PVApplication.h"

#include <wx/utils.h>

#include <algorithm>
#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(VexEffectSelect, wxChoice);

namespace {
constexpr int kPointerTimerMs = 100;
} // namespace

// For the ports that send a choice its pointer's entry and exit.
wxBEGIN_EVENT_TABLE(VexEffectSelect, wxChoice)
    EVT_ENTER_WINDOW(VexEffectSelect::OnEnter)
    EVT_LEAVE_WINDOW(VexEffectSelect::OnLeave)
wxEND_EVENT_TABLE()

VexEffectSelect::~VexEffectSelect()
{
    m_pointerTimer.Stop();
    // Takes back help text that is still showing, since no later tick or leave event can do so
    // once the control is gone.
    if (m_pointerOver)
        if (InformationManager* information = InformationManager::PeekInstance())
            information->ClearInfo(this, kTopic);
    Detach();
}

void VexEffectSelect::Init()
{
    Clear();
    Append(wxString(kNone));
    IteratorPtr<Effect> it(EffectLibrary::GetInstance()->CreateEffectIterator(false));
    for (it->First(); !it->IsDone(); it->Next())
        Append(wxString(it->Current()->GetName()));
    SetSelection(0);
    // Removing the handler first keeps a repeated Init from running OnSelect twice for one choice.
    // On the first call there is nothing to remove, which does no harm.
    Unbind(wxEVT_CHOICE, &VexEffectSelect::OnSelect, this);
    Bind(wxEVT_CHOICE, &VexEffectSelect::OnSelect, this);
    if (!m_pointerTimer.IsRunning()) {
        m_pointerTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { FollowPointer(); });
        m_pointerTimer.Start(kPointerTimerMs);
    }

    // Leaves the earlier channels before the pointers are overwritten; otherwise they would go on
    // holding this observer.
    Detach();
    ControlRoom* room = ControlRoom::GetInstance();
    m_selectChannel = room->FindChannel(L"FXM_SELECT");
    m_enableChannel = room->FindChannel(L"MASTER_FX");
    if (m_selectChannel)
        m_selectChannel->AddObserver(this);
    // If both names lead to one channel, it is observed only once, and Detach mirrors this test.
    if (m_enableChannel && m_enableChannel != m_selectChannel)
        m_enableChannel->AddObserver(this);
}

void VexEffectSelect::Detach()
{
    if (m_selectChannel)
        m_selectChannel->RemoveObserver(this);
    if (m_enableChannel && m_enableChannel != m_selectChannel)
        m_enableChannel->RemoveObserver(this);
    m_selectChannel = nullptr;
    m_enableChannel = nullptr;
}

// The pointer returned refers to the characters in the caller's string, so that string must
// outlive its use and stay unchanged.
const wchar_t* VexEffectSelect::EffectNameAt(int index, wxString& text) const
{
    if (index <= 0)
        return nullptr;
    text = GetString(index);
    return text.wc_str();
}

void VexEffectSelect::OnSelect(wxCommandEvent&)
{
    // GetSelection gives -1 when nothing is selected; that is treated as entry 0.
    const int selection = std::max(GetSelection(), 0);
    wxString text;
    const wchar_t* name = EffectNameAt(selection, text);
    TraceDebug(L"Setting master FX to '%ls'", name ? name : L"");
    if (m_selectChannel) {
        // With "--none--" alone there is no last place to divide by.
        const int last = int(GetCount()) - 1;
        m_selectChannel->SetValue(last > 0 ? float(selection) / float(last) : 0.0f, false);
    }
    if (PVApplication* application = PVApplication::GetInstance())
        application->SetMasterEffect(name);
}

void VexEffectSelect::Update(Observable* source, ObservableData*)
{
    TraceDebug(L"got notification");
    // The mapped channel keeps its own name (a MIDI address, say), so it is
    // told by identity rather than by the mapping's name.
    if (m_selectChannel && source == m_selectChannel && GetCount() > 0) {
        const float value = m_selectChannel->GetValue();
        // A NaN or out-of-range value picks the nearest end of the list.
        const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
        const int count = int(GetCount());
        // Divides 0..1 into equal bands, one per entry. With five entries, 0.5 gives 2, while 1.0
        // gives 5 and is cut to 4. The values OnSelect writes come back to the same entry: entry 2
        // is stored as 2/4 = 0.5.
        const int index = std::min(int(clamped * float(count)), count - 1);
        TraceDebug(L"current=%f", double(value));
        TraceDebug(L"index=%d", index);
        // A controller moving within one band changes nothing, so the effect is not set again for
        // each small step.
        if (index != GetSelection()) {
            SetSelection(index);
            wxString text;
            const wchar_t* name = EffectNameAt(index, text);
            TraceDebug(L"Setting master FX to %ls", name ? name : L"");
            if (PVApplication* application = PVApplication::GetInstance())
                application->SetMasterEffect(name);
        }
    }
    if (m_enableChannel)
        if (PVApplication* application = PVApplication::GetInstance())
            application->RefreshMasterEffectPanel();
}

void VexEffectSelect::FollowPointer()
{
    // A hidden control still has a rectangle, so visibility is tested as well; hiding it under the
    // pointer takes the help text back at the next tick.
    PointerOver(IsShownOnScreen() && GetScreenRect().Contains(wxGetMousePosition()));
}

void VexEffectSelect::PointerOver(bool over)
{
    if (over == m_pointerOver)
        return;
    m_pointerOver = over;
    if (over)
        InformationManager::GetInstance()->SetInfo(this, kTopic);
    else
        InformationManager::GetInstance()->ClearInfo(this, kTopic);
}

void VexEffectSelect::OnEnter(wxMouseEvent& event)
{
    PointerOver(true);
    event.Skip();
}

void VexEffectSelect::OnLeave(wxMouseEvent& event)
{
    PointerOver(false);
    event.Skip();
}
