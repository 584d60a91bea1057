// The entry object of the layer: creates devices and answers format checks.
// `Direct3D::Create` stands where the system creates its Direct3D object.
//
// Every adapter index names the one GL implementation (Mesa here); a
// negative index is refused. Exclusive full screen is not a GL notion: such
// a device renders windowed on the given window.
#pragma once

#include "platform/d3d9/Resource.h"
#include "platform/d3d9/Types.h"

namespace d3d9 {

class Device;

class Direct3D : public Unknown {
public:
    // Null for another SDK version.
    static Direct3D* Create(unsigned sdkVersion);

    unsigned GetAdapterCount() const { return 1; }
    // 0 when `format` can be made as that resource with that usage on a
    // device of the adapter; the capability profile of the test controls
    // decides the YUV formats and refusals.
    Result CheckDeviceFormat(std::int32_t adapter, DeviceType type, Format adapterFormat, std::uint32_t usage,
                             ResourceType resource, Format format);
    // Creates a device on the calling thread, which then owns it. The
    // window of the parameters, else `focusWindow`, is presented to; none
    // means off screen. One of the vertex-processing bits must be set.
    Result CreateDevice(std::int32_t adapter, DeviceType type, NativeWindow focusWindow, std::uint32_t behaviour,
                        PresentParameters* parameters, Device** device);

private:
    Direct3D() = default;
    ~Direct3D() override = default;
};

} // namespace d3d9
