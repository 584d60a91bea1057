/*
 * Reads and writes named settings in one small XML file. The Get methods load a fresh document,
 * find the key's entry and copy out its DATA text; the Set methods load it, change or add one
 * entry and save the whole document. Integers and byte blocks are turned into text and pass
 * through GetString and SetString, so those two alone touch the file. A Set is therefore a full
 * load and save, and pointers into the document end with the call.
 */
#include "core/SetupData.h"

#include "core/ApplicationBase.h"
#include "core/files/Path.h"
#include "core/files/RegularFile.h"
#include "core/files/SysFileSystem.h"
#include "core/Trace.h"
#include "core/xml/XmlDocument.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>

namespace {

constexpr wchar_t kRoot[] = L"Settings";
constexpr wchar_t kEntry[] = L"ENTRY";
constexpr wchar_t kKey[] = L"KEY";
constexpr wchar_t kData[] = L"DATA";

// Entries without a KEY are passed over and the first match wins. Reading and writing both search
// here, so if a file holds a key twice they still use the same entry.
XmlElement* FindEntry(XmlElement* settings, const std::wstring& key)
{
    for (XmlElement* e = settings->FirstChildElement(kEntry); e; e = e->NextSiblingElement(kEntry)) {
        const wchar_t* k = e->Attribute(kKey);
        if (k && key == k)
            return e;
    }
    return nullptr;
}

// '0'-'9' are 0-9; every other character counts its code minus 55 ('A' is 10).
unsigned HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return static_cast<unsigned>(c - L'0');
    return static_cast<unsigned>(c) - 55u;
}

} // namespace

SetupData::SetupData()
{
    // The name is fixed when the store is first used, so the application must be installed by
    // then; without one it is just "_settings.xml".
    ApplicationBase* application = ApplicationBase::Get();
    m_fileName = (application ? application->GetTitle(false) : std::wstring()) + L"_settings.xml";
}

bool SetupData::GetString(const std::wstring& key, std::wstring& value)
{
    value.clear();
    XmlDocument document;
    document.SetMaxFileBytes(XmlDocument::kMaxSmallFileBytes);
    if (!document.LoadFile(FilePath().c_str()))
        return false;
    XmlElement* settings = document.FirstChildElement(kRoot);
    if (!settings) {
        TraceDebug(L"Could not find settings master node");
        return false;
    }
    XmlElement* entry = FindEntry(settings, key);
    if (!entry)
        return false;
    // The pointer belongs to the local document, so the text is copied into value before the
    // document goes.
    const wchar_t* data = entry->Attribute(kData);
    if (!data) {
        TraceLog(L"Error: DATA attribute could not be read in %ls file", m_fileName);
        return false;
    }
    value = data;
    return true;
}

bool SetupData::SetString(const std::wstring& key, const std::wstring& value)
{
    const std::wstring path = FilePath();
    XmlDocument document;
    document.SetMaxFileBytes(XmlDocument::kMaxSmallFileBytes);
    XmlElement* settings = nullptr;
    if (document.LoadFile(path.c_str())) {
        settings = document.FirstChildElement(kRoot);
    } else {
        // What could be read of a damaged file would hide the new value
        // behind its own Settings; it is kept aside instead.
        SysFileSystem* files = SysFileSystem::Get();
        // A file that simply does not exist yet is the normal first write: it is neither renamed
        // nor reported.
        if (files && (document.ErrorId() == XmlErrorNotAFile || files->GetEntryKind(path.c_str()) != EntryMissing)) {
            files->Rename(path.c_str(), (path + L".bak").c_str());
            TraceAlert(L"Error: %ls could not be read (%ls), it is kept as %ls.bak", m_fileName, document.ErrorText(),
                       m_fileName);
        }
        // Drops whatever was parsed before the failure, so that the new Settings root below is the
        // only one.
        document.Clear();
        document.ClearError();
    }
    if (!settings)
        settings = document.LinkEndChild(new XmlElement(kRoot))->ToElement();
    // An existing entry is changed in place, which keeps the order of the entries and one entry
    // per key.
    if (XmlElement* entry = FindEntry(settings, key)) {
        entry->SetAttribute(kData, value);
    } else {
        auto* added = new XmlElement(kEntry);
        added->SetAttribute(kKey, key);
        added->SetAttribute(kData, value);
        settings->LinkEndChild(added);
    }
    // Cleared first so that a value left by an earlier call is not reported as the reason for this
    // failure.
    errno = 0;
    if (!document.SaveFile(path.c_str())) {
        // Taken before the calls that build the message, as they may change errno.
        const int reason = errno;
        TraceAlert(L"Error: the settings could not be saved to %ls: %ls", Path(path).GetFullPath(),
                   reason != 0 ? OpenErrorText(reason) : std::wstring(L"the file was not replaced"));
        return false;
    }
    return true;
}

bool SetupData::GetInt(const std::wstring& key, int& value)
{
    std::wstring text;
    if (!GetString(key, text))
        return false;
    const wchar_t* p = text.c_str();
    while (std::iswspace(static_cast<wint_t>(*p)))
        ++p;
    // wcstol returns 0 when it finds no number, so a digit is required first, after at most one
    // sign: "-12 px" gives -12, while "px" and "+-5" are refused and leave value as it was.
    const wchar_t* digits = (*p == L'+' || *p == L'-') ? p + 1 : p;
    if (*digits < L'0' || *digits > L'9')
        return false;
    const long read = std::wcstol(p, nullptr, 10);
    // Where long is wider than int, 3000000000 becomes INT_MAX; where it is not, wcstol has
    // already limited the value.
    value = read > INT_MAX ? INT_MAX : read < INT_MIN ? INT_MIN : static_cast<int>(read);
    return true;
}

bool SetupData::SetInt(const std::wstring& key, int value)
{
    return SetString(key, FormatWideString(L"%d", value));
}

bool SetupData::GetBinary(const std::wstring& key, unsigned char* buffer, std::size_t capacity, std::size_t& length)
{
    std::wstring text;
    if (!GetString(key, text))
        return false;
    // Set before the buffer is looked at, so a caller can ask for the size with a null buffer,
    // allocate, and call again. "4F2" gives length 1 and the byte 4 * 16 + 15 = 79.
    length = text.size() / 2;
    if (!buffer)
        return true;
    if (length > capacity)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        buffer[i] = static_cast<unsigned char>((HexValue(text[2 * i]) * 16 + HexValue(text[2 * i + 1])) & 0xFF);
    return true;
}

bool SetupData::SetBinary(const std::wstring& key, const unsigned char* bytes, std::size_t length)
{
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text;
    text.reserve(length * 2);
    // Null bytes store an empty text whatever length says. The high half of a byte goes first, as
    // GetBinary expects: 175 is written as "AF".
    for (std::size_t i = 0; bytes && i < length; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return SetString(key, text);
}
