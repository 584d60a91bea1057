// The generator module "Volume": one textured shape (a cube, a sphere, a
// plane, a cylinder or a donut) drawn in perspective through a camera of the
// generator, which moves the world before the shape is drawn.
#pragma once

#include "generators/GeneratorModule.h"
#include "generators/GeneratorParameter.h"
#include "generators/modules/CameraShapeParameters.h"

#include <cstdint>
#include <memory>

namespace GPU {
class GraphicalObject;
class Mapping;
} // namespace GPU

class Volume : public GeneratorModule {
public:
    Volume() : GeneratorModule(L"Volume") {}
    GeneratorModuleProcessor* CreateProcessor() override;
};

class VolumeProcessor : public GeneratorModuleProcessor {
public:
    enum Shape : std::int32_t { kCube = 0, kSphere = 1, kPlane = 2, kCylinder = 3, kDonut = 4 };

    VolumeProcessor();
    ~VolumeProcessor() override;

    // False, building nothing, without a texture or a camera. The shape is
    // built from the parameters of this moment.
    bool Start(double time) override;
    void Stop() override;
    void Render(double time, GPU::RenderTarget2D* target) override;
    // "texture" and "camera" answer whether the name was found; "shape" and
    // "face_visibility" refuse a word outside their lists; "size" and "fov"
    // keep their value when the text does not parse. Other names are refused.
    bool SetParameter(const std::wstring& name, const std::wstring& value) override;

    std::int32_t GetShape() const { return m_view.shape; }
    float GetSize() const { return m_view.size.value; }
    float GetFieldOfView() const { return m_view.fov.value; }
    // A cull code of the renderer: 0 front, 1 back, 2 none.
    std::int32_t GetFaceVisibility() const { return m_view.faceVisibility; }
    const GPU::GraphicalObject* GetShapeObject() const { return m_shapeObject.get(); }

private:
    std::unique_ptr<GPU::Mapping> m_mapping; // declared first: the shape draws with it
    std::unique_ptr<GPU::GraphicalObject> m_shapeObject;
    CameraShapeParameters m_view{kSphere};
};
