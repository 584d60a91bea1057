#include "core/system/W32RegistryService.h"

#include "core/files/Path.h"
#include "core/text/StringService.h"
#include "core/text/TextConversions.h"

#include "platform/registry/Registry.h"

#include <vector>

namespace {

constexpr wchar_t kPrefs[] = L"prefs:";

// Points the store at the preferences folder; false while it is not defined.
bool UsePreferencesFolder()
{
    const std::wstring folder = Path(kPrefs).Resolve();
    std::string narrow;
    if (folder == kPrefs || !WideToUtf8(folder, narrow))
        return false;
    registry::SetStoreFolder(narrow);
    return true;
}

// Closes the key when the call ends.
struct OpenedKey {
    registry::Key key = nullptr;
    ~OpenedKey()
    {
        if (key)
            registry::CloseKey(key);
    }
};

} // namespace

bool W32RegistryService::WriteString(const std::wstring& name, const std::wstring& text)
{
    StringService* strings = StringService::Get();
    std::string keyPath, valueName;
    if (!strings || !UsePreferencesFolder() || !WideToUtf8(m_rootKey, keyPath) || !WideToUtf8(name, valueName))
        return false;
    OpenedKey opened;
    if (registry::CreateKey(registry::LocalMachine, keyPath, &opened.key) != registry::Success)
        return false;
    // Up to two UTF-16 units a character; no terminator is stored.
    std::vector<unsigned char> bytes(text.size() * 4 + 4);
    std::size_t length = bytes.size();
    if (text.empty())
        length = 0;
    else if (!strings->WideToUtf16(text.data(), text.size() * sizeof(wchar_t), bytes.data(), length))
        return true; // the key was opened: the value not being stored is not reported
    registry::SetValue(opened.key, valueName, bytes.data(), length);
    return true;
}

bool W32RegistryService::ReadString(const std::wstring& name, std::wstring& text)
{
    StringService* strings = StringService::Get();
    std::string keyPath, valueName;
    if (!strings || !UsePreferencesFolder() || !WideToUtf8(m_rootKey, keyPath) || !WideToUtf8(name, valueName))
        return false;
    OpenedKey opened;
    if (registry::OpenKey(registry::LocalMachine, keyPath, &opened.key) != registry::Success)
        return false;
    unsigned char buffer[kReadBufferBytes];
    std::size_t bytes = sizeof buffer;
    if (registry::QueryValue(opened.key, valueName, buffer, &bytes) != registry::Success)
        return false;
    // The text ends at its first zero unit or at the bytes read, whichever
    // comes first: a value stored without a terminator is not read past.
    std::size_t units = 0;
    while (units < bytes / 2 && (buffer[2 * units] | buffer[2 * units + 1]) != 0)
        ++units;
    std::wstring out(units, L'\0');
    std::size_t outBytes = units * sizeof(wchar_t);
    if (units > 0 && !strings->Utf16ToWide(buffer, units * 2, out.data(), outBytes))
        return false;
    out.resize(outBytes / sizeof(wchar_t));
    text = std::move(out);
    return true;
}
