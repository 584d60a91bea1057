// The generator module "Fade": the texture drawn on a quadrilateral whose
// four corners the file places, combined with the target by one of six
// modes and weighted by a factor (the quad's vertex alpha).
#pragma once

#include "generators/GeneratorModule.h"
#include "generators/GeneratorParameter.h"

#include <cstdint>
#include <memory>

namespace GPU {
class GPUSurface;
struct Blending;
} // namespace GPU

class Copier : public GeneratorModule {
public:
    Copier() : GeneratorModule(L"Fade") {}
    GeneratorModuleProcessor* CreateProcessor() override;
};

class CopierProcessor : public GeneratorModuleProcessor {
public:
    enum Mode : std::int32_t { kCopy = 0, kAdd, kSubtract, kMultiply, kMinimum, kMaximum };

    CopierProcessor();
    ~CopierProcessor() override;

    // False without a texture.
    bool Start(double time) override;
    void Stop() override;
    void Render(double time, GPU::RenderTarget2D* target) override;
    // "texture" (true, found or not), "factor", "A" to "D" (true), "mode"
    // (false for a value outside the six names); false for any other name.
    bool SetParameter(const std::wstring& name, const std::wstring& value) override;

    // How each mode blends the texture with the target.
    static GPU::Blending BlendingOf(std::int32_t mode);

    std::int32_t GetMode() const { return m_mode; }
    GPU::GPUSurface* GetQuad() const { return m_quad.get(); }

private:
    // The corners as the file gives them, without an offset: the draw adds
    // the target's.
    void PlaceCorners();

    std::unique_ptr<GPU::GPUSurface> m_quad;
    GeneratorTexture* m_texture = nullptr; // not owned
    GeneratorValue m_factor{1};
    // The target places of the texture's top-left, bottom-left,
    // bottom-right and top-right corners.
    GeneratorVector2D m_cornerA{-1, 1}, m_cornerB{-1, -1}, m_cornerC{1, -1}, m_cornerD{1, 1};
    std::int32_t m_mode = kCopy;
};
