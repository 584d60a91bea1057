// The generator module "DistortedShape": a textured sphere or cube whose
// vertices are thrown to random places inside a cube of the shape's size,
// so that it becomes a spiky random solid. Every beat and every sudden rise
// of the bass throws it again, and beats narrow the field of view.
// DistortedShapeTrigger holds the bass smoothing that decides the throws,
// apart from the drawing.
#pragma once

#include "generators/GeneratorModule.h"
#include "generators/GeneratorParameter.h"
#include "generators/modules/CameraShapeParameters.h"
#include "generators/modules/GeneratorBassChannel.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace GPU {
class GraphicalObject;
class Mapping;
} // namespace GPU

class DistortedShapeTrigger {
public:
    struct Frame {
        bool distort;     // throw the vertices again this frame
        float fieldOfView; // degrees
    };

    // One frame: bass is the bass level, nothing without the channel; beat
    // whether this tick is a beat; fov the field of view asked for. The
    // first frame only takes the level; later ones follow it slowly, and a
    // level more than 0.1 above the followed one throws the shape and is
    // followed from then on.
    Frame Step(std::optional<float> bass, bool beat, float fov);

    float GetSmoothedBass() const { return m_smoothedBass; }

private:
    bool m_firstFrame = true;
    float m_smoothedBass = 0;
};

// Sets each coordinate of count vertices (x, y, z after one another) to a
// random place from -size/2 to size/2, one random draw per coordinate.
void ThrowVertices(float* positions, std::int32_t count, float size);

class DistortedShape : public GeneratorModule {
public:
    DistortedShape() : GeneratorModule(L"DistortedShape") {}
    GeneratorModuleProcessor* CreateProcessor() override;
};

class DistortedShapeProcessor : public GeneratorModuleProcessor {
public:
    enum Shape : std::int32_t { kRandomSpherical = 0, kRandomCube = 1 };

    DistortedShapeProcessor();
    ~DistortedShapeProcessor() override;

    // Needs a camera and a texture; makes the shape and throws it once.
    bool Start(double time) override;
    void Stop() override;
    void Render(double time, GPU::RenderTarget2D* target) override;
    // "texture" and "camera" (whether one has that name), "size" and "fov"
    // (true), "shape" ("random_spherical", "random_cube") and
    // "face_visibility" ("front", "back", "front_and_back"): false for any
    // other value; false for any other name.
    bool SetParameter(const std::wstring& name, const std::wstring& value) override;

    GPU::GraphicalObject* GetShapeObject() const { return m_shapeObject.get(); }
    const DistortedShapeTrigger& GetTrigger() const { return m_trigger; }

private:
    void Distort();

    CameraShapeParameters m_view{kRandomSpherical};
    std::unique_ptr<GPU::Mapping> m_mapping;
    std::unique_ptr<GPU::GraphicalObject> m_shapeObject; // drawn through m_mapping, so deleted first
    DistortedShapeTrigger m_trigger;
    GeneratorBassChannel m_bass;
};
