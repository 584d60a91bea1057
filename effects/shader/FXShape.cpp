#include "effects/shader/FXShape.h"

#include "gpu/shapes/Cube.h"
#include "gpu/shapes/Donut.h"
#include "gpu/shapes/Quad.h"
#include "gpu/Renderer.h"
#include "gpu/shapes/SymetricCylinder.h"
#include "gpu/shapes/SymetricSphere.h"

namespace {

// The quad of "none": its corners moved by the texel offset once, after it
// is built (the quad itself never moves its vertices).
class TargetQuad : public GPU::Quad {
public:
    TargetQuad(GPU::Renderer* renderer, GPU::Mapping* mapping, const GPU::MeshArraysConfiguration& configuration,
               const Vector2& dimensions, const Vector2& offset)
        : Quad(renderer, mapping, configuration, IntSize(1, 1), dimensions)
    {
        ShiftPositions(offset.x, offset.y);
    }
};

} // namespace

std::unique_ptr<GPU::GraphicalObject> FXShape::CreateGraphicalObject(GPU::Renderer*, GPU::Mapping*, IntSize)
{
    return nullptr;
}

std::unique_ptr<GPU::GraphicalObject> FXPresetShape::CreateGraphicalObject(GPU::Renderer* renderer,
                                                                           GPU::Mapping* mapping, IntSize targetSize)
{
    if (!renderer)
        return nullptr;
    const GPU::MeshArraysConfiguration configuration(false, true, {2, 2});
    const Vector2 flat(2 * size[0], 2 * size[1]);
    const Vector3 extent(size[0], size[1], size[2]);
    const IntSize grid(resolution[0], resolution[1]);
    std::unique_ptr<GPU::GraphicalObject> object;
    switch (type) {
    case None: {
        // A target without pixels has no offset to line up with.
        const bool sized = targetSize.width > 0 && targetSize.height > 0;
        const Vector2 offset = sized ? renderer->GetTexelOffset(targetSize) : Vector2(0, 0);
        object = std::make_unique<TargetQuad>(renderer, mapping, configuration, flat, offset);
        break;
    }
    case Plane:
        object = std::make_unique<GPU::Quad>(renderer, mapping, configuration, IntSize(1, 1), flat);
        break;
    case Cube:
        object = std::make_unique<GPU::Cube>(renderer, mapping, configuration, size[0]);
        break;
    case Sphere:
        object = std::make_unique<GPU::SymetricSphere>(renderer, mapping, configuration, extent, resolution[0]);
        break;
    case Cylinder:
        object = std::make_unique<GPU::SymetricCylinder>(renderer, mapping, configuration, extent, grid);
        break;
    case Torus:
        object = std::make_unique<GPU::Donut>(renderer, mapping, configuration, extent, Vector2(size[2], size[2]),
                                              grid);
        break;
    }
    // The shapes flag no error of their own: a resolution they cannot mesh
    // leaves them without a mesh, a mesh the device refuses is in error.
    if (!object || object->errorFlag || !object->mesh || object->mesh->errorFlag)
        return nullptr;
    return object;
}

std::int64_t FXPresetShape::VertexCount() const
{
    const std::int64_t x = resolution[0], y = resolution[1];
    switch (type) {
    case Sphere: return (x + 1) * (x + 1);
    case Cylinder:
    case Torus: return (x + 1) * (y + 1);
    default: return 0;
    }
}

FXShapeList::FXShapeList()
{
    auto none = std::make_unique<FXPresetShape>();
    none->name = L"none";
    Add(std::move(none));
}
