/*
 * Keeps the recent files in a list that grows at its end and is trimmed at its front. Add goes
 * through Remove first, then pushes and trims. Load and Save convert between the list and one
 * settings string joined with '|'.
 */
#include "engine/project/MRUList.h"

#include "core/SetupData.h"
#include "core/Trace.h"
#include "engine/project/PersistencyService.h"

#include <utility>

namespace {

constexpr wchar_t kListKey[] = L"MRULIST";
constexpr wchar_t kVersionKey[] = L"APPVERSION";

} // namespace

void MRUList::Add(std::wstring path)
{
    TraceDebug(L"Adding %ls to mru", path);
    // Removing first moves a path already listed to the newest place instead of listing it twice.
    Remove(path);
    TraceDebug(L"Pushing %ls to mru", path);
    Push(new std::wstring(std::move(path)));
    while (GetCount() > kMaxEntries)
        T_Stack<std::wstring>::Remove(GetFirst());
}

void MRUList::Remove(std::wstring path)
{
    IteratorPtr<std::wstring> it(CreateIterator());
    // The base's Remove takes the entry's pointer; the qualified name is needed because this
    // class's own Remove hides it.
    for (; !it->IsDone(); it->Next())
        if (*it->Current() == path)
            T_Stack<std::wstring>::Remove(it->Current());
}

void MRUList::Load()
{
    Clear(false);
    SetupData* settings = SetupData::GetInstance();
    std::wstring version, text;
    // The version only has to be present; its value is not compared.
    if (!settings || !settings->GetString(kVersionKey, version) || !settings->GetString(kListKey, text))
        text.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t bar = text.find(L'|', start);
        if (bar == std::wstring::npos)
            bar = text.size();
        // Empty pieces are skipped: "A||B" gives two entries, an empty text none.
        if (bar > start)
            Push(new std::wstring(text.substr(start, bar - start)));
        start = bar + 1;
    }
    // Only the newest five are kept, so a save never drops the newest.
    while (GetCount() > kMaxEntries)
        T_Stack<std::wstring>::Remove(GetFirst());
}

void MRUList::Save()
{
    std::wstring text;
    int written = 0;
    IteratorPtr<std::wstring> it(CreateIterator());
    for (; !it->IsDone() && written < kMaxEntries; it->Next(), ++written) {
        if (written > 0)
            text += L'|';
        text += *it->Current();
    }
    if (SetupData* settings = SetupData::GetInstance()) {
        settings->SetString(kListKey, text);
        settings->SetString(kVersionKey, PersistencyService::GetVersionText());
    }
}
