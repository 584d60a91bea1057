// What the application object asks of the main window: building its user
// interface, the start-up event, and repainting after a change made to the
// cells, the banks, the background or the master effect. The main window
// implements it; tests give a frame of their own.
//
// Contract: user-interface thread. The window is owned by wxWidgets, not by
// the application object, and outlives every call made through this view.
#pragma once

#include <string>

class Bank;
class wxFrame;

namespace Pavo {
class Cell;
}

class MainView {
public:
    virtual ~MainView() = default;

    // The main window itself.
    virtual wxFrame* GetFrame() = 0;

    // Builds the controls, the libraries and the controller set-up; false
    // ends start-up.
    virtual bool InitUI() = 0;
    // Queues the start-up event, which opens the start file when there is one
    // (else offers the start-up dialog) and starts the engine.
    virtual void PostStartupEvent(const std::wstring& startFile) = 0;

    // The deck's cell row and effect-parameter labels.
    virtual void RefreshDeck(int deck) = 0;
    // The widgets that show this cell; with deckLabels also the
    // effect-parameter labels of a deck playing it.
    virtual void RefreshCell(Pavo::Cell* cell, bool deckLabels) = 0;
    // Everything that shows the project.
    virtual void RefreshAll() = 0;
    // Both decks' cell rows, and the cell parameter panel on the current cell.
    virtual void ShowCurrentCell() = 0;
    // The bank's cells on the deck's row.
    virtual void ShowBank(int deck, Bank* bank) = 0;
    virtual void UpdateMasterEffectPanel() = 0;

    // Opens a project file as the File menu does.
    virtual void OpenProjectFile(const std::wstring& path) = 0;
    // Ends a start-up dialog that is showing as if its close box was used.
    virtual void CloseStartupDialog() = 0;

    // Called before the project is destroyed: every widget that points at a
    // cell or bank of it drops that pointer.
    virtual void ForgetProject() = 0;
};
