#include "platform/d3d9/Resource.h"

#include "platform/d3d9/Device.h"

namespace d3d9 {

unsigned long Unknown::Release()
{
    const unsigned long left = --m_references;
    if (left == 0)
        OnFinalRelease();
    return left;
}

Resource::Resource(Device* device, bool holdsDevice) : m_device(device), m_holdsDevice(holdsDevice)
{
    if (m_holdsDevice)
        m_device->AddRef();
}

void Resource::OnFinalRelease()
{
    m_device->RetireResource(this);
}

} // namespace d3d9
