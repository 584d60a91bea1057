// Devices, device containers and the registry that brings them together.
//
// Every device and every container announces itself to the DeviceRegistry
// when it is constructed. A device then joins every container of a given id
// with AddToContainers, so a loader constructed anywhere joins the visual
// source service (id "VISS") without either side naming the other:
//
//     BmpLoader::BmpLoader() : Device(MakeFourCC("BMP "), L"BMP loader")
//     {
//         DeviceRegistry::GetInstance()->AddToContainers(MakeFourCC("VISS"), this);
//     }
//
// A device joins only the containers that exist when it calls; its place in a
// container's list is its construction order among the devices that joined.
// A deleted device or container leaves the registry's lists (containers do not
// hear of a deleted device: an owning container deletes its devices itself).
// Construction and deletion happen on the user-interface thread; nothing here
// takes a lock.
#pragma once

#include "core/Service.h"
#include "core/SimpleList.h"
#include "core/Singleton.h"

class Device : public Service {
public:
    // Appends the device to the registry's device list (creating the registry).
    Device(FourCC id, const wchar_t* name);
    ~Device() override;
};

// A service that is also a list of devices: not owning and not locking unless
// a subclass passes ownsDevices (the visual source service owns its loaders).
class DeviceContainer : public Service, public T_SimpleList<Device> {
public:
    // Appends the container to the registry's container list.
    DeviceContainer(FourCC id, const wchar_t* name, bool ownsDevices = false);
    // Leaves the registry (which it never re-creates during shutdown), then the
    // list part deletes the devices when it owns them.
    ~DeviceContainer() override;
};

class DeviceRegistry : public T_Singleton<DeviceRegistry> {
public:
    // Appends device to every container of that id, walked in construction
    // order; a device may join several. Nothing happens when none has the id.
    void AddToContainers(FourCC containerId, Device* device);

    // Every live device and container, in construction order. The lists hold,
    // they do not own.
    T_SimpleList<Device>& GetDevices() { return m_devices; }
    T_SimpleList<DeviceContainer>& GetContainers() { return m_containers; }

private:
    friend class T_Singleton<DeviceRegistry>;
    friend class Device;
    friend class DeviceContainer;
    DeviceRegistry() = default;

    T_SimpleList<DeviceContainer> m_containers{false, false};
    T_SimpleList<Device> m_devices{false, false};
};
