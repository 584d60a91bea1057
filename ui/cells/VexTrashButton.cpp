/*
 * Clears the visual or effect of the cell a drag came from. The record's token leads back to the
 * source widget, which then does the clearing itself.
 */
#include "ui/cells/VexTrashButton.h"

#include "engine/project/ProjectGuard.h"
#include "ui/InformationManager.h"
#include "ui/cells/VexCell.h"

namespace {

constexpr HelpTopic kTrashTopic = 16;

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(VexTrashButton, VexStaticBitmap);

wxBEGIN_EVENT_TABLE(VexTrashButton, VexStaticBitmap)
    EVT_ENTER_WINDOW(VexTrashButton::OnEnter)
    EVT_LEAVE_WINDOW(VexTrashButton::OnLeave)
wxEND_EVENT_TABLE()

void VexTrashButton::OnDrop(VexRecieverDataObject& record)
{
    // A token names a cell only during the drag this process runs: another
    // program's record cannot point the trash at a cell.
    const std::uint32_t token = record.GetSourceToken();
    // Zero is refused by itself, so it can't pass by equalling a running token that is zero too.
    if (token == 0 || token != RunningVexDragToken() || ProjectGuard::IsBusy())
        return;
    // The cast gives null for a source that isn't a VexCell. The cell inside must be tested here
    // too, since ClearVisual and ClearEffect don't.
    auto* cell = dynamic_cast<VexCell*>(FindVexDragSource(token));
    if (!cell || !cell->GetCell())
        return;
    if (record.GetKind() == kVexDataVisual)
        cell->ClearVisual();
    else if (record.GetKind() == kVexDataEffect)
        cell->ClearEffect();
}

void VexTrashButton::OnEnter(wxMouseEvent& event)
{
    InformationManager::GetInstance()->SetInfo(this, kTrashTopic);
    event.Skip();
}

void VexTrashButton::OnLeave(wxMouseEvent& event)
{
    InformationManager::GetInstance()->ClearInfo(this, kTrashTopic);
    event.Skip();
}
