/*
 * Shows a 0..1 value as a thumb on a track composed from shared skin pictures. SetValue drops
 * changes too small to see and stores the others in m_value and in the channel. Background draws
 * the track once per size and records its measures; Travel derives the thumb's range from them, so
 * the thumb's place and a subclass's mouse positions are right only after a background was built.
 */
#include "ui/controls/VexProgressBar.h"

#include "core/files/Path.h"
#include "core/text/WideFormat.h"
#include "ui/InformationManager.h"
#include "ui/VexSkinPictures.h"

#include <wx/dcmemory.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(VexProgressBar, VexChannelControl);

wxBEGIN_EVENT_TABLE(VexProgressBar, VexChannelControl)
    EVT_SIZE(VexProgressBar::OnSize)
    EVT_ENTER_WINDOW(VexProgressBar::OnEnter)
    EVT_LEAVE_WINDOW(VexProgressBar::OnLeave)
wxEND_EVENT_TABLE()

namespace {

int Width(const wxBitmap& bitmap) { return bitmap.IsOk() ? bitmap.GetWidth() : 0; }

} // namespace

VexProgressBar::VexProgressBar()
{
    if (VexSkinPictures* pictures = VexSkinPictures::GetInstance())
        pictures->LoadProgressTrack();
}

VexProgressBar::~VexProgressBar() = default;

void VexProgressBar::SetSkin(const std::wstring& name, HelpTopic topic)
{
    // The name "abc" loads "bitmap:progressbar/abc.gif".
    m_thumb = LoadSkinCopy(Path(FormatWideString(L"%ls/%ls.gif", L"bitmap:progressbar", name), true));
    m_topic = topic;
}

void VexProgressBar::SetValue(float value, bool markChanged)
{
    // Clamped before the comparison, so that 1.5 offered to a bar already at 1 counts as no move.
    value = std::clamp(value, 0.0f, 1.0f);
    // Compared with the last accepted value, not the last one offered, so slow steps add up until
    // they pass a pixel. While the client width is 0 no change is large enough and none is taken.
    if (!ProgressThumbMoves(m_value, value, GetClientSize().x))
        return;
    m_value = value;
    Channel::SetValue(value, markChanged);
    Refresh(false);
}

ThumbTravel VexProgressBar::Travel(const wxBitmap& thumb) const
{
    // Before the first background both measures are 0, which makes the range negative and lets
    // ProgressValueAt return no value.
    return ProgressTravel(m_leftWidth, m_rightX, Width(thumb));
}

const wxBitmap& VexProgressBar::Background(const wxSize& size, const wxBitmap& thumb)
{
    // Only the size decides about a rebuild; the thumb passed in matters just for what DrawOnTrack
    // adds.
    if (m_background && m_background->GetSize() == size)
        return *m_background;
    m_background = std::make_unique<wxBitmap>(size.x, size.y);
    wxMemoryDC dc(*m_background);
    FillBackground(dc, size);
    const VexSkinPictures* pictures = VexSkinPictures::PeekInstance();
    // Static because the references below may be bound to it; its width counts as 0 and it is not
    // drawn.
    static const wxBitmap none;
    const wxBitmap& left = pictures ? pictures->GetProgressLeft() : none;
    const wxBitmap& centre = pictures ? pictures->GetProgressCentre() : none;
    const wxBitmap& right = pictures ? pictures->GetProgressRight() : none;
    const ProgressTrack track = LayOutProgressTrack(size.x, Width(left), Width(centre), Width(right));
    if (left.IsOk())
        dc.DrawBitmap(left, 0, 0, true);
    if (centre.IsOk())
        for (int x : track.centreXs)
            dc.DrawBitmap(centre, x, 0, true);
    if (right.IsOk())
        dc.DrawBitmap(right, track.rightX, 0, true);
    // Both must be stored before DrawOnTrack is called, since Travel reads them.
    m_leftWidth = track.leftWidth;
    m_rightX = track.rightX;
    DrawOnTrack(dc, Travel(thumb));
    return *m_background;
}

// Nothing extra by default. An override paints into the kept background, so it runs once per
// rebuild and not on each paint.
void VexProgressBar::DrawOnTrack(wxDC&, const ThumbTravel&) {}

void VexProgressBar::DrawThumb(wxDC& dc, const wxBitmap& thumb, float value, int height) const
{
    if (!thumb.IsOk())
        return;
    const int centre = ProgressThumbCentre(value, Travel(thumb));
    // Takes off the same half width that ProgressTravel added to x0, so value 0 puts the thumb's
    // left edge right after the left end.
    dc.DrawBitmap(thumb, centre - thumb.GetWidth() / 2, (height - thumb.GetHeight()) / 2, true);
}

void VexProgressBar::Draw(wxDC& dc)
{
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    // Fetched before the thumb is drawn, because a rebuild renews the measures that DrawThumb
    // uses.
    dc.DrawBitmap(Background(size, m_thumb), 0, 0, false);
    DrawThumb(dc, m_thumb, m_value, size.y);
}

void VexProgressBar::OnSize(wxSizeEvent& event)
{
    m_background.reset();
    Refresh(true);
    event.Skip();
}

void VexProgressBar::OnEnter(wxMouseEvent& event)
{
    InformationManager::GetInstance()->SetInfo(this, m_topic);
    event.Skip();
}

void VexProgressBar::OnLeave(wxMouseEvent& event)
{
    InformationManager::GetInstance()->ClearInfo(this, m_topic);
    event.Skip();
}
