#include "ui/BitmapSequence.h"

#include "core/ToolkitLog.h"
#include "core/files/BitmapResourceService.h"
#include "core/files/Path.h"
#include "core/Trace.h"
#include "core/text/WideFormat.h"

#include <wx/log.h>

namespace {

const wchar_t* Extension(BitmapSequence::Kind kind)
{
    switch (kind) {
    case BitmapSequence::kGif:
        return L"gif";
    case BitmapSequence::kPng:
        return L"png";
    case BitmapSequence::kJpeg:
        break;
    }
    return L"jpg";
}

} // namespace

bool BitmapSequence::Load(const Path& directory, const std::wstring& prefix, int count, Kind kind)
{
    Release();
    Path folder(directory);
    if (!folder.IsDirectory())
        TraceLog(L"failed to find directory %ls", folder.GetFullPath().c_str());
    if (count < 0)
        count = 0;
    m_frames = std::make_unique<wxBitmap*[]>(count);
    BitmapResourceService* cache = BitmapResourceService::GetInstance();
    // A damaged frame is a missing one; the image handler's complaint would be a message box.
    QuietToolkitLog quiet;
    for (int n = 1; n <= count; ++n) {
        Path file(folder);
        // A file that is not there is not asked of the cache, which would try it again on every call.
        const bool found = file.AppendChild(FormatWideString(L"%ls%d.%ls", prefix.c_str(), n, Extension(kind)));
        m_frames[n - 1] = found && cache ? cache->GetBitmap(file) : nullptr;
    }
    m_count = count;
    return true;
}

void BitmapSequence::Release()
{
    m_frames.reset();
    m_count = 0;
}
