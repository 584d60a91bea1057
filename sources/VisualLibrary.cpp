/*
 * Keeps an item for each visual the service creates and hands that visual out again when an equal
 * path is asked for. LoadVisual searches the list, then creates and appends; Clear, Purge and
 * RemoveIfUnused take items out, and an item's destructor closes its visual. The removing methods
 * first gather what must go and remove it after the iterator's scope has ended, so the list does
 * not change under a running iterator. Purge and RemoveIfUnused spare visuals still in use, while
 * Clear does not ask.
 */
#include "sources/VisualLibrary.h"

#include "core/files/Path.h"
#include "core/Trace.h"
#include "sources/cameras/Camera.h"
#include "sources/GeneratorFinder.h"
#include "sources/VisualSourceService.h"
#include "sources/VisualUsers.h"

#include <vector>

namespace {

bool IsPseudoPath(VisualSource* visual)
{
    return visual->GetPath().GetGivenPath().rfind(L"#", 0) == 0;
}

Path WithoutFinalSeparators(const Path& path)
{
    std::wstring text = path.GetGivenPath();
    if (text.rfind(L"#", 0) == 0)
        return path;
    // Stops at one character so that the root "/" survives; "/media/clips//" goes from 14
    // characters to 12.
    std::size_t end = text.size();
    while (end > 1 && text[end - 1] == L'/')
        --end;
    if (end == text.size())
        return path;
    Path trimmed(text.substr(0, end));
    // The new path is built from text alone, so the archive flag is carried over by hand.
    trimmed.SetInArchive(path.IsInArchive());
    return trimmed;
}

} // namespace

VisualLibraryItem::~VisualLibraryItem()
{
    m_visual->CloseIfOpen();
    if (!dynamic_cast<Camera*>(m_visual))
        delete m_visual;
}

VisualSource* VisualLibrary::LoadVisual(Path& given)
{
    Path path = WithoutFinalSeparators(given);
    {
        IteratorPtr<VisualLibraryItem> it(CreateIterator());
        for (; !it->IsDone(); it->Next())
            if (it->Current()->GetVisual()->GetPath() == path)
                return it->Current()->GetVisual();
    }
    const std::wstring text = path.GetFullPath();
    TraceDebug(L"Trying to load visual %ls", text.c_str());

    static const std::wstring kGeneratorPrefix = L"#generator:";
    VisualSource* visual = nullptr;
    // A bare "#generator:" without a name fails the size test and goes to the service like other
    // paths.
    if (text.size() > kGeneratorPrefix.size() && text.rfind(kGeneratorPrefix, 0) == 0) {
        GeneratorFinder* finder = GeneratorFinder::Get();
        visual = finder ? finder->FindGenerator(text.substr(kGeneratorPrefix.size())) : nullptr;
    } else {
        try {
            visual = VisualSourceService::GetInstance()->CreateSource(path);
            if (visual)
                Append(new VisualLibraryItem(visual));
        } catch (...) {
            TraceDebug(L"Got exception when loading visual");
            visual = nullptr;
        }
    }
    if (!visual)
        TraceDebug(L"Failed to load visual..");
    else if (text.rfind(L"#", 0) != 0)
        Announce(VisualLibraryEvent::kAdded, visual);
    return visual;
}

void VisualLibrary::Clear()
{
    std::vector<VisualLibraryItem*> doomed;
    {
        IteratorPtr<VisualLibraryItem> it(CreateIterator());
        for (; !it->IsDone(); it->Next())
            if (!IsPseudoPath(it->Current()->GetVisual()))
                doomed.push_back(it->Current());
    }
    for (VisualLibraryItem* item : doomed)
        Remove(item);
    Announce(VisualLibraryEvent::kCleared, nullptr);
}

void VisualLibrary::Purge()
{
    std::vector<VisualLibraryItem*> doomed;
    {
        IteratorPtr<VisualLibraryItem> it(CreateIterator());
        for (; !it->IsDone(); it->Next()) {
            VisualSource* visual = it->Current()->GetVisual();
            // Written for each item, so a mark left by an earlier purge does not count.
            it->Current()->SetMarked(visual->GetKind() != VisualKindLive && !IsInUse(visual));
            if (it->Current()->IsMarked())
                doomed.push_back(it->Current());
        }
    }
    for (VisualLibraryItem* item : doomed) {
        // Announced while the visual still exists, so observers can let go of it; Clear announces
        // afterwards and passes null.
        Announce(VisualLibraryEvent::kRemoving, item->GetVisual());
        Remove(item);
    }
}

bool VisualLibrary::RemoveIfUnused(VisualSource* visual)
{
    if (IsInUse(visual))
        return false;
    VisualLibraryItem* item = nullptr;
    {
        IteratorPtr<VisualLibraryItem> it(CreateIterator());
        for (; !it->IsDone() && !item; it->Next())
            if (it->Current()->GetVisual() == visual)
                item = it->Current();
    }
    if (item) {
        Announce(VisualLibraryEvent::kRemoving, visual);
        Remove(item);
    }
    return true;
}

bool VisualLibrary::IsInUse(VisualSource* visual)
{
    VisualUsers* users = VisualUsers::Get();
    // Without a VisualUsers instance the reference count alone decides.
    return visual->GetReferenceCount() > 0 || (users && users->IsInUse(visual));
}

void VisualLibrary::Announce(VisualLibraryEvent::Code code, VisualSource* visual)
{
    VisualLibraryEvent event(code, visual);
    SetChanged();
    NotifyObservers(&event);
}
