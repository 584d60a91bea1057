/*
 * Turns the capture backend's device list into cameras, matching by device path. Enumerate can run
 * again: it adds newcomers and removes nothing. ReleaseAll closes the cameras before it clears the
 * list, and the destructor goes through it too.
 */
#include "sources/cameras/DSCameraEnumerator.h"

#include "core/Trace.h"
#include "sources/cameras/DSCamera.h"

#include <vector>

DSCameraEnumerator::~DSCameraEnumerator()
{
    TraceDebug(L"Shutting down DShow Camera Service");
    ReleaseAll();
}

void DSCameraEnumerator::Boot()
{
    TraceDebug(L"Booting DShow Camera Service");
    Enumerate();
}

bool DSCameraEnumerator::Enumerate()
{
    std::vector<dshow::CaptureDeviceInfo> devices;
    if (!dshow::ListCaptureDevices(devices))
        return false;
    TraceLog(L"Enumerating DirectShow video input");
    for (const dshow::CaptureDeviceInfo& info : devices) {
        TraceLog(L"Found camera: Friendly name \"%ls\", Description \"%ls\", DevicePath \"%ls\"", info.friendlyName,
                 info.description, info.devicePath);
        bool listed = false;
        // A fresh iterator for each device also sees cameras appended earlier in this pass, so a
        // path reported twice is added once.
        IteratorPtr<Camera> it(CreateIterator());
        for (; !it->IsDone() && !listed; it->Next()) {
            auto* camera = dynamic_cast<DSCamera*>(it->Current());
            listed = camera && camera->GetDevicePath() == info.devicePath;
        }
        if (listed)
            continue;
        auto* device = new DxGrabberDevice(info);
        std::wstring name = device->GetFriendlyName();
        // A second "Cam" becomes "Cam-2", a third "Cam-3": the suffix goes on the device's own
        // name, not on the last try.
        for (int n = 2; FindByName(name); ++n)
            name = device->GetFriendlyName() + L"-" + std::to_wstring(n);
        TraceLog(L"Adding camera: %ls", name);
        Append(new DSCamera(name, info.devicePath, device));
    }
    return true;
}

void DSCameraEnumerator::ReleaseAll()
{
    TraceDebug(L"Releasing DShow Camera Service");
    IteratorPtr<Camera> it(CreateIterator());
    for (; !it->IsDone(); it->Next())
        it->Current()->CloseIfOpen();
    Clear(false);
}
