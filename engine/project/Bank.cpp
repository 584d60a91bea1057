/*
 * Hands out cells by wrapped index and turns the bank into XML and back. Load pairs child elements
 * with cells by position alone, so the order Save writes is the format.
 */
#include "engine/project/Bank.h"

#include "core/xml/XmlNode.h"
#include "engine/project/LoadProjectCommand.h"

Pavo::Cell* Bank::GetCell(int index)
{
    // In C++ the remainder keeps the dividend's sign: -1 stays -1 and becomes cell 8, while 9
    // gives cell 0.
    const int wrapped = index % kCellCount;
    return &m_cells[wrapped < 0 ? wrapped + kCellCount : wrapped];
}

void Bank::Clear()
{
    for (Pavo::Cell& cell : m_cells)
        cell.Reset();
}

void Bank::Save(XmlNode* parent) const
{
    auto* bank = new XmlElement(L"BANK");
    for (const Pavo::Cell& cell : m_cells)
        cell.Save(bank);
    parent->LinkEndChild(bank);
}

int Bank::Load(const Path& base, const XmlElement* element)
{
    const XmlElement* child = element->FirstChildElement();
    // A cancelled load opens no more visuals: each may take seconds.
    for (int i = 0; i < kCellCount && child && !LoadProjectCommand::IsCancelled();
         ++i, child = child->NextSiblingElement())
        m_cells[i].Load(base, child);
    int unread = 0;
    // Ten children leave 1 unread; a cancelled load skips this count.
    for (; child && !LoadProjectCommand::IsCancelled(); child = child->NextSiblingElement())
        ++unread;
    return unread;
}
