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

// An object of one device that holds GL names. While the caller holds a
// reference it keeps its device alive; the device's own bindings (a stage
// texture, the render target) keep the object, not the device, so that a
// device released with objects still bound is deleted with them.
class Resource : public Unknown {
public:
    Device* GetDevice() const { return m_device; }
    // A binding of the device; the device calls them on its own thread.
    virtual void AddBinding() { ++m_holders; }
    virtual void ReleaseBinding() { ReleaseHolder(); }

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
    void ReleaseHolder();

    Device* m_device;
    bool m_holdsDevice;
    // One for all the caller's references together, one per binding.
    std::atomic<int> m_holders{1};
};

} // namespace d3d9
