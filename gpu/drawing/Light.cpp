/*
 * Turns a directional light into a Direct3D 9 light record once, at construction, and switches it
 * through the device of its renderer. Later changes to the direction or colour fields do not reach
 * the record.
 */
#include "gpu/drawing/Light.h"

#include "gpu/d3d/RendererD3D.h"
#include "platform/d3d9/Device.h"

#include <cmath>
#include <new>

namespace GPU {
namespace {

// The cast gives null for a null renderer or one of another kind, which On and Off report as
// kErrDeviceCall.
d3d9::Device* DeviceOf(Renderer* renderer)
{
    auto* d3d = dynamic_cast<RendererD3D*>(renderer);
    return d3d ? d3d->GetDevice() : nullptr;
}

} // namespace

DirectionnalLightD3D::DirectionnalLightD3D(Renderer* owner, const Vector3& lightDirection, const Color& lightColor)
    : DirectionnalLight(owner, lightDirection, lightColor)
{
    record.type = d3d9::LightType::Directional;
    record.diffuse = d3d9::ColorValue{color.red, color.green, color.blue, color.alpha};
    record.specular = record.ambient = d3d9::ColorValue{0, 0, 0, 0};
    record.position = d3d9::Vector{0, 0, 0};
    // Scales to unit length: (0, 3, 4) has length 5, so the scale is 0.2 and the record gets (0,
    // 0.6, 0.8).
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A zero direction stays zero; the device then refuses the light.
    const float scale = length > 0 ? 1.0f / length : 0.0f;
    record.direction = d3d9::Vector{direction.x * scale, direction.y * scale, direction.z * scale};
    record.range = 1000.0f;
}

ErrorCode DirectionnalLightD3D::On()
{
    d3d9::Device* device = DeviceOf(renderer);
    if (!device)
        return kErrDeviceCall;
    // Sent at each switch-on, because another light may have overwritten the shared slot.
    device->SetLight(0, record);
    return device->LightEnable(0, true);
}

ErrorCode DirectionnalLightD3D::Off()
{
    d3d9::Device* device = DeviceOf(renderer);
    return device ? device->LightEnable(0, false) : kErrDeviceCall;
}

DirectionnalLight* CreateDirectionnalLight(Renderer* renderer, const Vector3& direction, const Color& color)
{
    return new (std::nothrow) DirectionnalLightD3D(renderer, direction, color);
}

} // namespace GPU
