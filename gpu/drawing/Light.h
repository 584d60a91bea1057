// Lights of the fixed-function lighting of shapes drawn without shaders.
// One kind exists, the directional light; the renderer switches lights on
// and off (`Renderer::EnableLight`, `Renderer::DisableLight`) and decides
// whether lighting is used at all (off when a scene begins).
//
// Every light uses device light slot 0, so switching one on replaces the
// one that was on. Lights are used on the thread that owns their renderer.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/GPUValues.h"
#include "gpu/Object.h"
#include "platform/d3d9/Types.h"

namespace GPU {

class Renderer;

class Light : public Object {
public:
    explicit Light(Renderer* owner) : Object(L"Light"), renderer(owner) {}
    virtual ErrorCode On() = 0;
    virtual ErrorCode Off() = 0;

    Renderer* renderer;
};

class DirectionnalLight : public Light {
public:
    DirectionnalLight(Renderer* owner, const Vector3& lightDirection, const Color& lightColor)
        : Light(owner), direction(lightDirection), color(lightColor)
    {
    }

    Vector3 direction;  // as given
    Color color;
};

class DirectionnalLightD3D : public DirectionnalLight {
public:
    // Prepares the device record: the colour as diffuse, no ambient or
    // specular part, the direction normalised, range 1000.
    DirectionnalLightD3D(Renderer* owner, const Vector3& direction, const Color& color);
    // Sets the record as device light 0 and enables it; the device's result
    // of the enabling.
    ErrorCode On() override;
    // Disables device light 0, whichever light set it.
    ErrorCode Off() override;

    d3d9::Light record;
};

// A new light owned by the caller, or null when memory runs out.
DirectionnalLight* CreateDirectionnalLight(Renderer* renderer, const Vector3& direction, const Color& color);

} // namespace GPU
