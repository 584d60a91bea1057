/*
 * Draws the crossfader from skin pictures and turns the mouse into channel values. Draw builds the
 * track picture for the client size, and that build also measures m_halfLength, which both the
 * thumb's place and SetFromMouse depend on. Values from outside arrive through SetValue, the
 * user's through SetFromMouse; only the latter sends a scroll event. The right-click menu numbers
 * the transitions by their place in the library, and the chosen id is looked up by the same count.
 */
#include "ui/controls/VexMixerSlider.h"

#include "core/files/Path.h"
#include "core/text/WideFormat.h"
#include "effects/transitions/TransitionLibrary.h"
#include "engine/EngineAdapter.h"
#include "ui/InformationManager.h"
#include "ui/controls/SliderGeometry.h"
#include "ui/VexSkinPictures.h"

#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/utils.h>

wxIMPLEMENT_DYNAMIC_CLASS(VexMixerSlider, VexChannelControl);

wxBEGIN_EVENT_TABLE(VexMixerSlider, VexChannelControl)
    EVT_LEFT_DOWN(VexMixerSlider::OnLeftDown)
    EVT_RIGHT_DOWN(VexMixerSlider::OnRightDown)
    EVT_LEFT_UP(VexMixerSlider::OnLeftUp)
    EVT_MOTION(VexMixerSlider::OnMotion)
    EVT_SIZE(VexMixerSlider::OnSize)
    EVT_MOUSE_CAPTURE_LOST(VexMixerSlider::OnCaptureLost)
    EVT_ENTER_WINDOW(VexMixerSlider::OnEnter)
    EVT_LEAVE_WINDOW(VexMixerSlider::OnLeave)
    EVT_MENU_RANGE(1, VexMixerSlider::kMaxTransitionItems, VexMixerSlider::OnTransitionMenu)
wxEND_EVENT_TABLE()

namespace {

// Each format takes the folder as its wide argument.
wxBitmap LoadPiece(const wchar_t* format)
{
    // For "%ls/left.gif" this loads "bitmap:mixerslider/left.gif".
    return LoadSkinCopy(Path(FormatWideString(format, L"bitmap:mixerslider"), true));
}

// A picture that did not load counts as 0 wide, and the layout then places no pieces for it.
int Width(const wxBitmap& bitmap) { return bitmap.IsOk() ? bitmap.GetWidth() : 0; }
int Height(const wxBitmap& bitmap) { return bitmap.IsOk() ? bitmap.GetHeight() : 0; }

void DrawAt(wxDC& dc, const wxBitmap& bitmap, int x, int cy)
{
    // Centres the picture on cy: a height of 11 at cy = 20 starts at y = 15.
    if (bitmap.IsOk())
        dc.DrawBitmap(bitmap, x, cy - bitmap.GetHeight() / 2, true);
}

} // namespace

VexMixerSlider::VexMixerSlider()
    : m_centre(LoadPiece(L"%ls/center.gif")),
      m_left(LoadPiece(L"%ls/left.gif")),
      m_right(LoadPiece(L"%ls/right.gif")),
      m_leftEnd(LoadPiece(L"%ls/l_end.gif")),
      m_rightEnd(LoadPiece(L"%ls/r_end.gif")),
      m_thumb(LoadPiece(L"%ls/thumb.gif"))
{
}

VexMixerSlider::~VexMixerSlider() = default;

void VexMixerSlider::SetValue(float value, bool markChanged)
{
    m_value = UnitValue(value);
    // The explicit Channel:: is needed, as a plain SetValue would call this override again without
    // end.
    Channel::SetValue(value, markChanged);
    Refresh(false);
}

void VexMixerSlider::BuildBackground(const wxSize& size)
{
    // Draw has already ruled out an empty client area, for which no bitmap could be made.
    m_background = std::make_unique<wxBitmap>(size.x, size.y);
    wxMemoryDC dc(*m_background);
    // A new bitmap's content is undefined, so the background goes in before the masked pieces.
    FillBackground(dc, size);
    const MixerTrack track = LayOutMixerTrack(size.x, Width(m_centre), Width(m_left), Width(m_right),
                                              Width(m_leftEnd), Width(m_rightEnd));
    const int cy = size.y / 2;
    DrawAt(dc, m_centre, track.centreX, cy);
    for (int x : track.leftPieceXs)
        DrawAt(dc, m_left, x, cy);
    DrawAt(dc, m_leftEnd, track.leftEndX, cy);
    for (int x : track.rightPieceXs)
        DrawAt(dc, m_right, x, cy);
    DrawAt(dc, m_rightEnd, track.rightEndX, cy);
    m_halfLength = track.halfLength;
}

void VexMixerSlider::Draw(wxDC& dc)
{
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    if (!m_background || m_background->GetSize() != size)
        BuildBackground(size);
    // Covers the whole client area, which is why the value changes can refresh without erasing.
    dc.DrawBitmap(*m_background, 0, 0, false);
    if (m_thumb.IsOk())
        dc.DrawBitmap(m_thumb, MixerThumbX(m_value, size.x, m_halfLength, m_thumb.GetWidth()),
                      size.y / 2 - Height(m_thumb) / 2, true);
}

void VexMixerSlider::SetFromMouse(int x)
{
    // Gives nothing while the half length is 0, so no value is set and no event sent before the
    // track has been built.
    const std::optional<float> value = MixerValueAt(x, GetClientSize().x, m_halfLength);
    if (!value)
        return;
    m_value = *value;
    // The channel first, so that the scroll event's handlers read the new value.
    Channel::SetValue(m_value, true);
    wxScrollEvent moved(wxEVT_SCROLL_THUMBTRACK, GetId(), ScrollPosition(m_value));
    moved.SetEventObject(this);
    GetEventHandler()->ProcessEvent(moved);
    Refresh(false);
}

void VexMixerSlider::OnSize(wxSizeEvent& event)
{
    // The next Draw then builds the track anew and measures its half length for the new size.
    m_background.reset();
    Refresh(true);
    event.Skip();
}

void VexMixerSlider::OnLeftDown(wxMouseEvent& event)
{
    SetFromMouse(event.GetX());
    // Capturing keeps the motion events coming when the pointer leaves the narrow control; the
    // test avoids capturing twice, which wxWidgets asserts on.
    if (!HasCapture())
        CaptureMouse();
    m_dragging = true;
}

void VexMixerSlider::OnMotion(wxMouseEvent& event)
{
    if (m_dragging)
        SetFromMouse(event.GetX());
}

void VexMixerSlider::OnLeftUp(wxMouseEvent&)
{
    // The capture may have been lost before the button came up, so it is released only if still
    // held.
    if (m_dragging && HasCapture())
        ReleaseMouse();
    m_dragging = false;
}

void VexMixerSlider::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Ends the drag, or later motion without a pressed button would go on moving the thumb.
    m_dragging = false;
}

TransitionEffect* VexMixerSlider::TransitionAt(int n)
{
    std::unique_ptr<I_Iterator<TransitionEffect>> walk(TransitionLibrary::GetInstance()->CreateIterator());
    int index = 1;
    // Counts along the library's order: n = 3 returns the element reached after two steps. An n
    // below 1 or past the end runs through the walk and yields null.
    for (walk->First(); !walk->IsDone(); walk->Next(), ++index)
        if (index == n)
            return walk->Current();
    return nullptr;
}

wxMenu* VexMixerSlider::CreateTransitionMenu() const
{
    auto* menu = new wxMenu;
    const TransitionEffect* current = EngineAdapter::GetInstance()->GetTransition();
    // Walks in the same order and from the same first id as TransitionAt, so an item's id finds
    // its transition again as long as the library stays unchanged in between.
    std::unique_ptr<I_Iterator<TransitionEffect>> walk(TransitionLibrary::GetInstance()->CreateIterator());
    int id = 1;
    for (walk->First(); !walk->IsDone(); walk->Next(), ++id) {
        const TransitionEffect* transition = walk->Current();
        const wxString label = wxGetTranslation(wxString(transition->GetName()));
        // Compared by address: the check mark goes to the very object the engine holds.
        if (transition == current)
            menu->AppendCheckItem(id, label)->Check(true);
        else
            menu->Append(id, label);
    }
    return menu;
}

void VexMixerSlider::OnRightDown(wxMouseEvent&)
{
    // PopupMenu returns after the menu has closed, so the menu can be deleted at the end of this
    // scope.
    const std::unique_ptr<wxMenu> menu(CreateTransitionMenu());
    PopupMenu(menu.get(), ScreenToClient(wxGetMousePosition()));
}

void VexMixerSlider::OnTransitionMenu(wxCommandEvent& event)
{
    // An id without a transition leaves the engine's current one in place.
    if (TransitionEffect* transition = TransitionAt(event.GetId()))
        EngineAdapter::GetInstance()->SetTransition(transition);
}

void VexMixerSlider::OnEnter(wxMouseEvent& event)
{
    InformationManager::GetInstance()->SetInfo(this, kTopic);
    event.Skip();
}

void VexMixerSlider::OnLeave(wxMouseEvent& event)
{
    InformationManager::GetInstance()->ClearInfo(this, kTopic);
    event.Skip();
}
