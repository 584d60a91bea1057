// The cells family: the cells, their gesture, the trash, and the bank widget
// with its model. It uses the top of ui/ (drag and drop, dialogs) and the
// trash's picture control of ui/controls.

// One of the eighteen cell widgets (nine per deck): it shows a cell of the
// bank its deck shows (thumbnail, grey while its deck plays it, red frame
// then, the edit mark on the current cell, the effect's icon in the
// bottom-right corner), plays it by mouse and controller (VexCellGesture),
// offers the cell menu, and takes visuals, effects and shell files dropped
// on it.
//
// Contract: user-interface thread only. The main window gives each cell its
// deck, a drop target and the controller channel named after its layout id,
// sets its cell whenever the deck shows another bank, gives it null before
// the project goes, and calls Detach before the control room deletes its
// channels. While a project loads the cell shows its empty look and ignores
// gestures, menu commands, drops and channel changes.
#pragma once

#include "core/Observable.h"
#include "ui/cells/VexCellGesture.h"
#include "ui/PictureWait.h"
#include "ui/VexControl.h"
#include "ui/VexDropTarget.h"

#include <cstdint>
#include <memory>

class Channel;
class wxMenu;
class wxTimer;
class wxTimerEvent;

namespace Pavo {
class Cell;
}

class VexCell : public VexControl, public Observer, public VexDropWindow, public VexCellGestureHost {
public:
    enum MenuId { kClearVisual = 1, kClearEffect, kResetCell, kImportBank, kExportBank, kClearBank };

    VexCell();
    ~VexCell() override;

    void SetCell(Pavo::Cell* cell);
    Pavo::Cell* GetCell() const override { return m_cell; }
    void SetDeck(std::int32_t deck) { m_deck = deck; }
    std::int32_t GetDeck() const override { return m_deck; }
    // Observes the channel, leaving the one observed before.
    void ObserveChannel(Channel* channel);
    // Stops observing the channel.
    void Detach();
    // The serial number that names the cell in a drag's record.
    std::uint32_t GetToken() const { return m_token; }

    void Trigger() { VexCellGesture::Trigger(*this); }
    void StartDrag(const wxPoint& pressPoint) override;
    void ShowMenu() override;
    // The cell menu: ids 1 to 6 with a separator after the third.
    static std::unique_ptr<wxMenu> CreateMenu();
    void ClearVisual();
    void ClearEffect();

    void OnDrop(VexRecieverDataObject& record) override;
    void Update(Observable* source, ObservableData* data) override;

    // Paints the cell and sets its tooltip.
    void Draw(wxDC& dc) override;

    // The process-wide timers of the cells, made on first use; tests fire
    // them by hand with Notify.
    static wxTimer& GetPressTimer();
    static wxTimer& GetMenuTimer();

    bool AcceptsFocus() const override { return true; }

private:
    bool Ready() const;
    void DrawEmpty(wxDC& dc, const wxSize& size);

    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnPressTimer(wxTimerEvent& event);
    void OnMenuTimer(wxTimerEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

    Pavo::Cell* m_cell = nullptr;
    std::int32_t m_deck = 0;
    Channel* m_channel = nullptr;
    std::uint32_t m_token = 0;
    // Draws the cell again once its still picture decoded aside is there.
    PictureWait m_pictureWait;

    wxDECLARE_DYNAMIC_CLASS(VexCell);
    wxDECLARE_EVENT_TABLE();
};
