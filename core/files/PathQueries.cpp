// The questions a path answers with the help of the installed file-system
// and resources services.
#include "core/files/Dir.h"
#include "core/files/Path.h"
#include "core/files/SysFileSystem.h"
#include "core/Trace.h"
#include "core/files/VexResourcesService.h"

#include <memory>

namespace {

constexpr wchar_t kCameraPrefix[] = L"#camera:";

std::size_t CountOf(const std::wstring& text, wchar_t c)
{
    std::size_t n = 0;
    for (wchar_t x : text)
        n += (x == c);
    return n;
}

// The length of the leading part that the folder text and the path text
// share: the whole folder when the path continues it with '/' or ends
// there, else up to and including the last '/' they share in place.
std::size_t CommonFolderLength(const std::wstring& folder, const std::wstring& path)
{
    // The '/' test keeps "/a/b" from counting as the folder of "/a/bc.png"; there only "/a/" is
    // shared, a length of 3.
    if (path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == L'/'))
        return folder.size();
    std::size_t common = 0;
    for (std::size_t i = 0; i < folder.size() && i < path.size() && folder[i] == path[i]; ++i)
        if (folder[i] == L'/')
            common = i + 1;
    return common;
}

} // namespace

EntryKind Path::GetEntryKind()
{
    if (m_inArchive) {
        VexResourcesService* resources = VexResourcesService::Get();
        return resources ? resources->GetEntryKind(*this) : EntryMissing;
    }
    // GetFullPath rewrites m_resolved, so asking for the kind of a path outside the archive also
    // undoes the '/' form that GetPortablePath left there.
    SysFileSystem* files = SysFileSystem::Get();
    return files ? files->GetEntryKind(GetFullPath().c_str()) : EntryMissing;
}

MediaKind Path::GetKind()
{
    // The 8 is the length of kCameraPrefix and must change with it. The given text is tested
    // before any service is asked, so a camera needs none.
    if (m_given.compare(0, 8, kCameraPrefix) == 0)
        return MediaCamera;
    switch (GetEntryKind()) {
    case EntryFolder: return MediaFolder;
    case EntryMissing: return MediaNone;
    default: break;
    }
    SysFileSystem* files = SysFileSystem::Get();
    return files ? files->GetMediaKind(GetFullPath().c_str()) : MediaNone;
}

const std::wstring& Path::GetPortablePath()
{
    GetFullPath();
    SysFileSystem* files = SysFileSystem::Get();
    const wchar_t separator = files ? files->GetSeparator() : L'/';
    // A network path keeps its two leading backslashes.
    const std::size_t start = m_resolved.compare(0, 2, L"\\\\") == 0 ? 2 : 0;
    for (std::size_t i = start; i < m_resolved.size(); ++i)
        if (m_resolved[i] == separator)
            m_resolved[i] = L'/';
    return m_resolved;
}

const wchar_t* Path::GetRelativePath(Path& base, wchar_t separator)
{
    SysFileSystem* files = SysFileSystem::Get();
    if (!files)
        return nullptr;
    // Copied at once, because the next GetVolume call on this thread may reuse the text it
    // returned.
    const std::wstring volume = files->GetVolume(GetFullPath().c_str());
    const std::wstring baseVolume = files->GetVolume(base.GetFullPath().c_str());
    if (volume != baseVolume) {
        TraceDebug(L"Incompatible volumes, returning 0");
        return nullptr;
    }
    // GetParentDir returns an object even when it finds no folder, so parent needs no null test.
    std::unique_ptr<Dir> parent(base.GetParentDir());
    const std::wstring folder = parent->GetPath().GetPortablePath();
    const std::wstring path = GetPortablePath();

    const std::size_t common = CommonFolderLength(folder, path);
    const std::wstring folderRest = folder.substr(common);
    std::wstring pathRest = path.substr(common);
    m_relative.clear();
    // The first "../" leaves the folder's last step, and each separator in the rest adds another.
    // From folder "/a/b/c" to "/a/d/e.png" the shared part is "/a/", the rest "b/c", and the
    // result "../../d/e.png".
    if (!folderRest.empty()) {
        m_relative = L"../";
        for (std::size_t i = CountOf(folderRest, separator); i > 0; --i)
            m_relative += L"../";
    } else if (!pathRest.empty() && pathRest[0] == L'/') {
        // The path lies inside the whole folder: "/a/b/x.png" against "/a/b" leaves "/x.png",
        // which would read as rooted if its '/' stayed.
        pathRest.erase(0, 1);
    }
    m_relative += pathRest;
    // Points into m_relative, so it holds only until this path's next GetRelativePath or
    // assignment.
    return m_relative.c_str();
}

std::wstring Path::GetFileName()
{
    const std::wstring& portable = GetPortablePath();
    const std::size_t slash = portable.rfind(L'/');
    // "/a.png" therefore comes back whole, while a text ending in a later '/' gives an empty name.
    if (slash == std::wstring::npos || slash == 0)
        return portable;
    return portable.substr(slash + 1);
}

Dir* Path::GetParentDir()
{
    SysFileSystem* files = SysFileSystem::Get();
    const std::wstring folder = files ? files->GetFolder(GetFullPath().c_str()) : std::wstring();
    return new Dir(Path(folder));
}

bool Path::AppendChild(const std::wstring& name)
{
    // Refusing here leaves the path untouched. Past this point the new text stays, even when the
    // result is false.
    if (GetEntryKind() != EntryFolder || (!name.empty() && name[0] == L'/'))
        return false;
    m_given += name;
    if (m_inArchive) {
        VexResourcesService* resources = VexResourcesService::Get();
        // The flag is still true during this query, so "res:" resolves to the entry name; if it
        // turns false, IsFile below asks the file system instead.
        m_inArchive = resources && resources->GetEntryKind(*this) != EntryMissing;
    }
    return IsFile();
}
