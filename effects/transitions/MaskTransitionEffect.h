// The mask transitions: the mixed picture shows through a mask picture
// (white inside, black outside) that grows from the centre of the output as
// the fader moves, over A; at the fader's end the plain cross-fade takes
// over. The mask's coordinates run from v to 1 − v, so the mask appears
// scaled by 1 / (1 − 2v) around the centre, its edge pixels repeated beyond
// it; v = c − e^(k(0.5 − x)) rises with the position x.
//
// The mask is read once per engine start from a still picture opened at its
// natural size; the red byte of each pixel becomes the mask's alpha.
#pragma once

#include "effects/transitions/TransitionEffect.h"

#include <memory>

class PixelBuffer;
class VisualSource;

namespace GPU {
class BitmapTexture2D;
class GPUSurface;
class RenderTarget2D;
} // namespace GPU

enum MaskKind : std::uint32_t {
    MaskCircular = 0,
    MaskSmoothCircular = 1,
    MaskRectangular = 2,
    MaskSmoothRectangular = 3,
};

class MaskTransitionEffect : public TransitionEffect {
public:
    explicit MaskTransitionEffect(std::uint32_t kind);
    ~MaskTransitionEffect() override;

    bool Render(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* a, GPU::Texture2D* b,
                float position, Vector2 from, Vector2 to) override;
    // Reads the mask and makes the surfaces and the mix target. False, with
    // one debug-trace line, when the mask cannot be read (no file, no frame,
    // pixels that are not 4 bytes, a buffer that cannot be made): nothing is
    // then kept. False too when the mix target cannot be made; what was
    // made then stays until ReleaseGPUResources.
    bool CreateGPUResources(GPU::Renderer* renderer) override;
    void ReleaseGPUResources() override;

    // v for the kind at position x, in single precision.
    static float MaskOffset(std::uint32_t kind, float x);

    std::uint32_t GetKind() const { return m_kind; }
    // "res:bitmaps/transition/…" of the kind.
    const wchar_t* GetMaskFile() const;
    float GetLastPosition() const { return m_lastPosition; }
    GPU::GPUSurface* GetMaskSurface() const { return m_maskSurface.get(); }
    const PixelBuffer* GetMaskPicture() const { return m_maskPicture.get(); }

private:
    bool ReadMask(GPU::Renderer* renderer);
    bool CreateSurfaces(GPU::Renderer* renderer);
    void WriteMaskCoordinates(float v);

    std::uint32_t m_kind;
    std::unique_ptr<PixelBuffer> m_maskPicture;
    std::unique_ptr<GPU::BitmapTexture2D> m_maskTexture;
    std::unique_ptr<GPU::GPUSurface> m_plainSurface;
    std::unique_ptr<GPU::GPUSurface> m_maskSurface;
    std::unique_ptr<GPU::RenderTarget2D> m_mixTarget;
};
