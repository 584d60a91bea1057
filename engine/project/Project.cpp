/*
 * Builds the fixed set of banks and passes saving, loading and searching on to them in list order.
 * The constructor also registers the project with the persistence service, which later calls Save
 * and Load here. Load matches elements to banks by position and counts the surplus, and
 * DescribeMissingMedia turns those counts and the cells' own records into lines, so it is asked
 * after a load.
 */
#include "engine/project/Project.h"

#include "core/text/WideFormat.h"
#include "core/xml/XmlNode.h"
#include "sources/VisualRefusal.h"

Project::Project() : T_SimpleList<Bank>(true, false), Persistent(L"PROJECT")
{
    for (int i = 0; i < kBankCount; ++i) {
        auto* bank = new Bank;
        bank->SetIndex(i);
        Append(bank);
        // Deck A starts on bank 0 and deck B on bank 1; the slots only point at banks the list
        // owns.
        if (i < 2)
            m_decks[i].Set(bank);
    }
}

void Project::DestroyInstance()
{
    Project* project = PeekInstance();
    if (!project)
        return;
    // Leaves the service's list while the object is still whole: the base destructor makes the
    // same call, but only after the Project part is gone.
    if (PersistencyService* service = PersistencyService::PeekInstance())
        service->Remove(project);
    SingletonRegistry::GetInstance().Remove(project, true);
}

bool Project::UsesVisual(const VisualSource* visual)
{
    // An empty cell's visual is null too, so without this test a null argument would match the
    // first empty cell.
    if (!visual)
        return false;
    IteratorPtr<Bank> it(CreateIterator());
    for (; !it->IsDone(); it->Next())
        for (int i = 0; i < Bank::kCellCount; ++i)
            if (it->Current()->GetCell(i)->GetVisual() == visual)
                return true;
    return false;
}

void Project::Save(XmlElement* element)
{
    IteratorPtr<Bank> it(CreateIterator());
    for (; !it->IsDone(); it->Next())
        it->Current()->Save(element);
}

void Project::Load(const Path& base, const XmlElement* element)
{
    // Reset here because the cell count is summed over the banks: banks with 10 and 11 children
    // give 1 + 2 = 3.
    m_unreadBanks = m_unreadCells = 0;
    IteratorPtr<Bank> it(CreateIterator());
    const XmlElement* child = element->FirstChildElement();
    for (; !it->IsDone() && child; it->Next(), child = child->NextSiblingElement())
        m_unreadCells += it->Current()->Load(base, child);
    // With 18 children, 16 fill the banks and 2 are counted here.
    for (; child; child = child->NextSiblingElement())
        ++m_unreadBanks;
}

std::vector<std::wstring> Project::DescribeMissingMedia()
{
    std::vector<std::wstring> lines;
    IteratorPtr<Bank> it(CreateIterator());
    // Both numbers count from zero: the third cell of the second bank is reported as "cell 1:2".
    for (int bank = 0; !it->IsDone(); it->Next(), ++bank)
        for (int index = 0; index < Bank::kCellCount; ++index) {
            const Pavo::Cell* cell = it->Current()->GetCell(index);
            const std::wstring& visual = cell->GetMissingSourcePath();
            if (!visual.empty())
                lines.push_back(FormatWideString(L"cell %d:%d: cannot load the visual '%ls': %ls", bank, index, visual,
                                                 WhyVisualNotLoaded(visual)));
            if (!cell->GetMissingEffectName().empty())
                lines.push_back(FormatWideString(L"cell %d:%d: the effect '%ls' is not in the effect library", bank,
                                                 index, cell->GetMissingEffectName()));
        }
    if (m_unreadBanks > 0)
        lines.push_back(FormatWideString(L"%d banks past the sixteenth are not read: a project holds %d banks",
                                         m_unreadBanks, kBankCount));
    if (m_unreadCells > 0)
        lines.push_back(FormatWideString(L"%d cells past the ninth of their bank are not read: a bank holds %d cells",
                                         m_unreadCells, Bank::kCellCount));
    return lines;
}
