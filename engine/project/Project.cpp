#include "engine/project/Project.h"

#include "core/files/Path.h"
#include "core/files/RegularFile.h"
#include "core/text/WideFormat.h"
#include "core/xml/XmlNode.h"
#include "sources/PictureLimits.h"

namespace {

// What is wrong with a stored visual that no loader took.
std::wstring WhyNotLoaded(const std::wstring& stored)
{
    if (!stored.empty() && stored[0] == L'#')
        return L"no such source";
    Path path(stored);
    switch (path.GetEntryKind()) {
    case EntryMissing:
        if (!path.IsInArchive() && IsSpecialFile(path.GetFullPath()))
            return L"it is not a regular file (a device or a named pipe): nothing is read from it";
        return L"the file does not exist";
    case EntryFolder: return L"the folder holds nothing that can be played";
    case EntryFile: break;
    }
    // A refusal for the picture's size is the reason every loader gave.
    const std::wstring refused = GetPictureRefusal(path.GetFullPath());
    if (!refused.empty())
        return refused;
    return L"no loader can read the file: it is empty, damaged or of a kind not played";
}

} // namespace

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
    if (PersistencyService* service = PersistencyService::PeekInstance())
        service->Remove(project);
    SingletonRegistry::GetInstance().Remove(project, true);
}

bool Project::UsesVisual(const VisualSource* visual)
{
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
    for (; !it->IsDone() && child; it->Next(), child = child->NextSiblingElement())
        it->Current()->Load(base, child);
}

std::vector<std::wstring> Project::DescribeMissingMedia()
{
    std::vector<std::wstring> lines;
    IteratorPtr<Bank> it(CreateIterator());
    for (int bank = 0; !it->IsDone(); it->Next(), ++bank)
        for (int index = 0; index < Bank::kCellCount; ++index) {
            const Pavo::Cell* cell = it->Current()->GetCell(index);
            const std::wstring& visual = cell->GetMissingSourcePath();
            if (!visual.empty())
                lines.push_back(FormatWideString(L"cell %d:%d: cannot load the visual '%ls': %ls", bank, index, visual,
                                                 WhyNotLoaded(visual)));
            if (!cell->GetMissingEffectName().empty())
                lines.push_back(FormatWideString(L"cell %d:%d: the effect '%ls' is not in the effect library", bank,
                                                 index, cell->GetMissingEffectName()));
        }
    return lines;
}
