/*
 * Derives the name of a media file's thumbnail from its size and name, and reads or writes the
 * picture there as BMP. The path made by the first function is what the other two take; failures
 * come back as an empty path or false.
 */
#include "sources/ThumbnailFile.h"

#include "core/files/ImageFileSave.h"
#include "core/ToolkitLog.h"
#include "core/files/Path.h"
#include "core/files/SysFileSystem.h"
#include "core/Trace.h"
#include "core/files/VexFile.h"
#include "core/text/WideFormat.h"

#include <wx/image.h>
#include <wx/log.h>

#include <memory>

std::wstring MakeThumbnailFilePath(const std::wstring& mediaPath)
{
    SysFileSystem* files = SysFileSystem::Get();
    if (!files)
        return {};
    std::unique_ptr<VexFile> file(files->Open(mediaPath.c_str(), "rb"));
    if (!file || file->Seek(0, VexFile::FromEnd) != 0)
        return {};
    const std::int64_t size = file->Tell();
    if (size < 0)
        return {};
    const std::wstring folder = files->GetFolder(mediaPath.c_str());
    // Only the low 16 bits count: 70000 bytes is 0x11170, so clip.avi gives ".1170-clip.avi.tmb",
    // and sizes 65536 apart share a name.
    const std::wstring sizeText = FormatWideString(L"%x-", static_cast<unsigned>(size & 0xFFFF));
    return folder + L"/." + sizeText + Path(mediaPath).GetFileName() + L".tmb";
}

bool LoadThumbnailFile(const std::wstring& path, wxImage& image)
{
    SysFileSystem* files = SysFileSystem::Get();
    if (!files || files->GetEntryKind(path.c_str()) != EntryFile)
        return false;
    QuietToolkitLog quiet;
    return image.LoadFile(wxString(path), wxBITMAP_TYPE_BMP);
}

bool SaveThumbnailFile(const std::wstring& path, const wxImage& image)
{
    // Declared outside the inner scope, which ends the silence before a failure is traced.
    bool saved;
    {
        QuietToolkitLog quiet;
        saved = SaveImageFile(image, wxString(path), wxBITMAP_TYPE_BMP);
    }
    if (!saved)
        TraceDebug(L"Failed to save thumbnail file \"%ls\"", path);
    return saved;
}
