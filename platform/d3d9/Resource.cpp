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
    Device* device = m_device;
    if (!m_holdsDevice || m_holders.load() == 1) {
        ReleaseHolder();
        return;
    }
    // Still bound: let go of the device now, as the caller has; the device
    // deletes the object when it unbinds it, at the latest when it goes.
    m_holdsDevice = false;
    ReleaseHolder();
    device->Release();
}

void Resource::ReleaseHolder()
{
    if (--m_holders == 0)
        m_device->RetireResource(this);
}

} // namespace d3d9
