/*
 * Adjusts a texture request to the caps the device reports and passes it on to
 * Device::CreateTexture, whose result it returns.
 */
#include "platform/d3d9/D3DX.h"

#include "platform/d3d9/Device.h"

#include <algorithm>

namespace d3d9 {
namespace {

std::uint32_t CeilPowerOfTwo(std::uint32_t n)
{
    // 0 and 1 give 1, and 640 gives 1024. The bound on p stops at 0x80000000, where another shift
    // would give 0 and the loop would not end.
    std::uint32_t p = 1;
    while (p < n && p < 0x80000000u)
        p <<= 1;
    return p;
}

} // namespace

Result D3DXCreateTexture(Device* device, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                         std::uint32_t usage, Format format, Pool pool, Texture** texture)
{
    if (!device || !texture)
        return kErrInvalidCall;
    Caps caps;
    const Result result = device->GetDeviceCaps(&caps);
    if (result != kOk)
        return result;
    if (width == 0)
        width = 1;
    if (height == 0)
        height = 1;
    if ((caps.textureCaps & kTextureCapsPow2) && !(caps.textureCaps & kTextureCapsNonPow2Conditional)) {
        width = CeilPowerOfTwo(width);
        height = CeilPowerOfTwo(height);
    }
    // Clamping comes after the rounding, so the maximum holds for the rounded size.
    width = std::min(width, caps.maxTextureWidth);
    height = std::min(height, caps.maxTextureHeight);
    return device->CreateTexture(width, height, levels == 0 ? 1 : levels, usage, format, pool, texture);
}

} // namespace d3d9
