/*
 * Goes from the narrowest reason to the most general: names starting with "#" never reach the file
 * checks, then the entry kind decides, and for an existing file a noted picture refusal comes
 * before the general answer.
 */
#include "sources/VisualRefusal.h"

#include "core/files/Path.h"
#include "core/files/RegularFile.h"
#include "sources/PictureLimits.h"

std::wstring WhyVisualNotLoaded(const std::wstring& stored)
{
    if (!stored.empty() && stored[0] == L'#')
        return L"no such source";
    Path path(stored);
    switch (path.GetEntryKind()) {
    case EntryMissing:
        // Special files and looping links can arrive here as missing, so both are tested before
        // the file is said not to exist.
        if (!path.IsInArchive() && IsSpecialFile(path.GetFullPath()))
            return L"it is not a regular file (a device or a named pipe): nothing is read from it";
        if (!path.IsInArchive() && IsLinkLoop(path.GetFullPath()))
            return L"it is a symbolic link that loops: nothing is read from it";
        return L"the file does not exist";
    case EntryFolder: return L"the folder holds nothing that can be played";
    case EntryFile: break;
    }
    // A refusal for the picture's size is the reason every loader gave.
    const std::wstring refused = GetPictureRefusal(path.GetFullPath());
    if (!refused.empty())
        return refused;
    return L"no loader can read the file: it is empty, damaged or of a kind not played";
}
