/*
 * Small text helpers that keep no state: they take their input by constant reference and return
 * new strings or lists. Only LoadTextResource depends on a service.
 */
#include "gpu/LittleTools.h"

#include "core/files/Path.h"
#include "core/files/VexResourcesService.h"

#include <algorithm>
#include <memory>

std::wstring LittleTools::LoadTextResource(const Path& path) const
{
    VexResourcesService* resources = VexResourcesService::Get();
    if (!resources)
        return std::wstring();
    // The array is freed here on return. Building the string from the length, not up to the first
    // zero, keeps zero characters inside the text.
    std::size_t length = 0;
    const std::unique_ptr<wchar_t[]> text(resources->ReadText(path, &length));
    if (!text)
        return std::wstring();
    return std::wstring(text.get(), length);
}

std::wstring LittleTools::Trim(const std::wstring& text, wchar_t c) const
{
    const std::size_t first = text.find_first_not_of(c);
    // Covers both an empty text and one made up of c alone; past this point last is at least
    // first.
    if (first == std::wstring::npos)
        return std::wstring();
    const std::size_t last = text.find_last_not_of(c);
    return text.substr(first, last - first + 1);
}

std::vector<std::wstring> LittleTools::Split(const std::wstring& text, wchar_t separator) const
{
    std::vector<std::wstring> parts;
    std::wstring current;
    for (const wchar_t ch : text) {
        if (ch == separator) {
            parts.push_back(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    // A trailing separator adds no empty part, while leading and doubled ones do: "a,,b," gives
    // "a", "" and "b". Empty text gives an empty list.
    if (!text.empty() && text.back() != separator)
        parts.push_back(current);
    return parts;
}

bool LittleTools::Contains(const std::wstring& text, const std::wstring& part) const
{
    // An empty part counts as contained in any text.
    return text.find(part) != std::wstring::npos;
}

std::wstring LittleTools::RemoveAll(const std::wstring& text, wchar_t c) const
{
    std::wstring result = text;
    // remove only moves the kept characters forward; erase then cuts off the leftover tail.
    result.erase(std::remove(result.begin(), result.end(), c), result.end());
    return result;
}
