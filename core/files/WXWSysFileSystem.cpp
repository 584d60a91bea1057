/*
 * Answers file-system queries and carries out file operations by turning incoming paths into
 * resolved wx strings and handing them to wxWidgets, or to a POSIX descriptor when a file is
 * opened. Media kinds come from a fixed extension table first, then from a mutex-guarded cache of
 * MIME lookups. Folder, name and volume strings live in thread-local slots and listings in one
 * member list, so a later call of the same operation replaces the earlier result.
 */
#include "core/files/WXWSysFileSystem.h"

#include "core/text/TextConversions.h"
#include "core/Trace.h"
#include "core/files/WXVexFile.h"
#include "platform/files/RegularOpen.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/mimetype.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The path with its aliases resolved.
wxString ToWx(const wchar_t* path)
{
    // A null path becomes an empty string, which GetEntryKind, CreateDir, Open and List test for
    // before they touch the disk.
    return path ? wxString(Path(path).Resolve()) : wxString();
}

struct KindName {
    const wchar_t* name;
    MediaKind kind;
};

// MP4 is a QuickTime-family container, but its players are the MPEG ones.
constexpr KindName kExtensions[] = {
    {L"jpg", MediaJpeg}, {L"jpeg", MediaJpeg}, {L"bmp", MediaBmp}, {L"gif", MediaGif},
    {L"png", MediaPng},  {L"avi", MediaAvi},   {L"mov", MediaQuickTime}, {L"mpg", MediaMpeg},
    {L"mpeg", MediaMpeg}, {L"m2v", MediaMpeg}, {L"m4v", MediaMpeg}, {L"mkv", MediaMpeg},
    {L"mp4", MediaMpeg}, {L"vob", MediaMpeg},  {L"ts", MediaMpeg},  {L"dv", MediaMpeg},
    {L"asf", MediaWindowsMedia}, {L"wmv", MediaWindowsMedia}, {L"swf", MediaFlash},
};

constexpr KindName kMimeTypes[] = {
    {L"image/jpeg", MediaJpeg},
    {L"image/bmp", MediaBmp},
    {L"image/gif", MediaGif},
    {L"image/png", MediaPng},
    {L"video/avi", MediaAvi},
    {L"video/quicktime", MediaQuickTime},
    {L"video/mpeg", MediaMpeg},
    {L"video/x-dv", MediaMpeg},
    {L"video/x-ms-asf-plugin", MediaWindowsMedia},
    {L"video/x-ms-wmv", MediaWindowsMedia},
    {L"application/x-shockwave-flash", MediaFlash},
};

// The match is exact and case-sensitive, so "JPG" does not find "jpg"; callers lower the case
// first.
template <std::size_t N> MediaKind Find(const KindName (&table)[N], const std::wstring& name)
{
    for (const KindName& entry : table)
        if (name == entry.name)
            return entry.kind;
    return MediaNone;
}

// Each operation's last result, one per thread.
const wchar_t* Keep(std::wstring& slot, const wxString& value)
{
    // Overwriting the slot ends the life of the previous result: a pointer holds only until the
    // same thread calls the same operation again.
    slot = value.ToStdWstring();
    return slot.c_str();
}

} // namespace

MediaKind WXWSysFileSystem::KindOfExtension(const std::wstring& extension)
{
    return Find(kExtensions, extension);
}

MediaKind WXWSysFileSystem::KindOfMimeType(const std::wstring& mimeType)
{
    return Find(kMimeTypes, mimeType);
}

EntryKind WXWSysFileSystem::GetEntryKind(const wchar_t* path)
{
    const wxString p = ToWx(path);
    if (p.empty())
        return EntryMissing;
    if (wxDirExists(p))
        return EntryFolder;
    if (wxFileExists(p))
        return EntryFile;
    return EntryMissing;
}

MediaKind WXWSysFileSystem::GetMediaKind(const wchar_t* path)
{
    // GetExt leaves out the dot, so "clip.MP4" gives "MP4", which is lowered to "mp4" and found in
    // the table.
    std::wstring extension = wxFileName(ToWx(path)).GetExt().ToStdWstring();
    ToLowerCase(extension);
    if (extension.empty())
        return MediaNone;
    if (const MediaKind kind = KindOfExtension(extension); kind != MediaNone)
        return kind;

    // Held across the lookup as well as the map, because LookUpMimeType relies on this lock and
    // two threads could otherwise both look up the same new extension.
    std::lock_guard<std::mutex> lock(m_mimeLock);
    if (auto known = m_mimeKinds.find(extension); known != m_mimeKinds.end())
        return known->second;
    std::wstring mimeType;
    const MediaKind kind = LookUpMimeType(extension, mimeType) ? KindOfMimeType(mimeType) : MediaNone;
    // MediaNone is stored too, so an extension without a usable answer is not looked up again.
    m_mimeKinds.emplace(extension, kind);
    return kind;
}

bool WXWSysFileSystem::LookUpMimeType(const std::wstring& extension, std::wstring& mimeType)
{
    if (!wxTheMimeTypesManager)
        return false;
    // The manager hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
    wxString mime;
    if (!type || !type->GetMimeType(&mime))
        return false;
    mimeType = mime.ToStdWstring();
    return true;
}

const wchar_t* WXWSysFileSystem::GetFolder(const wchar_t* path)
{
    thread_local std::wstring folder;
    return Keep(folder, wxFileName(ToWx(path)).GetPath(wxPATH_GET_VOLUME));
}

const wchar_t* WXWSysFileSystem::GetName(const wchar_t* path)
{
    thread_local std::wstring name;
    return Keep(name, wxFileName(ToWx(path)).GetName());
}

const wchar_t* WXWSysFileSystem::GetVolume(const wchar_t* path)
{
    thread_local std::wstring volume;
    return Keep(volume, wxFileName(ToWx(path)).GetVolume());
}

wchar_t WXWSysFileSystem::GetSeparator()
{
    return static_cast<wchar_t>(wxFileName::GetPathSeparator());
}

bool WXWSysFileSystem::CreateDir(const wchar_t* path)
{
    try {
        const wxString p = ToWx(path);
        // An existing folder is no error, and wx would log one.
        if (!p.empty() && !wxDirExists(p))
            wxMkdir(p);
        // wxMkdir's own result is not used: the answer is whether an entry exists at the path
        // afterwards, so a folder made meanwhile by another process also counts.
        return GetEntryKind(path) != EntryMissing;
    } catch (...) {
        TraceLog(L"Exception trapped in CreateDir");
        return false;
    }
}

bool WXWSysFileSystem::Rename(const wchar_t* source, const wchar_t* destination)
{
    return wxRenameFile(ToWx(source), ToWx(destination), true);
}

bool WXWSysFileSystem::Delete(const wchar_t* path)
{
    return wxRemoveFile(ToWx(path));
}

bool WXWSysFileSystem::Copy(const wchar_t* source, const wchar_t* destination, bool overwrite)
{
    return wxCopyFile(ToWx(source), ToWx(destination), overwrite);
}

VexFile* WXWSysFileSystem::Open(const wchar_t* path, const char* mode)
{
    const wxString p = ToWx(path);
    if (p.empty() || !mode || !*mode)
        return nullptr;
    const std::string modeText = mode;
    const bool update = modeText.find('+') != std::string::npos;
    // The first letter picks the base flags as in fopen, and a '+' anywhere asks for both reading
    // and writing: "r" gives O_RDONLY, while "wb+" gives O_RDWR, O_CREAT and O_TRUNC.
    int flags = update ? O_RDWR : O_RDONLY;
    if (modeText[0] == 'w')
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    else if (modeText[0] == 'a')
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    // An exclusive creation fails when the file exists, so there is never old content to truncate.
    if (modeText.find('x') != std::string::npos)
        flags = (flags & ~O_TRUNC) | O_EXCL;
    const int descriptor = files::OpenRegular(std::string(p.fn_str()), flags);
    if (descriptor < 0)
        return nullptr;
    std::string streamMode;
    // Exclusivity was settled when the descriptor was opened, so the stream mode drops it: "wbx"
    // becomes "wb".
    for (const char c : modeText)
        if (c != 'x' && c != 'e')
            streamMode += c;
    std::FILE* stream = ::fdopen(descriptor, streamMode.c_str());
    if (!stream) {
        // close may change errno, so the reason fdopen failed is saved and put back for the
        // caller.
        const int reason = errno;
        ::close(descriptor);
        errno = reason;
        return nullptr;
    }
    return new WXVexFile(stream);
}

I_Iterator<Path>* WXWSysFileSystem::List(const wchar_t* folder, const wchar_t* pattern)
{
    m_listing.Clear(false);
    const wxString resolved = ToWx(folder);
    // wx's matcher wants a dot for "*.*"; here it means every name.
    wxString filter = pattern ? wxString(pattern) : wxString();
    if (filter == wxT("*.*"))
        filter.clear();
    std::vector<std::wstring> names;
    wxDir dir;
    // A missing or unreadable folder just leaves the names empty, and the caller still gets an
    // iterator, over nothing.
    if (!resolved.empty() && wxDirExists(resolved) && dir.Open(resolved)) {
        wxString name;
        for (bool more = dir.GetFirst(&name, filter, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
             more = dir.GetNext(&name))
            names.push_back(name.ToStdWstring());
    }
    // Directory order is up to the file system; sorting makes listings repeatable. It compares
    // character codes, so "B" comes before "a".
    std::sort(names.begin(), names.end());
    // Entries are built on the folder as the caller spelled it, not on the resolved path: "pics"
    // and "a.png" give "pics/a.png".
    const std::wstring given = folder ? folder : L"";
    for (const std::wstring& name : names)
        m_listing.Append(new Path(FormatWideString(L"%ls/%ls", given, name), false));
    return m_listing.CreateIterator();
}
