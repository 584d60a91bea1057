/*
 * Shows one visual as a small window and turns mouse input on it into selection, a drag or a menu
 * command. A drag takes three steps: the press starts a timer shared by the rows, the timer
 * compares pointer positions and sets m_dragPending, and the next motion starts the drag. The
 * picture may arrive after the window exists, through ShowThumbnail. Nearly all of it depends on
 * m_visual, which Forget sets to null, so code that uses the visual tests it first.
 */
#include "ui/browsers/VexVisualLibraryItem.h"

#include "core/pixels/BlitterService.h"
#include "core/files/Path.h"
#include "core/Trace.h"
#include "core/text/WideFormat.h"
#include "engine/project/ProjectGuard.h"
#include "sources/VisualLibrary.h"
#include "sources/VisualSource.h"
#include "ui/Dialogs.h"
#include "ui/cells/VexCellGesture.h"
#include "ui/VexDragObject.h"
#include "ui/browsers/VexVisualLibrary.h"

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <cmath>

namespace {

constexpr int kThumbnailWidth = 64;
constexpr int kThumbnailHeight = 48;
// The thumbnail is drawn from x 5 and is 64 wide, so it ends at 69 and leaves 5 pixels before the
// text.
constexpr int kTextX = 74;

// The rows' one press timer, made on first use and handed to the row pressed.
class VexVisualLibraryTimer : public T_Singleton<VexVisualLibraryTimer> {
public:
    // A row going away leaves the timer stopped when it owns it.
    void Release(VexVisualLibraryItem* item)
    {
        // Another row may have been pressed since, and its timer must keep running. Clearing the
        // owner keeps the timer from notifying a deleted row.
        if (timer.GetOwner() == item) {
            timer.Stop();
            timer.SetOwner(nullptr, timer.GetId());
        }
    }

    wxTimer timer;

private:
    friend class T_Singleton<VexVisualLibraryTimer>;
    VexVisualLibraryTimer() = default;
};

wxPoint Pointer()
{
    return VexCellGesture::GetInstance()->PointerPosition();
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(VexVisualLibraryItem, VexControl);

// A second quick press arrives as a double click instead of a left-down event, so both go to
// OnLeftDown and the second press can start a drag too.
wxBEGIN_EVENT_TABLE(VexVisualLibraryItem, VexControl)
    EVT_LEFT_DOWN(VexVisualLibraryItem::OnLeftDown)
    EVT_LEFT_DCLICK(VexVisualLibraryItem::OnLeftDown)
    EVT_LEFT_UP(VexVisualLibraryItem::OnLeftUp)
    EVT_MOTION(VexVisualLibraryItem::OnMotion)
    EVT_RIGHT_DOWN(VexVisualLibraryItem::OnRightDown)
    EVT_MENU_RANGE(VexVisualLibraryItem::kDeinterlace, VexVisualLibraryItem::kRemove, VexVisualLibraryItem::OnMenu)
    EVT_TIMER(VexVisualLibraryItem::kPressTimerId, VexVisualLibraryItem::OnPressTimer)
wxEND_EVENT_TABLE()

VexVisualLibraryItem::~VexVisualLibraryItem()
{
    if (VexVisualLibraryTimer* shared = VexVisualLibraryTimer::PeekInstance())
        shared->Release(this);
}

wxTimer& VexVisualLibraryItem::GetPressTimer()
{
    return VexVisualLibraryTimer::GetInstance()->timer;
}

// When the picture is not ready, ShowThumbnail is left to run later on this row, which is why
// Forget cancels the wait. The window is created last, so the earlier failures leave only the
// object for the caller to delete.
bool VexVisualLibraryItem::Init(VisualSource* visual, VexVisualLibrary* browser)
{
    if (!visual || !BlitterService::Get())
        return false;
    // A still still decoding gets its row at once, its picture once decoded.
    if (m_pictureWait.Ready(visual, [this] { ShowThumbnail(); }) && !TakeThumbnail(visual))
        return false;
    m_visual = visual;
    m_browser = browser;
    m_sizeText = SizeText(visual);
    if (!Create(browser, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS,
                wxS("staticBitmap")))
        return false;
    // Rows of one file name from different folders are told apart by the whole path.
    SetTip(visual->GetPath().GetFullPath());
    return true;
}

std::wstring VexVisualLibraryItem::SizeText(VisualSource* visual)
{
    return FormatWideString(L"%d", int(visual->GetWidth())) + L" x " + FormatWideString(L"%d", int(visual->GetHeight()));
}

bool VexVisualLibraryItem::TakeThumbnail(VisualSource* visual)
{
    PixelBuffer* frame = visual->GetThumbnailFrame();
    BlitterService* blitter = BlitterService::Get();
    if (!frame || !blitter)
        return false;
    // The image starts out black, so anything the blitter leaves unwritten is black rather than
    // random.
    wxImage image(kThumbnailWidth, kThumbnailHeight, true);
    blitter->ToImage(frame, image);
    m_thumbnail = wxBitmap(image);
    return true;
}

void VexVisualLibraryItem::ShowThumbnail()
{
    // The visual may have left the library meanwhile; a picture that failed
    // to decode leaves the row without one.
    if (!m_visual)
        return;
    // The result does not matter here, as the row already exists. The size is read again because
    // decoding may have changed it.
    TakeThumbnail(m_visual);
    m_sizeText = SizeText(m_visual);
    Refresh(false);
}

void VexVisualLibraryItem::Forget()
{
    // Besides the visual, both things still under way are ended: a drag decided but not started,
    // and the wait for a picture.
    m_visual = nullptr;
    m_dragPending = false;
    m_pictureWait.Cancel();
    Refresh(false);
}

void VexVisualLibraryItem::SetSelected(bool selected)
{
    m_selected = selected;
    Refresh(false);
}

void VexVisualLibraryItem::Draw(wxDC& dc)
{
    const wxSize size = GetClientSize();
    const wxColour fill = m_selected ? *wxLIGHT_GREY : *wxWHITE;
    dc.SetPen(wxPen(fill));
    dc.SetBrush(wxBrush(fill));
    // The whole area is filled first, so the Refresh(false) calls can skip erasing the background
    // without leaving old text behind.
    dc.DrawRectangle(0, 0, size.x, size.y);
    if (m_thumbnail.IsOk())
        dc.DrawBitmap(m_thumbnail, 5, 5, false);
    if (m_browser)
        dc.SetFont(m_browser->GetFont());
    if (m_visual) {
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(m_visual->GetPath().GetFileName(), kTextX, 4);
        dc.DrawText(m_sizeText, kTextX, 16);
        dc.DrawText(m_visual->GetPlayerName(), kTextX, 28);
        dc.DrawText(m_visual->GetInfo(), kTextX, 40);
    }
    dc.SetPen(wxPen(*wxLIGHT_GREY));
    // The separator lies on the row's last pixel line, y 57 of 58, so the next row does not cover
    // it.
    dc.DrawLine(0, VexVisualLibrary::kRowHeight - 1, VexVisualLibrary::kRowWidth - 1, VexVisualLibrary::kRowHeight - 1);
}

void VexVisualLibraryItem::OnLeftDown(wxMouseEvent&)
{
    wxTimer& timer = GetPressTimer();
    // The timer may still belong to the row pressed before; the owner is set before the start so
    // that this row gets the notification.
    timer.SetOwner(this, kPressTimerId);
    timer.StartOnce(kPressMilliseconds);
    m_pressPoint = Pointer();
    m_dragPending = false;
    if (m_browser) {
        m_browser->Select(this);
        m_browser->SetFocus();
    }
}

void VexVisualLibraryItem::OnLeftUp(wxMouseEvent&)
{
    // A release before the timer fires makes the press a plain click, with no drag to follow.
    GetPressTimer().Stop();
    m_dragPending = false;
}

void VexVisualLibraryItem::OnPressTimer(wxTimerEvent&)
{
    const wxPoint now = Pointer();
    const float dx = float(now.x - m_pressPoint.x);
    const float dy = float(now.y - m_pressPoint.y);
    // The distance is measured once per press. With the limit at 3 pixels, a move of 3 across and
    // 4 down gives 5 and allows the drag; exactly 3 does not. If the pointer is still too near at
    // that moment, dragging takes a new press.
    m_dragPending = m_visual && std::sqrt(dx * dx + dy * dy) > VexCellGesture::kDragDistance;
}

// On GTK only a mouse handler can start a drag, hence the wait for a motion.
void VexVisualLibraryItem::OnMotion(wxMouseEvent& event)
{
    if (!m_dragPending || !event.LeftIsDown())
        return;
    // Cleared before the drag starts, so one press gives at most one drag even if further motion
    // events come in.
    m_dragPending = false;
    if (!m_visual)
        return;
    try {
        const std::wstring path = m_visual->GetPath().GetFullPath();
        StartVexDrag(this, kVexDataVisual, path, true);
    } catch (...) {
        TraceDebug(L"Got exception doing effect drag");
    }
}

std::unique_ptr<wxMenu> VexVisualLibraryItem::CreateMenu() const
{
    if (!m_visual)
        return nullptr;
    auto menu = std::make_unique<wxMenu>();
    if (m_visual->CanDeinterlace()) {
        menu->AppendCheckItem(kDeinterlace, wxS("Deinterlace"));
        menu->Check(kDeinterlace, m_visual->IsInterlaced());
        menu->AppendSeparator();
    }
    menu->Append(kRemove, wxS("Remove"));
    return menu;
}

void VexVisualLibraryItem::OnRightDown(wxMouseEvent&)
{
    const std::unique_ptr<wxMenu> menu = CreateMenu();
    if (!menu)
        return;
    const wxPoint at = ScreenToClient(Pointer());
    // Events are still handled while the menu is up. Without this flag the browser could rebuild
    // and delete the row whose handler is running; its dirty flag stays set, so the rebuild
    // follows after the menu closes.
    s_menuShown = true;
    PopupMenuWithoutTip(*menu, at);
    s_menuShown = false;
}

void VexVisualLibraryItem::OnMenu(wxCommandEvent& event)
{
    // While a project loads, its thread fills the library, which takes no lock.
    if (!m_visual || ProjectGuard::IsBusy())
        return;
    switch (event.GetId()) {
    case kDeinterlace:
        m_visual->SetInterlaced(!m_visual->IsInterlaced());
        break;
    // On success the browser's Update calls Forget on this row, so m_visual is null afterwards.
    // The row itself is deleted by a later rebuild, not inside this handler.
    case kRemove:
        // A removal tells the browser, which takes the visual from this row.
        if (!VisualLibrary::GetInstance()->RemoveIfUnused(m_visual))
            Dialogs::Current().MessageBox(wxS("This visual is used and cannot be removed from project."),
                                          wxS("Sorvex Pavo"), wxOK | wxICON_INFORMATION, wxGetTopLevelParent(this));
        break;
    default:
        break;
    }
}
