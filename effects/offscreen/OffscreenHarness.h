// Runs effect processors off screen at a forced GPU level, for the tests,
// the pavo-fx-render tool and the effect benchmarks. Open does, in order:
//   1. installs the memory, blitter, resources ("res" and "shaders"
//      aliases) and GPU services, each only when none is installed;
//   2. detects the GPU level, then forces the asked one;
//   3. makes an off-screen renderer of the engine size, the colour tables,
//      the shared GPU resources and the render-target pool.
// Inputs are BitmapTexture2D pictures the harness owns; a frame is SetTime,
// Process, EndFrame and the pool's EndFrame, as the engine's render thread
// runs it; results are read back into pictures.
//
// Contract: one thread, the one that opened it. Processors, effects'
// resources and anything else made on the renderer go before the harness.
// The singletons it prepares stay; closing releases their GPU objects.
#pragma once

#include "core/ValueTypes.h"
#include "effects/offscreen/HarnessPicture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PixelBuffer;
class Processor;

namespace GPU {
class BitmapTexture2D;
class GPUSurface;
class RenderTarget2D;
class Renderer;
class Texture2D;
class TextureToBitmapConverter;
} // namespace GPU

struct HarnessOptions {
    // Below 0: the detected level stays.
    std::int32_t level = -1;
    IntSize size{64, 48};
    // The folder of "res:"; "shaders:" is its Shaders/HLSL. Empty: the
    // source tree's res folder.
    std::wstring resourceFolder;
};

class OffscreenHarness {
public:
    OffscreenHarness();
    ~OffscreenHarness();
    OffscreenHarness(const OffscreenHarness&) = delete;
    OffscreenHarness& operator=(const OffscreenHarness&) = delete;

    // False, with the reason, when a step fails; the harness is then closed.
    bool Open(const HarnessOptions& options, std::string& error);
    void Close();

    GPU::Renderer* GetRenderer() const { return m_renderer.get(); }
    IntSize GetSize() const { return m_size; }
    // The level in force after step 2.
    std::int32_t GetLevel() const;

    // A texture of the picture, owned by the harness; null when it cannot be made.
    GPU::BitmapTexture2D* AddTexture(const HarnessPicture& picture);
    // A render target of the engine size, owned by the harness, cleared to
    // `clear` (0xAARRGGBB); null when it cannot be made.
    GPU::RenderTarget2D* AddTarget(std::uint32_t clear = 0);
    // Clears a target to a colour (0xAARRGGBB).
    bool Clear(GPU::Texture2D* target, std::uint32_t argb);

    // One frame of the engine for the processor. Returns what Process returned.
    bool RunFrame(Processor& processor, double time, GPU::Texture2D* output, GPU::Texture2D* input,
                  int parameterCount, const float* parameters);
    // Copies the input onto the output through a plain GPUSurface, as a
    // reference for the processors (and their benchmarks).
    bool CopyFrame(GPU::Texture2D* output, GPU::Texture2D* input);

    // The texture's colours and alpha; false when the read-back failed.
    bool ReadBack(GPU::Texture2D* texture, HarnessPicture& picture);

private:
    bool Install(const HarnessOptions& options, std::string& error);
    void Uninstall();
    bool Convert(GPU::Texture2D* texture, HarnessPicture& picture);

    IntSize m_size;
    std::unique_ptr<GPU::Renderer> m_renderer;
    std::vector<std::unique_ptr<PixelBuffer>> m_pictures;
    std::vector<std::unique_ptr<GPU::BitmapTexture2D>> m_textures;
    std::vector<std::unique_ptr<GPU::RenderTarget2D>> m_targets;
    std::unique_ptr<GPU::TextureToBitmapConverter> m_converter;
    // Draws a texture's alpha as grey, since read-back drops the alpha.
    std::unique_ptr<GPU::GPUSurface> m_alphaSurface;
    std::unique_ptr<GPU::GPUSurface> m_copySurface;
    std::unique_ptr<GPU::RenderTarget2D> m_alphaTarget;
    // What Open installed, to uninstall at Close.
    bool m_installedMemory = false, m_installedBlitter = false, m_installedResources = false;
    bool m_installedStrings = false, m_installedFiles = false, m_installedGpu = false;
};
