/*
 * Keeps a switch in one flag, m_on, which three routes change with different announcements. A
 * click marks the channel and sends a toggle event, SetState marks the channel only on a real
 * change, and SetValue marks it only when asked. GetValue derives the channel value from the flag,
 * and Draw picks the picture by it.
 */
#include "ui/controls/VexToggleButton.h"

#include "core/Trace.h"
#include "core/files/Path.h"
#include "core/text/WideFormat.h"
#include "ui/InformationManager.h"
#include "ui/VexSkinPictures.h"

#include <wx/dc.h>
#include <wx/tglbtn.h>

wxIMPLEMENT_DYNAMIC_CLASS(VexToggleButton, VexChannelControl);

wxBEGIN_EVENT_TABLE(VexToggleButton, VexChannelControl)
    EVT_LEFT_DOWN(VexToggleButton::OnLeftDown)
    EVT_ENTER_WINDOW(VexToggleButton::OnEnter)
    EVT_LEAVE_WINDOW(VexToggleButton::OnLeave)
wxEND_EVENT_TABLE()

namespace {

// Works on a copy of the directory, since appending the child changes the path. With the name
// "sync" and the first format used below, the file is "sync-on.jpg".
wxBitmap LoadFrom(const Path& directory, const wchar_t* format, const std::wstring& name)
{
    Path file(directory);
    file.AppendChild(FormatWideString(format, name));
    return LoadSkinCopy(file);
}

} // namespace

VexToggleButton::VexToggleButton()
{
    if (VexSkinPictures* pictures = VexSkinPictures::GetInstance())
        pictures->LoadToggleDisabled();
}

void VexToggleButton::LoadSkin(const Path& directory, const std::wstring& name, HelpTopic topic)
{
    m_onBitmap = LoadFrom(directory, L"%ls-on.jpg", name);
    m_offBitmap = LoadFrom(directory, L"%ls-off.jpg", name);
    m_topic = topic;
}

void VexToggleButton::SetState(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    Refresh(false);
    SetChanged();
}

float VexToggleButton::GetValue() const
{
    return m_on ? 1.0f : 0.0f;
}

void VexToggleButton::SetValue(float value, bool markChanged)
{
    // A switch that follows a key or the controller (its mapping item sets
    // it without a mark) is written down: the log tells what the keys did.
    if (!markChanged && (value > 0.5f) != m_on)
        LogSwitch(value > 0.5f);
    // Exactly 0.5 means off. The log test above has to come first, as it compares the new state
    // with the old one that this line overwrites.
    m_on = value > 0.5f;
    if (markChanged)
        SetChanged();
    Refresh(false);
}

void VexToggleButton::LogSwitch(bool on) const
{
    TraceLog(L"%ls is switched %ls", wxWindow::GetName().ToStdWstring(), on ? L"on" : L"off");
}

void VexToggleButton::Draw(wxDC& dc)
{
    // The control's own state: a window above it is disabled while a project loads.
    if (!IsThisEnabled()) {
        const VexSkinPictures* pictures = VexSkinPictures::PeekInstance();
        if (pictures && pictures->GetToggleDisabled().IsOk())
            dc.DrawBitmap(pictures->GetToggleDisabled(), 0, 0, false);
        return;
    }
    if (!m_onBitmap.IsOk())
        return;
    const wxBitmap& shown = GetValue() == 0.0f ? m_offBitmap : m_onBitmap;
    if (shown.IsOk())
        dc.DrawBitmap(shown, 0, 0, false);
}

void VexToggleButton::OnLeftDown(wxMouseEvent&)
{
    // Counts disabled parents too, unlike Draw: such a button looks usual but ignores the click.
    if (!IsEnabled())
        return;
    // The flag changes before the event goes out, so its handlers already read the new state from
    // GetState and GetValue.
    m_on = !m_on;
    Refresh(false);
    SetChanged();
    wxCommandEvent toggled(wxEVT_TOGGLEBUTTON, GetId());
    toggled.SetInt(m_on ? 1 : 0);
    toggled.SetEventObject(this);
    GetEventHandler()->ProcessEvent(toggled);
}

void VexToggleButton::OnEnter(wxMouseEvent& event)
{
    InformationManager::GetInstance()->SetInfo(this, m_topic);
    event.Skip();
}

void VexToggleButton::OnLeave(wxMouseEvent& event)
{
    InformationManager::GetInstance()->ClearInfo(this, m_topic);
    event.Skip();
}
