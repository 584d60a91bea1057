/*
 * Refills the list with new copies of the directory's entries that match a pattern, taken from the
 * resource archive or the file system according to the path's in-archive flag.
 */
#include "core/Dir.h"

#include "core/SysFileSystem.h"
#include "core/VexResourcesService.h"

int Dir::Read(const std::wstring& pattern)
{
    // Cleared before the checks, so an early return of 0 leaves an empty list.
    ClearFromHead();
    if (!m_path.IsDirectory())
        return 0;
    int added = 0;
    if (m_path.IsInArchive()) {
        VexResourcesService* resources = VexResourcesService::Get();
        if (!resources)
            return 0;
        for (const Path& entry : resources->List(m_path, pattern)) {
            Add(new Path(entry));
            ++added;
        }
        return added;
    }
    SysFileSystem* files = SysFileSystem::Get();
    if (!files)
        return 0;
    IteratorPtr<Path> it(files->List(m_path.GetGivenPath().c_str(), pattern.c_str()));
    for (; !it->IsDone(); it->Next()) {
        Add(new Path(*it->Current()));
        ++added;
    }
    return added;
}
