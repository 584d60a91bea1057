/*
 * Measures the card and grades it. DetectLevel makes a temporary renderer and passes its
 * capabilities to ApplyCaps, which stores them, logs them and derives the level in three steps:
 * version numbers become three-character strings, each string becomes a level of its own, and
 * CombineLevels merges the two. The string and clamp methods read the stored record, so they give
 * the card's values only after ApplyCaps has run. A forced level replaces the number alone and
 * leaves the record as measured.
 */
#include "gpu/GPULevelService.h"

#include "core/Trace.h"
#include "gpu/textures/PowerOfTwo.h"
#include "gpu/Service.h"

#include <algorithm>
#include <cwchar>
#include <memory>

namespace {

// The digit of a value within low to high, else '0', so that a version string keeps its length of
// three whatever the card reports.
wchar_t VersionDigit(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return value >= low && value <= high ? static_cast<wchar_t>(L'0' + value) : L'0';
}

const wchar_t* Bool(bool b)
{
    return b ? L"true" : L"false";
}

} // namespace

bool GPULevelService::DetectLevel(wxWindow* mainWindow)
{
    TraceLog(L"Creating display properties");
    std::unique_ptr<DisplayProperties> display;
    if (WindowDisplayPropertiesSource* source = WindowDisplayPropertiesSource::Get())
        display.reset(source->GetDisplayProperties(mainWindow));
    // Reached without a source and also when the source returns null; either way the probe goes on
    // with default properties.
    if (!display)
        display = std::make_unique<DisplayProperties>();
    // The probe only reads capabilities: it renders off screen, and a window
    // outside every listed monitor is probed on the first adapter.
    display->window = 0;
    display->outputWindow = false;
    display->exclusive = 0;
    if (display->adapter < 0)
        display->adapter = 0;

    TraceLog(L"Getting GPU service & creating test renderer");
    GPU::Service* service = GPU::Service::Get();
    TraceDebug(L"GPU service=0x%08X display properties=0x%08X", static_cast<const void*>(service),
               static_cast<const void*>(display.get()));
    std::unique_ptr<GPU::Renderer> renderer;
    // An exception, a missing service and a null result all end in the same failure branch below,
    // so boot gets false instead of a throw.
    try {
        if (service)
            renderer.reset(service->CreateRenderer(*display, IntSize(320, 240), GPU::RendererOptions()));
        TraceLog(L"Renderer=0x%08X", static_cast<const void*>(renderer.get()));
    } catch (...) {
        TraceLog(L"got exception creating rendrer");
        renderer.reset();
    }
    // A renderer can exist and still have failed, hence the second test. This path sets the level
    // to -1 but leaves the capability record as it was.
    if (!renderer || renderer->errorFlag) {
        TraceLog(L"Invalid renderer");
        m_level = -1;
        return false;
    }
    TraceLog(L"Got renderer");
    // The record is copied into m_caps while the test renderer is still alive; the renderer is
    // deleted on return.
    return ApplyCaps(renderer->GetCaps());
}

bool GPULevelService::ApplyCaps(const GPUCaps& caps)
{
    m_caps = caps;
    DumpCaps();
    bool result = false;
    // Render targets, two texture units and non-power-of-two textures are the minimum; without one
    // of them the level is -1 whatever the shader versions.
    if (m_caps.RenderTargetSupport && m_caps.MultitextureUnits >= 2 && m_caps.NpotTextureSupport) {
        // For example, vertex shader 2.0 reads "2.0" and gives 2, pixel shader 2.0 with 512 slots
        // reads "2.x" and gives 3, and together they make level 3.
        m_level = CombineLevels(VertexShaderVersionLevel(GetVertexShaderVersionString()),
                                PixelShaderVersionLevel(GetPixelShaderVersionString()));
        // Missing blend operations do not lower the level or the result; they clear this flag, and
        // the log then shows a message in place of the number.
        m_fullySupported = m_caps.BlendSubtractSupport && m_caps.BlendMinMaxSupport;
        result = true;
    } else {
        m_level = -1;
    }
    if (m_level == -1)
        TraceLog(L"GPU Level : not supported GPU");
    else if (m_fullySupported)
        TraceLog(L"GPU Level : %d", m_level);
    else
        TraceLog(L"GPU Level : not fully supported GPU");
    return result;
}

void GPULevelService::DumpCaps() const
{
    const GPUCaps& c = m_caps;
    TraceLog(L"*Dumping GPU capabilities*");
    const auto flag = [](const char* name, bool value) { TraceLog(L"   %S=%ls", name, Bool(value)); };
    const auto number = [](const char* name, std::int32_t value) { TraceLog(L"   %S=%d", name, value); };
    flag("RenderTargetSupport", c.RenderTargetSupport);
    number("TextureSizeMax", c.TextureSizeMax);
    flag("NpotTextureSupport", c.NpotTextureSupport);
    flag("VolumeTextureSupport", c.VolumeTextureSupport);
    number("MultitextureUnits", c.MultitextureUnits);
    flag("MultitextureAddSupport", c.MultitextureAddSupport);
    flag("MultitextureDot3Support", c.MultitextureDot3Support);
    flag("BlendSubtractSupport", c.BlendSubtractSupport);
    flag("BlendMinMaxSupport", c.BlendMinMaxSupport);
    number("PixelShaderMinorVersion", c.PixelShaderMinorVersion);
    number("PixelShaderMajorVersion", c.PixelShaderMajorVersion);
    number("PixelShader20NumInstruction", c.PixelShader20NumInstruction);
    number("VertexShaderMinorVersion", c.VertexShaderMinorVersion);
    number("VertexShaderMajorVersion", c.VertexShaderMajorVersion);
    number("VertexShaderConstantBoolCount", c.VertexShaderConstantBoolCount);
    number("VertexShaderConstantFloatCount", c.VertexShaderConstantFloatCount);
    number("VertexShaderConstantIntCount", c.VertexShaderConstantIntCount);
    number("PixelShaderConstantBoolCount", c.PixelShaderConstantBoolCount);
    number("PixelShaderConstantFloatCount", c.PixelShaderConstantFloatCount);
    number("PixelShaderConstantIntCount", c.PixelShaderConstantIntCount);
}

void GPULevelService::ForceLevel(std::int32_t level)
{
    // Negative values are ignored, so the -1 that ForcedLevelFromArguments returns for no option
    // can be passed in and the measured level stays.
    if (level >= 0)
        m_level = level;
}

std::int32_t GPULevelService::ForcedLevelFromArguments(int argc, const wchar_t* const* argv)
{
    // argc counts the program itself, so more than two means that argv[1] and argv[2] both exist.
    if (argc <= 2 || !argv || !argv[1] || !argv[2] || std::wcscmp(argv[1], L"-forcelevel") != 0)
        return -1;
    // Base 0 follows the C prefixes: "3" and "0x3" both give 3, while "010" is octal and gives 8.
    return static_cast<std::int32_t>(std::wcstol(argv[2], nullptr, 0));
}

std::int32_t GPULevelService::ClampTextureSize(std::int32_t side) const
{
    // Floored before the limit: without such textures a side of 800 becomes 512, and a largest
    // side of 256 then reduces it to 256.
    if (!m_caps.NpotTextureSupport)
        side = GPU::FloorPowerOfTwo(side);
    return std::min(side, m_caps.TextureSizeMax);
}

std::wstring GPULevelService::GetVertexShaderVersionString() const
{
    std::wstring version(3, L'.');
    version[0] = VersionDigit(m_caps.VertexShaderMajorVersion, 1, 3);
    version[2] = VersionDigit(m_caps.VertexShaderMinorVersion, 1, 5);
    return version;
}

std::wstring GPULevelService::GetPixelShaderVersionString() const
{
    std::wstring version(3, L'.');
    version[0] = VersionDigit(m_caps.PixelShaderMajorVersion, 1, 3);
    version[2] = VersionDigit(m_caps.PixelShaderMinorVersion, 1, 5);
    // Only a minor digit of 0 is replaced, so "2.1" stays as it is; PixelShaderVersionLevel looks
    // for this 'x' to tell level 3 from level 2.
    if (version[2] == L'0' && m_caps.PixelShaderMajorVersion == 2 && m_caps.PixelShader20NumInstruction >= 512)
        version[2] = L'x';
    return version;
}

std::int32_t GPULevelService::VertexShaderVersionLevel(const std::wstring& version)
{
    if (version.size() != 3)
        return -1;
    switch (version[0]) {
    // Characters are compared, which works because the digits are in ascending order: "1.0" gives
    // 0 and "1.1" gives 1.
    case L'1': return version[2] < L'1' ? 0 : 1;
    case L'2': return 2;
    case L'3': return 4;
    default: return 0;
    }
}

std::int32_t GPULevelService::PixelShaderVersionLevel(const std::wstring& version)
{
    if (version.size() != 3)
        return -1;
    switch (version[0]) {
    // The step lies at minor version 3 here: "1.1" gives 0, "1.3" and "1.4" give 1.
    case L'1': return version[2] >= L'3' ? 1 : 0;
    case L'2': return version[2] == L'x' ? 3 : 2;
    case L'3': return 4;
    default: return 0;
    }
}

// The pixel level is the ceiling and a weaker vertex level pulls it down. Vertex level 2 is enough
// for pixel level 3, as the vertex scale has no grade for "2.x", but with pixel level 4 it gives
// 2. A level of -1 on either side ends as 0, so the result is never negative.
std::int32_t GPULevelService::CombineLevels(std::int32_t v, std::int32_t p)
{
    switch (p) {
    case 1: return v >= 1 ? 1 : 0;
    case 2: return v >= 2 ? 2 : (v == 1 ? 1 : 0);
    case 3: return v >= 2 ? 3 : (v == 1 ? 1 : 0);
    case 4: return v >= 4 ? 4 : (v == 3 ? 3 : (v == 2 ? 2 : 0));
    default: return 0;
    }
}
