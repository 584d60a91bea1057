// The generator module "Deformation": the texture laid over the target on a
// grid of cells whose vertices a preset moves every frame. "Expand" and
// "QuickExpand" grow the grid once about its centre and then leave it; the
// others recompute every vertex from its rest place each frame: "Whirl" and
// "LargeWhirl" sway with the bass, "Rotate" stands slightly enlarged and
// turned by the millisecond clock, "Random" squeezes the picture into a new
// random rectangle.
#pragma once

#include "generators/GeneratorModule.h"
#include "generators/GeneratorParameter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace GPU {
class GPUGrid;
}

class Deformator : public GeneratorModule {
public:
    Deformator() : GeneratorModule(L"Deformation") {}
    GeneratorModuleProcessor* CreateProcessor() override;
};

class DeformatorProcessor : public GeneratorModuleProcessor {
public:
    enum Preset : std::int32_t { kExpand = 0, kQuickExpand, kWhirl, kLargeWhirl, kRotate, kRandom };

    DeformatorProcessor();
    ~DeformatorProcessor() override;

    // False, building nothing, without a texture or for a grid above the
    // vertex limit. The grid has at least one cell each way.
    bool Start(double time) override;
    void Stop() override;
    void Render(double time, GPU::RenderTarget2D* target) override;
    // "texture" (true, found or not), "transparency", "resolution" (true),
    // "preset" (false for a value outside the six names); false for any
    // other name.
    bool SetParameter(const std::wstring& name, const std::wstring& value) override;

    // One step of the preset over the vertices, writing the current
    // positions (x, y, z per vertex). Apart from the GPU so that the presets
    // can be checked on their own; false once the grid stays still.
    static bool Deform(std::int32_t preset, float bass, std::uint32_t milliseconds, const std::vector<float>& rest,
                       std::vector<float>& current);

    std::int32_t GetPreset() const { return m_preset; }
    GPU::GPUGrid* GetGrid() const { return m_grid.get(); }
    // Where the vertices are, without the target's texel offset that each
    // draw adds.
    const std::vector<float>& GetPositions() const { return m_current; }

private:
    std::unique_ptr<GPU::GPUGrid> m_grid;
    GeneratorTexture* m_texture = nullptr; // not owned
    std::int32_t m_preset = kExpand;
    GeneratorValue m_transparency{1};
    GeneratorVector2D m_resolution{20, 15};
    bool m_deforming = true;
    // Kept apart from the mesh, whose positions each draw moves by the
    // target's texel offset.
    std::vector<float> m_rest;
    std::vector<float> m_current;
};
