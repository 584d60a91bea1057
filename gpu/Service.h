// The GPU service: the installed entry point of the layer, which owns the
// Direct3D object and creates renderers. Installed once at boot on the
// user-interface thread and kept until the process ends; it holds no lock.
// Renderers are created on the render thread (engine) or on the
// user-interface thread (the GPU level probe), never both at once.
#pragma once

#include "core/Singleton.h"
#include "core/ValueTypes.h"
#include "gpu/DisplayProperties.h"
#include "gpu/GPUValues.h"
#include "gpu/Object.h"

namespace d3d9 {
class Device;
class Direct3D;
} // namespace d3d9

namespace GPU {

class Renderer;

class Service : public Object, public T_Installable<Service> {
public:
    Service() : Object(L"Service") {}
    // A new renderer, not yet initialised and possibly in error.
    virtual Renderer* CreateRendererObject(const DisplayProperties& display, IntSize size, RendererOptions options) = 0;
    // An initialised renderer owned by the caller, or null when it could
    // not be made (a renderer in error is deleted). The caller deletes it,
    // after the last thread that used it has ended.
    Renderer* CreateRenderer(const DisplayProperties& display, IntSize size, RendererOptions options);
};

class ServiceD3D : public Service {
public:
    // In error with -2 when no Direct3D object can be made.
    ServiceD3D();
    ~ServiceD3D() override;
    Renderer* CreateRendererObject(const DisplayProperties& display, IntSize size, RendererOptions options) override;
    // The device of the renderer created last (kept for reference only).
    d3d9::Device* GetLastDevice() const { return m_lastDevice; }

private:
    d3d9::Direct3D* m_direct3D = nullptr;  // owned
    d3d9::Device* m_lastDevice = nullptr;  // not owned
};

// Makes a ServiceD3D the installed GPU service (still installed when it is
// in error).
void InstallServiceD3D();

} // namespace GPU
