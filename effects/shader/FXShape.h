// The shapes a pass draws: preset shapes are meshes generated from a type,
// a size and a resolution; the built-in "none" is the full-output quad.
// Animation shapes (FXAnimationShape.h) draw a key-framed animation.
#pragma once

#include "core/ValueTypes.h"
#include "effects/shader/FXComponentList.h"

#include <cstdint>
#include <memory>
#include <string>

namespace GPU {
class GraphicalObject;
class Mapping;
class Renderer;
} // namespace GPU

class FXShape : public ShaderFXComponent {
public:
    enum Kind : std::uint32_t { Preset = 0, Animation = 1 };

    virtual std::unique_ptr<FXShape> Clone() const = 0;
    // The object one pass draws, made on the render thread and owned by the
    // caller; null when it cannot be made. The mapping is the pass's own,
    // the target size that of the target the pass draws into. Only the
    // kinds that can draw override it; the others make nothing.
    virtual std::unique_ptr<GPU::GraphicalObject> CreateGraphicalObject(GPU::Renderer* renderer,
                                                                        GPU::Mapping* mapping, IntSize targetSize);

    std::wstring name;
    Kind GetKind() const { return m_kind; }

protected:
    explicit FXShape(Kind kind) : m_kind(kind) {}
    FXShape(const FXShape&) = default;

private:
    Kind m_kind;
};

class FXPresetShape : public FXShape {
public:
    enum Type : std::uint32_t { None = 0, Plane = 1, Cube = 2, Sphere = 3, Cylinder = 4, Torus = 5 };

    FXPresetShape() : FXShape(Preset) {}
    FXPresetShape(const FXPresetShape&) = default;
    std::unique_ptr<FXShape> Clone() const override { return std::make_unique<FXPresetShape>(*this); }
    // The mesh of the type, without vertex colours, with normals and two
    // two-dimensional texture-coordinate sets; null when the resolution
    // gives no mesh or the device refuses it. "none" and a plane are quads
    // of twice the size (so the default "none" covers the whole target);
    // "none" alone is then moved by the renderer's texel offset for the
    // target size, so that texels fall on the target's pixels. A cube takes
    // size x as its edge; a sphere the size as radii and resolution x; a
    // cylinder the size and resolution (x, y); a torus the size as ring
    // radii, size z as both tube radii, and resolution (x, y).
    std::unique_ptr<GPU::GraphicalObject> CreateGraphicalObject(GPU::Renderer* renderer, GPU::Mapping* mapping,
                                                                IntSize targetSize) override;

    // The vertices that the type's mesh has at the resolution, counted in
    // 64 bits; 0 for the types that do not use it.
    std::int64_t VertexCount() const;

    // Far above the shipped effects' few thousand vertices, and below what
    // could exhaust memory when the effect starts.
    static constexpr std::int64_t kMaxVertices = 1000000;

    Type type = None;
    float size[3] = {1.0f, 1.0f, 1.0f};
    std::int32_t resolution[3] = {20, 20, 20};
};

// Always begins with the preset shape "none"; preset shapes come before
// animation shapes.
class FXShapeList : public FXComponentList<FXShape, 16> {
public:
    FXShapeList();
    FXShape* FindShape(const std::wstring& name) const { return Find(name); }
};
