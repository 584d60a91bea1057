/*
 * Joins a cell of the project to the screen: it paints the cell, feeds mouse, timer and channel
 * events to the shared VexCellGesture, and carries out drags, drops and menu commands through
 * PVApplication. The gesture calls back into StartDrag and ShowMenu when it has decided what a
 * press means. One pair of timers serves all cells, so each start makes the pressed cell their
 * owner, and a dying cell must give them up. Ready guards the paths that touch the cell, since it
 * may be null or a project may be loading.
 */
#include "ui/cells/VexCell.h"

#include "control/Channel.h"
#include "core/pixels/BlitterService.h"
#include "core/files/Path.h"
#include "core/Trace.h"
#include "core/text/WideFormat.h"
#include "effects/Effect.h"
#include "engine/Cell.h"
#include "engine/CellParams.h"
#include "engine/EngineAdapter.h"
#include "engine/project/ProjectGuard.h"
#include "sources/VisualSource.h"
#include "ui/Dialogs.h"
#include "ui/InformationManager.h"
#include "ui/PVApplication.h"
#include "ui/VexSkinPictures.h"

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/timer.h>

namespace {

constexpr int kPressTimerId = 2;
constexpr int kMenuTimerId = 3;
constexpr HelpTopic kCellTopic = 1;

// What all cells share: the two timers and the edit mark, made on first use.
class VexCellShared : public T_Singleton<VexCellShared>, public VexCellTimers {
public:
    // The gesture holds a bare pointer to these timers, so it must be cleared before they go.
    // PeekInstance is tested for null, and the comparison leaves alone any other timers set in the
    // meantime.
    ~VexCellShared() override
    {
        if (VexCellGesture* gesture = VexCellGesture::PeekInstance(); gesture && gesture->GetTimers() == this)
            gesture->SetTimers(nullptr);
    }

    void Start(Which which, VexCellGestureHost& host, int milliseconds) override
    {
        // Only valid while every host that reaches these timers is a VexCell, as nothing checks
        // the type here.
        auto* cell = static_cast<VexCell*>(&host);
        wxTimer& timer = which == kPress ? press : menu;
        // The timer is shared, so the owner is set anew at each start: it decides which cell gets
        // the event, and the id decides whether OnPressTimer or OnMenuTimer runs.
        timer.SetOwner(cell, which == kPress ? kPressTimerId : kMenuTimerId);
        timer.StartOnce(milliseconds);
    }
    void Stop(Which which) override { (which == kPress ? press : menu).Stop(); }

    // A cell going away leaves the timers it owns stopped.
    void Release(VexCell* cell)
    {
        // Only timers owned by this cell are touched; another cell may be in the middle of its own
        // press. Without this a timer could fire into a destroyed window.
        for (wxTimer* timer : {&press, &menu})
            if (timer->GetOwner() == cell) {
                timer->Stop();
                timer->SetOwner(nullptr, timer->GetId());
            }
    }

    const wxBitmap& EditMark()
    {
        // The load is tried again at each call until it gives a usable bitmap, so callers still
        // have to test IsOk.
        if (!m_editMark.IsOk())
            m_editMark = LoadSkinCopy(Path(L"bitmap:skin/celledit.png", true));
        return m_editMark;
    }

    wxTimer press;
    wxTimer menu;

private:
    friend class T_Singleton<VexCellShared>;
    VexCellShared() = default;

    wxBitmap m_editMark;
};

bool BeginsWith(const std::wstring& text, const wchar_t* prefix)
{
    // Searching backwards from position 0 can match only at the very start, so the rest of a long
    // path is never scanned.
    return text.rfind(prefix, 0) == 0;
}

// A file is named on a line of its own under the message.
std::wstring LoadFailure(const std::wstring& path)
{
    // Paths starting with # name a device or generator instead of a file, so these messages leave
    // the path out.
    if (BeginsWith(path, L"#camera:"))
        return L"Failed to initialize the camera. It might have been disconnected.";
    if (BeginsWith(path, L"#generator:"))
        return L"Failed to initialize the generator.";
    return L"Failed to load this file. It might not be supported by your system\n" + path;
}

// Works in place on wxImage's packed RGB bytes, three to a pixel, and leaves the size as it is.
void MakeGrey(wxImage& image)
{
    unsigned char* pixels = image.GetData();
    const long count = long(image.GetWidth()) * image.GetHeight();
    for (long i = 0; i < count; ++i, pixels += 3) {
        // The sum is worked out as int, so it can't overflow a byte: 200, 100 and 30 add up to 330
        // and give 110 in all three channels.
        const auto mean = static_cast<unsigned char>((pixels[0] + pixels[1] + pixels[2]) / 3);
        pixels[0] = pixels[1] = pixels[2] = mean;
    }
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(VexCell, VexControl);

// The menu range covers the whole MenuId enum, so it relies on kClearVisual staying the first id
// and kClearBank the last, with no gaps.
wxBEGIN_EVENT_TABLE(VexCell, VexControl)
    EVT_SIZE(VexCell::OnSize)
    EVT_LEFT_DOWN(VexCell::OnLeftDown)
    EVT_LEFT_UP(VexCell::OnLeftUp)
    EVT_MOTION(VexCell::OnMotion)
    EVT_RIGHT_DOWN(VexCell::OnRightDown)
    EVT_RIGHT_UP(VexCell::OnRightUp)
    EVT_MOUSEWHEEL(VexCell::OnWheel)
    EVT_TIMER(kPressTimerId, VexCell::OnPressTimer)
    EVT_TIMER(kMenuTimerId, VexCell::OnMenuTimer)
    EVT_MENU_RANGE(VexCell::kClearVisual, VexCell::kClearBank, VexCell::OnMenu)
    EVT_ENTER_WINDOW(VexCell::OnEnter)
    EVT_LEAVE_WINDOW(VexCell::OnLeave)
wxEND_EVENT_TABLE()

VexCell::VexCell() : m_token(RegisterVexDragSource(this))
{
    // Each new cell hands the same shared timers to the gesture again, which replaces any set
    // before. Asking for the edit mark here loads it ahead of the first paint.
    VexCellShared* shared = VexCellShared::GetInstance();
    shared->EditMark();
    VexCellGesture::GetInstance()->SetTimers(shared);
}

VexCell::~VexCell()
{
    // Detach comes first so that the channel can't notify a half-destroyed cell. The shared
    // objects are reached with PeekInstance and tested, since they may be gone before the last
    // cell is.
    Detach();
    UnregisterVexDragSource(m_token);
    if (VexCellShared* shared = VexCellShared::PeekInstance())
        shared->Release(this);
    if (VexCellGesture* gesture = VexCellGesture::PeekInstance())
        gesture->Forget(*this);
}

wxTimer& VexCell::GetPressTimer()
{
    return VexCellShared::GetInstance()->press;
}

wxTimer& VexCell::GetMenuTimer()
{
    return VexCellShared::GetInstance()->menu;
}

void VexCell::SetCell(Pavo::Cell* cell)
{
    m_cell = cell;
    Refresh(false);
}

void VexCell::ObserveChannel(Channel* channel)
{
    // Leaving the old channel first keeps the cell registered with one channel at most, even when
    // the same one is passed again. Null just ends the observing.
    Detach();
    m_channel = channel;
    if (m_channel)
        m_channel->AddObserver(this);
}

void VexCell::Detach()
{
    if (m_channel)
        m_channel->RemoveObserver(this);
    m_channel = nullptr;
}

// The common test before m_cell is used: there must be a cell and no project load under way. The
// handlers ask again at each step, as the answer can change between a press and what follows from
// it.
bool VexCell::Ready() const
{
    return m_cell && !ProjectGuard::IsBusy();
}

void VexCell::StartDrag(const wxPoint& pressPoint)
{
    if (!Ready())
        return;
    // The press point is in screen coordinates, but the choice between effect and visual compares
    // it with the cell's own size, so it is converted first.
    const std::optional<VexCellDrag> drag = ChooseCellDrag(m_cell, ScreenToClient(pressPoint), GetSize());
    if (!drag)
        return;
    const wxDragResult result = StartVexDrag(this, drag->kind, drag->text, true);
    if (drag->kind == kVexDataVisual)
        TraceDebug(L"Drag result=%d", int(result));
}

std::unique_ptr<wxMenu> VexCell::CreateMenu()
{
    auto menu = std::make_unique<wxMenu>();
    menu->Append(kClearVisual, wxGetTranslation(wxS("Clear Visual")));
    menu->Append(kClearEffect, wxGetTranslation(wxS("Clear Effect")));
    menu->Append(kResetCell, wxGetTranslation(wxS("Reset Cell")));
    menu->AppendSeparator();
    menu->Append(kImportBank, wxGetTranslation(wxS("Import bank...")));
    menu->Append(kExportBank, wxGetTranslation(wxS("Export bank...")));
    menu->Append(kClearBank, wxGetTranslation(wxS("Clear bank")));
    return menu;
}

void VexCell::ShowMenu()
{
    if (!Ready())
        return;
    const std::unique_ptr<wxMenu> menu = CreateMenu();
    // The popup position is relative to this window, so the pointer's screen position is
    // converted, then moved 3 pixels to the right.
    const wxPoint at = ScreenToClient(VexCellGesture::GetInstance()->PointerPosition()) + wxPoint(3, 0);
    PopupMenuWithoutTip(*menu, at);
}

void VexCell::ClearVisual()
{
    // m_cell is not tested here. OnMenu asks Ready before calling, and the trash checks both the
    // cell and the project guard; a new caller has to do the same.
    PVApplication* app = PVApplication::GetInstance();
    app->SetCellVisual(m_cell, nullptr);
    app->SetCellParams(m_cell, CellParams(), kChangeAllButSegment);
}

void VexCell::ClearEffect()
{
    PVApplication::GetInstance()->SetCellEffect(m_cell, nullptr);
}

// Puts the dropped item into the cell and then makes the cell current. A visual that fails to load
// returns early, so the current cell stays as it was; a named visual also brings up a message,
// while shell files fail silently.
void VexCell::OnDrop(VexRecieverDataObject& record)
{
    if (!Ready())
        return;
    PVApplication* app = PVApplication::GetInstance();
    switch (record.GetKind()) {
    case kVexDataVisual:
        if (!app->SetCellVisual(m_cell, record.GetText().c_str())) {
            Dialogs::Current().MessageBox(LoadFailure(record.GetText()), wxS("Sorvex Pavo"), wxOK | wxICON_INFORMATION,
                                          wxGetTopLevelParent(this));
            return;
        }
        break;
    case kVexDataEffect:
        app->SetCellEffect(m_cell, record.GetText().c_str());
        break;
    case kVexDataFiles:
        // Only the first of several files is used. The empty test has to come first, because
        // front() on an empty list is undefined.
        if (record.GetFiles().empty() || !app->SetCellVisual(m_cell, record.GetFiles().front().c_str()))
            return;
        break;
    default:
        return;
    }
    app->SetCurrentCell(m_cell);
}

void VexCell::Update(Observable* source, ObservableData*)
{
    // The test of m_channel keeps a null source from matching a cell that observes nothing. The
    // value is read from the channel, not from the notification's data.
    if (m_channel && source == m_channel)
        VexCellGesture::GetInstance()->ChannelChanged(*this, m_channel->GetValue());
}

void VexCell::DrawEmpty(wxDC& dc, const wxSize& size)
{
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(GetForegroundColour(), 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(0, 0, size.x, size.y);
}

// Paints in layers, from the back: picture or empty look, effect icon, frame, edit mark. The
// tooltip text is gathered along the way and set at the end, so it describes the same state as the
// picture.
void VexCell::Draw(wxDC& dc)
{
    const wxSize size = GetClientSize();
    // Whole-pixel frames: smoothed, their corners would take in the colour beside them.
    if (wxGraphicsContext* context = dc.GetGraphicsContext())
        context->SetAntialiasMode(wxANTIALIAS_NONE);
    if (!Ready()) {
        DrawEmpty(dc, size);
        return;
    }
    // The cell counts as playing only if its own deck holds it; this one flag drives both the grey
    // picture and the red frame.
    const bool playing = EngineAdapter::GetInstance()->GetDeckCell(m_deck) == m_cell;
    std::wstring tip;
    if (VisualSource* visual = m_cell->GetVisual()) {
        const std::wstring& path = visual->GetPath().GetFullPath();
        tip = L"Visual: " + path;
        // Files get the player's name and size, such as (640x480), and any extra information; of
        // the # sources, only live ones get a size line.
        if (!BeginsWith(path, L"#")) {
            tip += L"\n" + visual->GetPlayerName() +
                   FormatWideString(L" (%dx%d)", int(visual->GetWidth()), int(visual->GetHeight()));
            const std::wstring info = visual->GetInfo();
            if (!info.empty())
                tip += L"\n" + info;
        } else if (visual->GetKind() == VisualKindLive) {
            tip += FormatWideString(L"\nRes: %dx%d\n", int(visual->GetWidth()), int(visual->GetHeight()));
        }
        // A still decoded aside has no thumbnail yet: asking would wait for it here.
        PixelBuffer* thumbnail =
            m_pictureWait.Ready(visual, [this] { Refresh(false); }) ? visual->GetThumbnailFrame() : nullptr;
        BlitterService* blitter = BlitterService::Get();
        // The size test matters because a window can be laid out with no width or height, and
        // wxImage can't hold such a picture.
        if (thumbnail && blitter && size.x > 0 && size.y > 0) {
            wxImage image(size.x, size.y, true);
            blitter->ToImage(thumbnail, image);
            // Has to happen before the conversion to wxBitmap, as the pixels are changed directly
            // in the image.
            if (playing)
                MakeGrey(image);
            dc.DrawBitmap(wxBitmap(image), 0, 0, false);
        } else {
            dc.DrawRectangle(0, 0, size.x, size.y);
        }
    } else {
        DrawEmpty(dc, size);
    }
    if (Effect* effect = m_cell->GetEffect()) {
        tip += L"\nEffect: " + std::wstring(effect->GetName());
        // The icon stays 2 pixels clear of the edges: a 16 by 16 icon in an 80 by 60 cell lands at
        // 62, 42, which fits the corner where ChooseCellDrag picks the effect.
        if (wxBitmap* icon = effect->GetBitmap(0); icon && icon->IsOk())
            dc.DrawBitmap(*icon, size.x - icon->GetWidth() - 2, size.y - icon->GetHeight() - 2, true);
    }
    const CellParams& params = m_cell->GetParams();
    // With both modes at 0 the tooltip has no mode line; if either differs, both names are shown.
    if (params.blendingMode != 0 || params.maskingMode != 0)
        tip += std::wstring(L"\nMode: ") + BlendingModeName(params.blendingMode) + L"/" +
               MaskingModeName(params.maskingMode);
    // The frame comes after the picture, which would otherwise cover it, and the transparent brush
    // keeps the inside visible.
    dc.SetPen(wxPen(playing ? wxColour(255, 0, 0) : GetForegroundColour(), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    const wxBitmap& mark = VexCellShared::GetInstance()->EditMark();
    if (PVApplication::GetInstance()->GetCurrentCell() == m_cell && mark.IsOk())
        dc.DrawBitmap(mark, 2, 2, true);
    SetTip(tip);
}

void VexCell::OnSize(wxSizeEvent& event)
{
    Refresh(false);
    event.Skip();
}

void VexCell::OnLeftDown(wxMouseEvent&)
{
    if (!Ready())
        return;
    VexCellGesture::GetInstance()->LeftDown(*this);
    SetFocus();
}

void VexCell::OnLeftUp(wxMouseEvent&)
{
    // Passed on without asking Ready: the gesture must stop its press timer and drop a pending
    // drag even if a project began to load since the press.
    VexCellGesture::GetInstance()->LeftUp(*this);
}

void VexCell::OnMotion(wxMouseEvent& event)
{
    // Sent for every movement; the gesture ignores it unless this cell has a drag waiting and the
    // button is still down.
    VexCellGesture::GetInstance()->Motion(*this, event.LeftIsDown());
}

void VexCell::OnRightDown(wxMouseEvent&)
{
    if (!Ready())
        return;
    VexCellGesture::GetInstance()->RightDown(*this);
    SetFocus();
}

void VexCell::OnRightUp(wxMouseEvent&)
{
    VexCellGesture::GetInstance()->RightUp(*this);
}

// The wheel over a cell scrolls nothing behind it.
void VexCell::OnWheel(wxMouseEvent&) {}

void VexCell::OnPressTimer(wxTimerEvent&)
{
    // Arrives here because Start made this cell the timer's owner, so the cell that was pressed is
    // the one passed on.
    VexCellGesture::GetInstance()->PressTimer(*this);
}

void VexCell::OnMenuTimer(wxTimerEvent&)
{
    VexCellGesture::GetInstance()->MenuTimer(*this);
}

void VexCell::OnMenu(wxCommandEvent& event)
{
    // Checked again although ShowMenu did so, since the command comes later than the opening of
    // the menu.
    if (!Ready())
        return;
    PVApplication* app = PVApplication::GetInstance();
    switch (event.GetId()) {
    case kClearVisual:
        ClearVisual();
        break;
    case kClearEffect:
        ClearEffect();
        break;
    case kResetCell:
        ClearVisual();
        ClearEffect();
        break;
    case kImportBank:
        // The bank commands go by deck, not by cell, so they act the same from any cell of that
        // deck.
        app->ImportBank(m_deck);
        break;
    case kExportBank:
        app->ExportBank(m_deck);
        break;
    case kClearBank:
        app->ClearBank(m_deck);
        break;
    default:
        break;
    }
}

void VexCell::OnEnter(wxMouseEvent& event)
{
    InformationManager::GetInstance()->SetInfo(this, kCellTopic);
    // Skip lets other handlers see the event too; OnLeave does the same and clears the topic set
    // here.
    event.Skip();
}

void VexCell::OnLeave(wxMouseEvent& event)
{
    InformationManager::GetInstance()->ClearInfo(this, kCellTopic);
    event.Skip();
}
