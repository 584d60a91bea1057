// The project family: the project, its banks, the persistency service, the
// recent projects, the project loading command and the automation. It uses the
// top of engine/ only.

// The project: sixteen banks of nine cells, owned in list order (bank i is
// number i), and the bank each deck shows (deck 0 is deck A). It is the part
// "PROJECT" of the project file. One project exists at a time: a new project,
// and every load, start from a fresh one made after DestroyInstance.
//
// Contract: no lock. The user-interface thread, or the project-loading thread
// while the engine is stopped and the main window disabled.
#pragma once

#include "core/SimpleList.h"
#include "core/Singleton.h"
#include "engine/project/Bank.h"
#include "engine/project/PersistencyService.h"

#include <string>
#include <vector>

class VisualSource;

class Project : public T_Singleton<Project>, public T_SimpleList<Bank>, public Persistent {
public:
    static constexpr int kBankCount = 16;

    // Leaves the persistence service's list and deletes the project; the next
    // GetInstance makes a fresh one.
    static void DestroyInstance();

    // Deck 0's slot, or deck B's for any other value.
    BankSlot& GetDeckBank(int deck) { return m_decks[deck == 0 ? 0 : 1]; }
    int GetBankCount() const { return kBankCount; }

    // True when a cell of some bank holds the visual.
    bool UsesVisual(const VisualSource* visual);

    // One line per stored visual or effect of a cell that did not load, in
    // bank and cell order: "cell B:C: cannot load the visual 'P': why" and
    // "cell B:C: the effect 'N' is not in the effect library"; then one line
    // each for the banks past the sixteenth and the cells past the ninth of
    // their bank that the load left unread, with how many.
    std::vector<std::wstring> DescribeMissingMedia();

    // Every bank into the "PROJECT" element, in list order.
    void Save(XmlElement* element) override;
    // The element's children into banks 0, 1, ... until either runs out;
    // what is left over is counted.
    void Load(const Path& base, const XmlElement* element) override;

private:
    friend class T_Singleton<Project>;
    Project();

    BankSlot m_decks[2];
    int m_unreadBanks = 0; // elements past the sixteenth bank at the last load
    int m_unreadCells = 0; // elements past the ninth cell of their bank
};
