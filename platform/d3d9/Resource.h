// Reference counting of the layer's objects and the rule for their OpenGL
// names: an object may be released on any thread, but its GL objects are
// deleted by the thread that owns its device. Released elsewhere while that
// thread runs, the object is queued and deleted at the device's next frame
// (BeginScene or Present) or when the owning thread ends; released after the
// owning thread has ended, it is deleted at once on the releasing thread.
#pragma once

#include <atomic>

namespace d3d9 {

class Device;

class Unknown {
public:
    Unknown() = default;
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

    virtual unsigned long AddRef() { return ++m_references; }
    // Any thread. The last release disposes of the object.
    virtual unsigned long Release();

protected:
    virtual ~Unknown() = default;
    virtual void OnFinalRelease() { delete this; }

private:
    std::atomic<unsigned long> m_references{1};
};

// An object of one device that holds GL names. It keeps its device alive.
class Resource : public Unknown {
public:
    Device* GetDevice() const { return m_device; }

protected:
    // holdsDevice false: the device owns this object itself (its back
    // buffer) and must not be kept alive by it.
    Resource(Device* device, bool holdsDevice);
    ~Resource() override = default;
    // Deletes the GL objects; runs with the device's context current.
    virtual void DestroyGL() {}

private:
    friend class Device;
    void OnFinalRelease() override;

    Device* m_device;
    bool m_holdsDevice;
};

} // namespace d3d9
