#include "core/files/Dir.h"

#include "core/files/SysFileSystem.h"
#include "core/files/VexResourcesService.h"

#include <wx/string.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The file system keeps one listing for everybody, valid until the next
// List: folder players list on the project-loading thread while the
// user-interface thread may list too, so each listing and its copy are taken
// under one lock.
std::mutex s_listingLock;

} // namespace

int Dir::Read(const std::wstring& pattern)
{
    ClearFromHead();
    if (!m_path.IsDirectory())
        return 0;
    int added = 0;
    if (m_path.IsInArchive()) {
        VexResourcesService* resources = VexResourcesService::Get();
        if (!resources)
            return 0;
        // The archive lists in packing order; the library shows folders by
        // name whichever way they were packed, as the disk listing does.
        std::vector<Path> entries = resources->List(m_path, pattern);
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Path& a, const Path& b) { return a.GetGivenPath() < b.GetGivenPath(); });
        for (const Path& entry : entries) {
            Add(new Path(entry));
            ++added;
        }
        return added;
    }
    SysFileSystem* files = SysFileSystem::Get();
    if (!files)
        return 0;
    std::lock_guard<std::mutex> lock(s_listingLock);
    IteratorPtr<Path> it(files->List(m_path.GetGivenPath().c_str(), pattern.c_str()));
    for (; !it->IsDone(); it->Next()) {
        Add(new Path(*it->Current()));
        ++added;
    }
    return added;
}

std::wstring Dir::GetReadFailure()
{
    if (m_path.IsInArchive())
        return m_path.IsDirectory() ? L"" : L"the resource archive holds no such folder";
    DIR* listing = ::opendir(wxString(m_path.Resolve()).fn_str());
    if (!listing)
        return wxString(std::strerror(errno)).ToStdWstring();
    ::closedir(listing);
    return {};
}
