// The generator module "Spectrum3D": a grid of textured, lit cubes seen
// through a camera of the generator, each stretched towards the viewer by
// one band of the audio spectrum. The nearest row shows the newest spectrum
// and the rows behind it older ones, back through the spectrum history. The
// cubes are copies of one in one batch, one draw a frame.
#pragma once

#include "generators/GeneratorModule.h"
#include "generators/GeneratorParameter.h"
#include "generators/modules/MeshBatch.h"

#include <cstdint>
#include <memory>

class GeneratorAudioSystem;
class GeneratorCamera;
class GeneratorTexture;

namespace GPU {
class Cube;
class DirectionnalLight;
class Mapping;
} // namespace GPU

class Spectrum3D : public GeneratorModule {
public:
    Spectrum3D() : GeneratorModule(L"Spectrum3D") {}
    GeneratorModuleProcessor* CreateProcessor() override;
};

class Spectrum3DProcessor : public GeneratorModuleProcessor {
public:
    // Where one cube of the grid is drawn: the centre of its base in the
    // grid's plane, its stretch along z, and the spectrum position it read.
    struct CubePlacement {
        float x, y, zScale, position;
    };

    Spectrum3DProcessor();
    ~Spectrum3DProcessor() override;

    // False, building nothing, without a texture or a camera, or when the
    // grid would take more vertices than a processor may draw (logged).
    bool Start(double time) override;
    void Stop() override;
    void Render(double time, GPU::RenderTarget2D* target) override;
    // "texture" and "camera" answer whether the name was found;
    // "resolution", "size" and "space" keep their value when the text does
    // not parse. Other names are refused.
    bool SetParameter(const std::wstring& name, const std::wstring& value) override;

    // The cube of that row (0 nearest) and column, reading spectrum.
    CubePlacement PlaceCube(std::int32_t row, std::int32_t column, const GeneratorAudioSystem& spectrum) const;
    // The grid Start built: whole columns and rows, none below 0.
    std::int32_t GetColumns() const { return m_columns; }
    std::int32_t GetRows() const { return m_rows; }

private:
    std::unique_ptr<GPU::Mapping> m_mapping; // declared first: the cube draws with it
    std::unique_ptr<GPU::Cube> m_cube;
    MeshBatch m_batch; // a copy of the cube per cell, row by row
    GeneratorTexture* m_texture = nullptr; // not owned
    // A render target is bound afresh each frame; a picture once at Start.
    bool m_textureIsTarget = false;
    GeneratorVector2D m_resolution{10.0f, 10.0f};
    GeneratorValue m_size{1.0f};
    GeneratorValue m_space{1.0f};
    GeneratorCamera* m_camera = nullptr; // not owned
    std::unique_ptr<GPU::DirectionnalLight> m_light;
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
};
