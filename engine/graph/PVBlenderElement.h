// A blender mixes two pictures through a transition. The mix has two:
// blender 0 lays deck A (input 2, over) on the background (input 1, under),
// blender 1 cross-fades from blender 0's picture (input 1) to deck B
// (input 2). The transition, blend mode and keying settings come from graph
// events, the position from the graph every frame.
//
// Keying. From GPU level 2 a blender can turn part of the over picture
// transparent before the transition sees it: by luminance or by hue, through
// one of two pixel shaders shared by both blenders, which read the opacity
// from a key ramp texture (255 outside the key range, 0 inside, with linear
// edges as wide as the smoothness). The keyed picture goes into the second
// shared render target.
//
// Pass-through. When a blender's result is one of its inputs unchanged, it
// lends that input instead of drawing.
//
// Deferral. Without keying, a transition whose mix is a pointwise stage is
// not drawn here: the output lends the stage, drawn later with the stages
// around it (GPU/PointwisePicture.h), into the blender's output target. A
// keyed picture is drawn at once, its inputs first, since the key target
// is shared by both blenders.
//
// Threads: made on the user-interface thread; everything else, the shared
// keying resources included, on the render thread only.
#pragma once

#include "engine/graph/GraphElement.h"
#include "gpu/display/PointwisePicture.h"

#include <cstdint>
#include <memory>

class BitmapPin;
class PixelBuffer;
class TransitionEffect;

namespace GPU {
class BitmapTexture2D;
class GPUSurface;
class PixelShaderHLSL;
class RenderTarget2D;
class ShaderProgramHLSL;
class Texture;
class Texture2D;
} // namespace GPU

// The keying objects both blenders share: the key ramp's size, and the
// luminance and chrominance shaders with their programs. Below GPU level 2
// only the created flag is set.
struct KeyingResources {
    std::int32_t rampWidth = 0;   // N
    std::int32_t rampHeight = 0;  // M
    GPU::PixelShaderHLSL* lumaShader = nullptr;
    GPU::ShaderProgramHLSL* lumaProgram = nullptr;
    GPU::PixelShaderHLSL* chromaShader = nullptr;
    GPU::ShaderProgramHLSL* chromaProgram = nullptr;
    bool created = false;
};

// Makes the shared keying objects for the renderer's GPU level; true in
// every case (a shader that does not compile stays in error and draws
// nothing through its program).
bool CreateKeyingResources(GPU::Renderer* renderer);
// Deletes them and clears the created flag; a second call does nothing.
void ReleaseKeyingResources();
const KeyingResources& GetKeyingResources();

class PVBlenderElement : public GraphElement {
public:
    enum MaskMode : std::int32_t { kMaskNone = 0, kMaskLuminance = 1, kMaskChrominance = 2 };

    // 0 lays deck A over the background, 1 cross-fades into deck B.
    explicit PVBlenderElement(std::int32_t index);
    ~PVBlenderElement() override;

    // The setters the mixing graph calls are virtual, so that its tests can
    // put recording blenders in its network.
    // Not owned; null for none. A transition set is given the blend mode.
    // Without a transition the output keeps what it lent: a stage still
    // pending is drawn first.
    virtual void SetTransition(TransitionEffect* transition);
    // A transition blend mode (0 normal ... 5 maximum), passed on to the
    // transition when one is set.
    virtual void SetBlendMode(std::int32_t mode);
    virtual void SetPosition(float position) { m_position = position; }
    // From GPU level 2 only: 0 none, 1 luminance, 2 chrominance; other
    // values change nothing.
    virtual void SetMaskMode(std::int32_t mode);
    // From GPU level 2 only: each stores its value and rebuilds the key ramp.
    virtual void SetMaskCenter(float center);
    virtual void SetMaskWidth(float width);
    virtual void SetMaskSmooth(float smoothness);

    bool CreateGPUResources(GPU::Renderer* renderer) override;
    void ReleaseGPUResources() override;
    void Process() override;

    // Writes the key ramp from the mask centre, width and smoothness into
    // its picture and uploads it; nothing without a picture.
    void RebuildKeyRamp();

    BitmapPin* GetUnderInput() const { return m_under; }
    BitmapPin* GetOverInput() const { return m_over; }
    BitmapPin* GetOutput() const { return m_output; }

    std::int32_t GetIndex() const { return m_index; }
    TransitionEffect* GetTransition() const { return m_transition; }
    std::int32_t GetBlendMode() const { return m_blendMode; }
    std::int32_t GetMaskMode() const { return m_maskMode; }
    float GetPosition() const { return m_position; }
    float GetMaskCenter() const { return m_maskCenter; }
    float GetMaskWidth() const { return m_maskWidth; }
    float GetMaskSmooth() const { return m_maskSmooth; }
    // The level taken at GPU set-up; -1 before.
    std::int32_t GetLevel() const { return m_level; }
    // The key ramp's picture (row 0 and row 1 alike); null below level 2.
    const PixelBuffer* GetKeyRampPicture() const { return m_rampPicture.get(); }
    // Where the transition draws: blender 0's own target, the first shared
    // one for blender 1.
    GPU::Texture2D* GetOutputTarget() const;
    // Where the over picture is keyed: the second shared target.
    GPU::Texture2D* GetKeyTarget() const { return m_keyTarget; }

private:
    // True when the frame's result is one of the inputs (or nothing), put
    // on the output pin; false when the transition must draw.
    bool LendInput(const GPU::Picture& under, const GPU::Picture& over);
    void Render(const GPU::Picture& under, const GPU::Picture& over);
    // The over picture keyed into the key target.
    GPU::Texture2D* Key(GPU::Texture2D* over);

    BitmapPin* m_under;   // owned by the element's pin list
    BitmapPin* m_over;    // owned by the element's pin list
    BitmapPin* m_output;  // owned by the element's pin list
    GPU::Renderer* m_renderer = nullptr;
    std::unique_ptr<GPU::RenderTarget2D> m_ownTarget;  // blender 0's
    GPU::RenderTarget2D* m_sharedTarget = nullptr;     // blender 1's, not owned
    GPU::Texture2D* m_keyTarget = nullptr;             // not owned
    GPU::Texture* m_colorLookup = nullptr;             // not owned
    std::int32_t m_index;
    std::int32_t m_blendMode = 0;
    std::int32_t m_level = -1;
    std::int32_t m_maskMode = kMaskNone;
    std::unique_ptr<GPU::GPUSurface> m_plainSurface;
    std::unique_ptr<GPU::GPUSurface> m_lumaSurface;
    std::unique_ptr<GPU::GPUSurface> m_chromaSurface;
    GPU::GPUSurface* m_keyingSurface = nullptr;          // one of the three
    GPU::PixelShaderHLSL* m_keyingShader = nullptr;      // shared
    GPU::ShaderProgramHLSL* m_keyingProgram = nullptr;   // shared
    std::unique_ptr<GPU::BitmapTexture2D> m_rampTexture;
    std::unique_ptr<PixelBuffer> m_rampPicture;
    // The cell's defaults, so that a ramp made before any cell update keys
    // what a new cell would.
    float m_maskCenter = 0.5f;
    float m_maskWidth = 0.1f;
    float m_maskSmooth = 0.15f;
    float m_position = 0;
    TransitionEffect* m_transition = nullptr;  // not owned
    GPU::PointwiseNode m_node;  // what the output lends while the mix is deferred
};
