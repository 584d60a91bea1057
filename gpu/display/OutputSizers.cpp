/*
 * Fits the size of a visual to what the engine preferences allow, changing width and height in
 * place. Each sizer starts from a size given by GPUEnginePreferencesService; the Flash and
 * generator sizers then apply limits of their own.
 */
#include "gpu/display/OutputSizers.h"

#include "core/SetupData.h"
#include "gpu/GPUEnginePreferencesService.h"

#include <algorithm>

namespace {

void Apply(IntSize size, std::int32_t& width, std::int32_t& height)
{
    width = size.width;
    height = size.height;
}

std::int32_t ReadMaximum(IntegerSettings* settings, const wchar_t* key, std::int32_t fallback)
{
    int value = fallback;
    // A missing key is stored with its default. The floor of 8 applies only to the returned value:
    // a stored 3 is used as 8 but stays 3 in the settings.
    if (settings && !settings->GetInt(key, value)) {
        value = fallback;
        settings->SetInt(key, value);
    }
    return std::max(value, 8);
}

// The factor is kept in single precision and the products taken in double:
// 1920 by 1080 into 800 by 600 gives 796 by 449.
void ScaleDown(std::int32_t& width, std::int32_t& height, std::int32_t limit, std::int32_t side)
{
    const float d = static_cast<float>(limit) / static_cast<float>(side);
    // Both casts cut off fractions. In the example the rounded factor lies just under 5/12, so the
    // width comes to 799 and the mask takes it to 796.
    width = static_cast<std::int32_t>(static_cast<double>(width) * d) & ~3;
    height = static_cast<std::int32_t>(static_cast<double>(height) * d);
}

} // namespace

bool SetupDataSettings::GetInt(const std::wstring& key, int& value)
{
    return SetupData::GetInstance()->GetInt(key, value);
}

bool SetupDataSettings::SetInt(const std::wstring& key, int value)
{
    return SetupData::GetInstance()->SetInt(key, value);
}

void MovieSizer::Adjust(std::int32_t& width, std::int32_t& height)
{
    Apply(GPUEnginePreferencesService::GetInstance()->ClampSize(IntSize(width, height)), width, height);
}

void ImageSizer::Adjust(std::int32_t& width, std::int32_t& height)
{
    Apply(GPUEnginePreferencesService::GetInstance()->ClampSizeToEngine(IntSize(width, height)), width, height);
}

FlashSizer::FlashSizer(IntegerSettings* settings)
    : m_maxWidth(ReadMaximum(settings, L"MAXFLASHWIDTH", 800)),
      m_maxHeight(ReadMaximum(settings, L"MAXFLASHHEIGHT", 600))
{
}

void FlashSizer::Adjust(std::int32_t& width, std::int32_t& height)
{
    Apply(GPUEnginePreferencesService::GetInstance()->GetClampedEngineSize(), width, height);
    // The height test sees the result of the width step, so both can apply: 1600 by 1400 into 800
    // by 600 becomes 800 by 700, then 684 by 600.
    if (width > m_maxWidth)
        ScaleDown(width, height, m_maxWidth, width);
    if (height > m_maxHeight)
        ScaleDown(width, height, m_maxHeight, height);
}

void GeneratorSizer::Adjust(std::int32_t& width, std::int32_t& height)
{
    Apply(GPUEnginePreferencesService::GetInstance()->ClampSize(IntSize(width, height)), width, height);
    // Each side is cut on its own, so the proportions can change: 3840 by 1080 becomes 1920 by
    // 1080.
    width = std::min(width, 1920);
    height = std::min(height, 1920);
}
