// The GPU level: one number that says what the card can run (-1 nothing,
// 0 to 4 increasingly capable). Measured once at boot on a small test
// renderer; the capability record is kept for the rest of the run.
//
// Contract: DetectLevel and ForceLevel run on the user-interface thread
// during boot, before the engine exists; afterwards the level and the
// record do not change and are read from any thread without a lock.
#pragma once

#include "core/Singleton.h"
#include "gpu/DisplayProperties.h"
#include "gpu/Renderer.h"

#include <cstdint>
#include <string>

class wxWindow;

// Describes the output of a window for a renderer (the monitor service
// installs one). The caller deletes the result; null when it cannot tell.
class WindowDisplayPropertiesSource : public T_Installable<WindowDisplayPropertiesSource> {
public:
    virtual DisplayProperties* GetDisplayProperties(wxWindow* window) = 0;
};

class GPULevelService : public T_Singleton<GPULevelService> {
public:
    // Creates a 320 by 240 test renderer for the main window through the
    // installed GPU service, keeps its capabilities and derives the level.
    // True for a level of 0 to 4. The test renderer is made off screen on
    // the window's adapter (adapter 0 when the window lies on no listed
    // monitor, or when no properties source is installed).
    bool DetectLevel(wxWindow* mainWindow);
    // Keeps the record, logs it and derives the level and the full-support
    // flag from it, as DetectLevel does with the test renderer's record.
    bool ApplyCaps(const GPUCaps& caps);
    // A level of 0 or more replaces the measured one; the full-support flag
    // keeps its measured value.
    void ForceLevel(std::int32_t level);
    // The level forced on the command line: with more than two arguments of
    // which the first after the program is "-forcelevel", the second read as
    // a C integer of automatic base (text without digits gives 0); else -1.
    static std::int32_t ForcedLevelFromArguments(int argc, const wchar_t* const* argv);

    std::int32_t GetLevel() const { return m_level; }
    bool IsFullySupported() const { return m_fullySupported; }
    const GPUCaps& GetCaps() const { return m_caps; }

    // Without non-power-of-two textures the side is floored to a power of
    // two; then it is limited to the largest texture side.
    std::int32_t ClampTextureSize(std::int32_t side) const;

    // "M.m" of the shader versions; the pixel shader 2.0 with at least 512
    // instruction slots reads "2.x".
    std::wstring GetVertexShaderVersionString() const;
    std::wstring GetPixelShaderVersionString() const;
    static std::int32_t VertexShaderVersionLevel(const std::wstring& version);
    static std::int32_t PixelShaderVersionLevel(const std::wstring& version);
    static std::int32_t CombineLevels(std::int32_t vertexLevel, std::int32_t pixelLevel);

private:
    friend class T_Singleton<GPULevelService>;
    GPULevelService() = default;

    void DumpCaps() const;

    GPUCaps m_caps;
    std::int32_t m_level = -1;
    bool m_fullySupported = false;
};
