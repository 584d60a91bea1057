/*
 * Ties the registry's lists to object lifetimes: constructors append through GetInstance,
 * destructors remove through PeekInstance and skip the step when it returns null. AddToContainers
 * then matches containers by id.
 */
#include "core/Device.h"

Device::Device(FourCC id, const wchar_t* name) : Service(id, name)
{
    if (DeviceRegistry* registry = DeviceRegistry::GetInstance())
        registry->m_devices.Append(this);
}

Device::~Device()
{
    // Peeking keeps a device destroyed late in shutdown from bringing the registry back.
    if (DeviceRegistry* registry = DeviceRegistry::PeekInstance())
        registry->m_devices.Remove(this, false);
}

DeviceContainer::DeviceContainer(FourCC id, const wchar_t* name, bool ownsDevices)
    : Service(id, name), T_SimpleList<Device>(ownsDevices, false)
{
    if (DeviceRegistry* registry = DeviceRegistry::GetInstance())
        registry->m_containers.Append(this);
}

DeviceContainer::~DeviceContainer()
{
    if (DeviceRegistry* registry = DeviceRegistry::PeekInstance())
        registry->m_containers.Remove(this, false);
}

void DeviceRegistry::AddToContainers(FourCC containerId, Device* device)
{
    IteratorPtr<DeviceContainer> it(m_containers.CreateIterator());
    // The walk goes on after a match, because several containers may share the id.
    for (; !it->IsDone(); it->Next())
        if (it->Current()->GetId() == containerId)
            it->Current()->Append(device);
}
