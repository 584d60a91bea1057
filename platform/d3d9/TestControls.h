// Test controls of the Direct3D-shaped layer, used only by tests: the
// capability profile that devices and format checks report, refused formats,
// failing device creation, refused texture sizes and an injected lost device
// on presentation or read-back. Production code never sets them; the
// defaults describe what Mesa's llvmpipe really offers.
//
// Controls are process-wide and read when a device is created (profile,
// creation failures) or at each call that they affect (format checks, lost
// device). Set them before creating the device under test; `ResetControls`
// restores the defaults.
#pragma once

#include "platform/d3d9/Types.h"

#include <utility>
#include <vector>

namespace d3d9::test {

struct CapabilityProfile {
    std::uint32_t pixelShaderMajor = 3, pixelShaderMinor = 0;
    std::uint32_t vertexShaderMajor = 3, vertexShaderMinor = 0;
    std::int32_t ps20InstructionSlots = 512;
    std::uint32_t maxVertexShaderConstants = 256;
    // Textures may have sides that are not powers of two.
    bool nonPowerOfTwoTextures = true;
    std::uint32_t textureUnits = 8;
    std::uint32_t maxTextureSize = 16384;
    bool volumeTextures = true;
    std::uint32_t simultaneousRenderTargets = 1;
    bool blendOperations = true;
    bool textureOpAdd = true;
    bool textureOpDot3 = true;
    bool uyvyTexture = false, yuy2Texture = false;
    bool uyvySurface = true, yuy2Surface = true;
    // Formats every format check refuses, whatever the resource type.
    std::vector<Format> refusedFormats;
    // Texture sizes (width, height) that texture creation refuses.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> refusedTextureSizes;
};

enum class CreationFailure { None, HardwareOnly, Both };

struct Controls {
    CapabilityProfile profile;
    CreationFailure creationFailure = CreationFailure::None;
    // The n-th Present (from 1, counted per device) reports a lost device,
    // and every Present after it; 0 never.
    int lostOnPresent = 0;
    // The same for GetRenderTargetData (the read-back of render targets).
    int lostOnReadBack = 0;
    // A window is shown through shared memory where the X server offers
    // it; false always takes the window surface's path.
    bool sharedMemoryPresentation = true;
};

// What llvmpipe supports: shader model 3, non-power-of-two textures, eight
// texture stages, volume textures, blend operations; YUV only as surfaces
// (converted by StretchRect), not as textures.
CapabilityProfile DefaultProfile();

Controls GetControls();
void SetControls(const Controls& controls);
void ResetControls();

} // namespace d3d9::test
