/*
 * Answers which formats the adapter supports and builds devices after checking the caller's
 * parameters. Both paths take a copy of the test controls, whose capability profile narrows the
 * format answers and whose failure setting can make CreateDevice refuse. A format check runs from
 * general refusals to usage rules and then to the resource type. Device creation checks its
 * parameters before it allocates, and hands the device out only once Initialise has succeeded.
 */
#include "platform/d3d9/Direct3D.h"

#include "platform/d3d9/Device.h"
#include "platform/d3d9/TestControls.h"

#include <algorithm>
#include <new>

namespace d3d9 {

// The result is also null when memory runs out, since this allocation does not throw.
Direct3D* Direct3D::Create(unsigned sdkVersion)
{
    if (sdkVersion != kSdkVersion)
        return nullptr;
    return new (std::nothrow) Direct3D;
}

Result Direct3D::CheckDeviceFormat(std::int32_t adapter, DeviceType type, Format adapterFormat, std::uint32_t usage,
                                   ResourceType resource, Format format)
{
    if (adapter < 0 || type != DeviceType::Hardware)
        return kErrInvalidCall;
    if (adapterFormat != Format::X8R8G8B8)
        return kErrNotAvailable;
    const test::Controls controls = test::GetControls();
    const test::CapabilityProfile& p = controls.profile;
    if (std::find(p.refusedFormats.begin(), p.refusedFormats.end(), format) != p.refusedFormats.end())
        return kErrNotAvailable;
    const bool rgb = format == Format::X8R8G8B8 || format == Format::A8R8G8B8;
    // The depth usage is looked at first, so when both usage bits are set the depth rule decides:
    // a D16 surface passes, an X8R8G8B8 surface does not.
    if (usage & kUsageDepthStencil)
        return format == Format::D16 && resource == ResourceType::Surface ? kOk : kErrNotAvailable;
    if (usage & kUsageRenderTarget)
        return rgb && resource != ResourceType::VolumeTexture ? kOk : kErrNotAvailable;
    const bool plain = rgb || format == Format::A8 || format == Format::A8L8;
    bool supported = false;
    // A resource type without a case leaves `supported` false. A8 and A8L8 pass as textures but
    // not as surfaces, which take only the RGB formats and the YUV ones the profile allows.
    switch (resource) {
    case ResourceType::Texture:
        supported = plain || (format == Format::UYVY && p.uyvyTexture) || (format == Format::YUY2 && p.yuy2Texture);
        break;
    case ResourceType::Surface:
        supported = rgb || (format == Format::UYVY && p.uyvySurface) || (format == Format::YUY2 && p.yuy2Surface);
        break;
    case ResourceType::VolumeTexture: supported = plain && p.volumeTextures; break;
    }
    return supported ? kOk : kErrNotAvailable;
}

Result Direct3D::CreateDevice(std::int32_t adapter, DeviceType type, NativeWindow focusWindow, std::uint32_t behaviour,
                              PresentParameters* parameters, Device** device)
{
    if (!parameters || !device || adapter < 0 || type != DeviceType::Hardware)
        return kErrInvalidCall;
    *device = nullptr;
    const bool hardware = (behaviour & kCreateHardwareVertexProcessing) != 0;
    const bool software = (behaviour & kCreateSoftwareVertexProcessing) != 0;
    // Equal values mean that both bits were given or neither was.
    if (hardware == software)
        return kErrInvalidCall;
    const NativeWindow window = parameters->deviceWindow ? parameters->deviceWindow : focusWindow;
    if (parameters->backBufferWidth == 0 || parameters->backBufferHeight == 0 ||
        (parameters->backBufferFormat != Format::X8R8G8B8 && parameters->backBufferFormat != Format::A8R8G8B8) ||
        (parameters->enableAutoDepthStencil && parameters->autoDepthStencilFormat != Format::D16) ||
        parameters->multiSampleType != 0)
        return kErrInvalidCall;
    const test::Controls controls = test::GetControls();
    if (controls.creationFailure == test::CreationFailure::Both ||
        (hardware && controls.creationFailure == test::CreationFailure::HardwareOnly))
        return kErrNotAvailable;
    Device* created = new (std::nothrow) Device;
    if (!created)
        return kErrOutOfMemory;
    const Result result = created->Initialise(window, behaviour, *parameters, controls);
    if (result != kOk) {
        // `*device` was set to null above, so a failed start leaves the caller nothing to release.
        created->Release();
        return result;
    }
    created->m_caps.adapterOrdinal = static_cast<std::uint32_t>(adapter);
    *device = created;
    return kOk;
}

} // namespace d3d9
