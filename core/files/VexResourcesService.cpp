/*
 * Registers a callback through which Path asks the installed service whether an entry exists;
 * without a service, none does.
 */
#include "core/files/VexResourcesService.h"

namespace {

bool ArchiveHolds(const Path& path)
{
    VexResourcesService* service = VexResourcesService::Get();
    return service && service->GetEntryKind(path) != EntryMissing;
}

} // namespace

VexResourcesService::VexResourcesService()
{
    Path::SetArchiveQuery(&ArchiveHolds);
}
