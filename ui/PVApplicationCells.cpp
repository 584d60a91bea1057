// The application object's changes to cells, banks, the background and the
// master effect: each goes to the engine and then to the main window.
#include "ui/PVApplication.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "core/files/Path.h"
#include "core/Trace.h"
#include "effects/EffectLibrary.h"
#include "engine/project/Bank.h"
#include "engine/EngineAdapter.h"
#include "engine/project/ProjectGuard.h"
#include "engine/project/Project.h"
#include "sources/cameras/Camera.h"
#include "sources/VisualLibrary.h"
#include "sources/VisualRefusal.h"
#include "sources/VisualSource.h"
#include "ui/MainView.h"

#include <wx/menu.h>

namespace {

// Sent to the engine whenever a cell's visual or effect is replaced or cleared; SetCellParams
// passes its caller's narrower mask instead.
constexpr CellParamsChange kEveryChange = 0xFFFF;

bool IsDeck(std::int32_t deck)
{
    return deck == 0 || deck == 1;
}

// Writes through the reference straight into the caller's parameter. When the control room has no
// channel of that name, the parameter keeps its value.
void SetChannelValue(const wchar_t* name, float& parameter)
{
    if (Channel* channel = ControlRoom::GetInstance()->FindChannel(name))
        parameter = channel->GetValue();
}

} // namespace

// Asks the project on each call, so the answer follows ShowBankOnDeck at once. It may be null,
// which callers that use the bank must test.
Bank* PVApplication::ShownBank(std::int32_t deck)
{
    return Project::GetInstance()->GetDeckBank(deck).Get();
}

void PVApplication::TriggerCell(std::int32_t deck, Pavo::Cell* cell)
{
    // The deck number is checked here because it indexes m_deckBanks below.
    if (ProjectGuard::IsBusy() || !IsDeck(deck))
        return;
    // Remembers the bank shown at the moment of the trigger. If deck 1 is triggered with one bank
    // and then shows another, GetDeckBank(1) still names the first until the next trigger or
    // ResetProject.
    m_deckBanks[deck] = ShownBank(deck);
    EngineAdapter::GetInstance()->TriggerCell(deck, cell);
    if (m_view)
        m_view->RefreshDeck(deck);
}

void PVApplication::StopDeck(std::int32_t deck)
{
    if (ProjectGuard::IsBusy())
        return;
    EngineAdapter::GetInstance()->StopDeck(deck);
    if (m_view)
        m_view->RefreshDeck(deck);
}

// Null is accepted and leaves nothing selected; cut, copy and paste then do nothing.
void PVApplication::SetCurrentCell(Pavo::Cell* cell)
{
    if (ProjectGuard::IsBusy())
        return;
    m_currentCell = cell;
    if (m_view)
        m_view->ShowCurrentCell();
}

// A null path clears the visual and counts as a change. A path that cannot be loaded leaves the
// cell's old visual in place and returns false, as do a busy project and a null cell.
bool PVApplication::SetCellVisual(Pavo::Cell* cell, const wchar_t* path)
{
    if (ProjectGuard::IsBusy() || !cell)
        return false;
    m_modified = true;
    bool changed = true;
    if (path) {
        Path file(path);
        if (VisualSource* visual = VisualLibrary::GetInstance()->LoadVisual(file)) {
            TraceDebug(L"Updating cell %x with movie %ls", static_cast<const void*>(cell), visual->GetPath().GetFullPath());
            cell->SetVisual(visual);
            // In this file the first flag goes with a changed visual and the second with a changed
            // effect. The third is true for a newly loaded visual and for cut and paste, and false
            // when a visual is only cleared or only the effect changes.
            EngineAdapter::GetInstance()->UpdateCell(cell, true, false, true, kEveryChange);
        } else {
            changed = false;
        }
    } else {
        cell->ClearVisual();
        EngineAdapter::GetInstance()->UpdateCell(cell, true, false, false, kEveryChange);
    }
    if (m_view)
        m_view->RefreshCell(cell, false);
    return changed;
}

// Null removes the effect, while a name the library does not know keeps the one the cell has.
void PVApplication::SetCellEffect(Pavo::Cell* cell, const wchar_t* name)
{
    if (ProjectGuard::IsBusy() || !cell)
        return;
    m_modified = true;
    if (name) {
        if (Effect* effect = EffectLibrary::GetInstance()->FindEffect(name)) {
            TraceDebug(L"Updating cell %x with effect %ls", static_cast<const void*>(cell), name);
            cell->SetEffect(effect);
            EngineAdapter::GetInstance()->UpdateCell(cell, false, true, false, kEveryChange);
        }
    } else {
        cell->ClearEffect();
        EngineAdapter::GetInstance()->UpdateCell(cell, false, true, false, kEveryChange);
    }
    if (m_view)
        m_view->RefreshCell(cell, true);
}

// The cell takes the whole parameter set, and the mask only tells the engine which of them to look
// at. Unlike the visual and effect setters, this one asks the window for no repaint.
void PVApplication::SetCellParams(Pavo::Cell* cell, const CellParams& params, CellParamsChange changes)
{
    if (ProjectGuard::IsBusy() || !cell)
        return;
    m_modified = true;
    cell->SetParams(params);
    EngineAdapter::GetInstance()->UpdateCellParams(cell, changes);
}

// Null takes the background away. A path that does not load leaves the current background as it
// is, and is traced unless it is empty.
void PVApplication::SetBackground(const wchar_t* path)
{
    if (!path) {
        EngineAdapter::GetInstance()->SetBackground(nullptr);
        return;
    }
    Path file(path);
    if (VisualSource* visual = VisualLibrary::GetInstance()->LoadVisual(file)) {
        TraceDebug(L"Setting background to %ls", visual->GetPath().GetFullPath());
        EngineAdapter::GetInstance()->SetBackground(visual);
    } else if (*path) {
        // The loaders stay quiet about a file none of them opens.
        TraceLog(L"The background %ls could not be opened: %ls", file.GetFullPath(), WhyVisualNotLoaded(path));
    }
}

void PVApplication::SetMasterEffect(const wchar_t* name)
{
    // An unknown name ends up as null, just like no name, so it removes the master effect;
    // SetCellEffect keeps the old effect in that case.
    Effect* effect = name ? EffectLibrary::GetInstance()->FindEffect(name) : nullptr;
    EngineAdapter::GetInstance()->SetMasterFX(effect);
    RefreshMasterEffectPanel();
}

void PVApplication::RefreshMasterEffectPanel()
{
    if (m_view)
        m_view->UpdateMasterEffectPanel();
}

void PVApplication::TakeIntoClipboard(const Pavo::Cell& cell)
{
    // Emptied first, because the visual and the effect are only set when the cell has them;
    // otherwise those of an earlier copy would remain.
    m_clipboard.Reset();
    if (cell.GetVisual()) {
        m_clipboard.SetVisual(cell.GetVisual());
        ObserveLibrary();
    }
    if (cell.GetEffect())
        m_clipboard.SetEffect(cell.GetEffect());
    m_clipboard.SetParams(cell.GetParams());
}

void PVApplication::CopyCell()
{
    if (ProjectGuard::IsBusy() || !m_currentCell)
        return;
    TakeIntoClipboard(*m_currentCell);
}

void PVApplication::CutCell()
{
    if (ProjectGuard::IsBusy() || !m_currentCell)
        return;
    m_modified = true;
    // The copy has to be taken before the Reset below empties the cell. The emptied cell stays
    // selected, so a paste straight after a cut restores it.
    TakeIntoClipboard(*m_currentCell);
    m_currentCell->Reset();
    EngineAdapter::GetInstance()->UpdateCell(m_currentCell, true, true, true, kEveryChange);
    if (m_view)
        m_view->RefreshCell(m_currentCell, false);
}

void PVApplication::PasteCell()
{
    if (ProjectGuard::IsBusy() || !m_currentCell)
        return;
    m_modified = true;
    Pavo::Cell* cell = m_currentCell;
    // Paste replaces the whole cell and merges nothing: a clipboard with an effect but no visual
    // removes the cell's visual.
    if (m_clipboard.GetVisual())
        cell->SetVisual(m_clipboard.GetVisual());
    else
        cell->ClearVisual();
    if (m_clipboard.GetEffect())
        cell->SetEffect(m_clipboard.GetEffect());
    else
        cell->ClearEffect();
    cell->SetParams(m_clipboard.GetParams());
    if (m_view)
        m_view->RefreshCell(cell, false);
    EngineAdapter::GetInstance()->UpdateCell(cell, true, true, true, kEveryChange);
    if (m_view)
        m_view->RefreshCell(cell, false);
}

void PVApplication::Update(Observable*, ObservableData* data)
{
    auto* event = dynamic_cast<VisualLibraryEvent*>(data);
    if (!event)
        return;
    // Paste must never bring back a visual the library has let go of.
    if (event->GetCode() == VisualLibraryEvent::kCleared ||
        (event->GetCode() == VisualLibraryEvent::kRemoving && event->GetVisual() &&
         event->GetVisual() == m_clipboard.GetVisual()))
        m_clipboard.ClearVisual();
}

void PVApplication::ClearBank(std::int32_t deck)
{
    if (ProjectGuard::IsBusy() || !IsDeck(deck))
        return;
    m_modified = true;
    Bank* bank = ShownBank(deck);
    if (!bank)
        return;
    EngineAdapter* engine = EngineAdapter::GetInstance();
    // Both decks are compared with each cell, since a bank can be playing on a deck that now shows
    // another one. A playing cell is stopped before Clear empties the bank under it.
    for (int i = 0; i < Bank::kCellCount; ++i) {
        Pavo::Cell* cell = bank->GetCell(i);
        for (std::int32_t playing = 0; playing < 2; ++playing)
            if (engine->GetDeckCell(playing) == cell)
                engine->StopDeck(playing);
    }
    bank->Clear();
    if (m_view)
        m_view->RefreshAll();
}

void PVApplication::ShowBankOnDeck(std::int32_t deck, Bank* bank)
{
    if (ProjectGuard::IsBusy() || !IsDeck(deck))
        return;
    // A reference to the project's own slot, so Set below changes the project. The engine is not
    // told: a cell that is playing goes on when its deck shows another bank.
    BankSlot& slot = Project::GetInstance()->GetDeckBank(deck);
    if (slot.Get() == bank)
        return;
    slot.Set(bank);
    if (m_view)
        m_view->ShowBank(deck, bank);
}

// Copies the control room's two effect values into the cell playing on the deck: deck 0 reads the
// FXA channels, deck 1 the FXB ones. The window is repainted only if that cell is also the
// selected one.
void PVApplication::UpdateDeckFX(std::int32_t deck)
{
    if (ProjectGuard::IsBusy() || !IsDeck(deck))
        return;
    Pavo::Cell* cell = EngineAdapter::GetInstance()->GetDeckCell(deck);
    if (!cell)
        return;
    CellParams& params = cell->GetParams();
    SetChannelValue(deck == 0 ? L"FXA_CC_1" : L"FXB_CC_1", params.fxParam1);
    SetChannelValue(deck == 0 ? L"FXA_CC_2" : L"FXB_CC_2", params.fxParam2);
    if (cell == m_currentCell && m_view)
        m_view->ShowCurrentCell();
    m_modified = true;
}

// The order matters: the engine drops its graph and the library its visuals while the cells still
// exist, then the widgets let go, and only then is the project deleted. The pointers kept here
// would dangle after that, so they are cleared before RefreshAll can read them.
void PVApplication::ResetProject()
{
    EngineAdapter::GetInstance()->ResetGraph();
    VisualLibrary::GetInstance()->Clear();
    // The widgets let go of the cells and banks before they are deleted.
    if (m_view)
        m_view->ForgetProject();
    Project::DestroyInstance();
    m_currentCell = nullptr;
    m_deckBanks[0] = m_deckBanks[1] = nullptr;
    m_modified = false;
    m_clipboard.Reset();
    if (m_view)
        m_view->RefreshAll();
}

void PVApplication::PurgeVisuals()
{
    TraceDebug(L"Purging visuals...");
    // Emptied before the purge so that the clipboard names no visual the library may drop. A paste
    // afterwards clears the selected cell's visual and effect.
    m_clipboard.Reset();
    VisualLibrary::GetInstance()->Purge();
}

void PVApplication::AppendCameraMenu(wxMenu* menu, Camera* camera)
{
    static const wchar_t* const kPages[] = {L"Setup Filter...", L"Setup Pin...", L"Select Input...", L"TV Tuner..."};
    if (!menu || !camera)
        return;
    // The item's id is the page number, which starts at 1 while the array starts at 0: page 3
    // takes kPages[2], "Select Input...". A page the camera lacks leaves a gap, and the other ids
    // do not move up.
    for (int page = 1; page <= 4; ++page)
        if (camera->HasSetupPage(page))
            menu->Append(page, kPages[page - 1], L"");
}
