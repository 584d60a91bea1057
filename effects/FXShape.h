// The shapes a pass draws: preset shapes are meshes generated from a type,
// a size and a resolution; the built-in "none" is the full-output quad.
#pragma once

#include "effects/FXComponentList.h"

#include <cstdint>
#include <memory>
#include <string>

class FXShape : public ShaderFXComponent {
public:
    enum Kind : std::uint32_t { Preset = 0, Animation = 1 };

    virtual std::unique_ptr<FXShape> Clone() const = 0;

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
