/*
 * Keeps a fixed set of banks, made in the constructor, and walks them in list order to search,
 * save and load. Load pairs elements with banks by position, so it relies on the order in which
 * Save wrote them.
 */
#include "engine/Project.h"

#include "core/XmlNode.h"

Project::Project() : T_SimpleList<Bank>(true, false), Persistent(L"PROJECT")
{
    for (int i = 0; i < kBankCount; ++i) {
        auto* bank = new Bank;
        bank->SetIndex(i);
        Append(bank);
        if (i < 2)
            m_decks[i].Set(bank);
    }
}

void Project::DestroyInstance()
{
    Project* project = PeekInstance();
    if (!project)
        return;
    // Taken out of the service first, which could otherwise keep a pointer to a project that is
    // gone.
    if (PersistencyService* service = PersistencyService::PeekInstance())
        service->Remove(project);
    SingletonRegistry::GetInstance().Remove(project, true);
}

bool Project::UsesVisual(const VisualSource* visual)
{
    // Without this test a cell that has no visual could match null.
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
    IteratorPtr<Bank> it(CreateIterator());
    const XmlElement* child = element->FirstChildElement();
    // The shorter side ends the loop: with three elements, only the first three banks are loaded.
    for (; !it->IsDone() && child; it->Next(), child = child->NextSiblingElement())
        it->Current()->Load(base, child);
}
