// The generator module "ShapeAudio": a textured ribbon across the target
// whose centre line follows the waveform or the spectrum, as a band of
// constant thickness ("line") or filled between the centre line and the
// signal ("fill"). It draws additively, brightening what the target holds.
#pragma once

#include "generators/modules/AudioShapeGenerator.h"
#include "generators/GeneratorColor.h"
#include "generators/GeneratorModule.h"

#include <cstdint>

class GeneratorTexture;

class ShapeAudio : public GeneratorModule {
public:
    ShapeAudio() : GeneratorModule(L"ShapeAudio") {}
    GeneratorModuleProcessor* CreateProcessor() override;
};

class ShapeAudioProcessor : public AudioShapeGenerator {
public:
    enum Shape : std::int32_t { kLine = 0, kFill = 1 };

    // The heights of the ribbon's top and bottom edges at one point.
    struct Edges {
        float top, bottom;
    };

    ShapeAudioProcessor();
    ~ShapeAudioProcessor() override;

    // False, building nothing, without a texture, or when the ribbon would
    // take more vertices than a processor may draw (logged). A resolution
    // below 2 is taken as 2, the least a ribbon of one segment takes.
    bool Start(double time) override;
    void Stop() override;
    void Render(double time, GPU::RenderTarget2D* target) override;
    // "texture" answers whether the name was found; "width" and "color"
    // keep their value when the text does not parse; a "shape" other than
    // "line" or "fill" keeps the shape. Other names go to the base.
    bool SetParameter(const std::wstring& name, const std::wstring& value) override;

    // The edges for a reading v (already scaled) with the ribbon's shape,
    // offset and width.
    Edges EdgesAt(float v) const;
    // Writes the ribbon's vertices for the audio: x across the target and
    // the edges' heights, without the target's texel offset.
    void PlaceVertices(const GeneratorAudioSystem& audio);

    std::int32_t GetShape() const { return m_shape; }
    // The points along the ribbon that Start built; 0 before.
    std::int32_t GetPointCount() const { return m_points; }
    const GPU::TexturedRectangle* GetSurface() const { return m_surface.get(); }

private:
    GeneratorColor m_colour{1, 1, 1, 1};
    GeneratorTexture* m_texture = nullptr; // not owned
    GeneratorValue m_width{0.05f};
    std::int32_t m_shape = kLine;
    std::int32_t m_points = 0;
    float m_spread = 0; // the resolution Start took, at least 2
};
