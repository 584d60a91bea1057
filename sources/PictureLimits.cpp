#include "sources/PictureLimits.h"

#include "core/Trace.h"
#include "gpu/GPULevelService.h"

namespace {

constexpr std::int32_t kLargestUnmeasured = 8192;

} // namespace

std::int32_t GetLargestPictureSide()
{
    const GPULevelService* level = GPULevelService::PeekInstance();
    const std::int32_t largest = level ? level->GetCaps().TextureSizeMax : 0;
    return largest > 0 ? largest : kLargestUnmeasured;
}

bool CheckPictureSize(const wchar_t* player, const std::wstring& path, std::int32_t width, std::int32_t height)
{
    const std::int32_t largest = GetLargestPictureSide();
    if (width <= largest && height <= largest)
        return true;
    TraceLog(L"%ls: movie %ls is %d x %d pixels, larger than the %d a side the graphics card takes: not opened", player,
             path, width, height, largest);
    return false;
}
