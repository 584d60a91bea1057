/*
 * Creates renderers in two steps, construction by the device-specific service and then Init, and
 * holds the Direct3D object they are all built from. That object is released with the service, so
 * the service has to outlive renderer creation.
 */
#include "gpu/Service.h"

#include "gpu/d3d/RendererD3D.h"
#include "platform/d3d9/Direct3D.h"

#include <new>

namespace GPU {

Renderer* Service::CreateRenderer(const DisplayProperties& display, IntSize size, RendererOptions options)
{
    Renderer* renderer = CreateRendererObject(display, size, options);
    if (!renderer)
        return nullptr;
    // Checked before Init, which would otherwise make device calls on an inert object.
    if (renderer->errorFlag) {
        delete renderer;
        return nullptr;
    }
    renderer->Init();
    return renderer;
}

ServiceD3D::ServiceD3D() : m_direct3D(d3d9::Direct3D::Create(d3d9::kSdkVersion))
{
    if (!m_direct3D)
        SetError(kErrCreation);
}

ServiceD3D::~ServiceD3D()
{
    if (m_direct3D)
        m_direct3D->Release();
}

Renderer* ServiceD3D::CreateRendererObject(const DisplayProperties& display, IntSize size, RendererOptions options)
{
    RendererD3D* renderer = new (std::nothrow) RendererD3D(display, size, options, m_direct3D);
    if (renderer)
        m_lastDevice = renderer->GetDevice();
    return renderer;
}

void InstallServiceD3D()
{
    Service::Install(new (std::nothrow) ServiceD3D);
}

} // namespace GPU
