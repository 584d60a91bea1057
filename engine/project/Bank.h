// A bank: nine cells held inline, and the bank's number in the project. Its
// XML element "BANK" holds the nine "CELL" elements in order; the number is
// not stored, it follows from the element's place in the file.
//
// Contract: as cells, no lock.
#pragma once

#include "engine/Cell.h"

#include <cstdint>

class Bank {
public:
    static constexpr int kCellCount = 9;

    Bank() = default;
    virtual ~Bank() = default;

    void SetIndex(std::int32_t index) { m_index = index; }
    std::int32_t GetIndex() const { return m_index; }

    // Cell index modulo 9, a negative index counting back from cell 8.
    Pavo::Cell* GetCell(int index);

    // Every cell loses its visual and its effect and gets default parameters.
    void Clear();

    // Appends a "BANK" element with the nine cells to the parent.
    void Save(XmlNode* parent) const;
    // Reads the first nine child elements, whatever their names, into cells
    // 0 to 8; with fewer, the remaining cells keep what they hold. Returns
    // how many child elements past the ninth were left unread.
    int Load(const Path& base, const XmlElement* element);

private:
    Pavo::Cell m_cells[kCellCount];
    std::int32_t m_index = 0;
};

// The bank a deck shows; not owned.
class BankSlot {
public:
    void Set(Bank* bank) { m_bank = bank; }
    Bank* Get() const { return m_bank; }

private:
    Bank* m_bank = nullptr;
};
