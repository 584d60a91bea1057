// A camera and a camera enumerator for tests. The camera counts its live
// instances and its opens and closes; the enumerator lists what the test
// appends.
#pragma once

#include "sources/cameras/CameraEnumerator.h"

#include <atomic>

// Poses as a 4 by 4 camera that never has a frame ready, so a caller can observe only its counts
// and the result of its opening. The enumerator's Add makes such a camera and passes it to Append;
// Boot and Enumerate add none themselves.
class FakeCamera : public Camera {
public:
    explicit FakeCamera(const std::wstring& name) : Camera(name) { ++live; }
    ~FakeCamera() override { --live; }

    std::int32_t GetWidth() const override { return 4; }
    std::int32_t GetHeight() const override { return 4; }
    PixelBuffer* GetFrame() override { return nullptr; }
    void Advance(const double&) override {}
    bool Open() override
    {
        // Counted before the result is returned, so a refused open shows up here too.
        ++opens;
        return openResult;
    }
    void Close() override { ++closes; }
    bool Start() override { return true; }
    void Stop() override {}
    bool IsFrameReady() override { return false; }
    PixelBuffer* GetThumbnailFrame() override { return nullptr; }
    bool ShowSetupPage(int) override { return false; }
    void SetDeinterlacing(bool deinterlacing) override { m_deinterlacing = deinterlacing; }

    bool openResult = true;
    int opens = 0, closes = 0;
    // One count for the whole process, atomic so that cameras may come and go on different
    // threads.
    static inline std::atomic<int> live{0};
};

class FakeCameraEnumerator : public CameraEnumerator {
public:
    void Boot() override { Enumerate(); }
    bool Enumerate() override { return true; }
    void ReleaseAll() override { Clear(false); }

    FakeCamera* Add(const std::wstring& name)
    {
        auto* camera = new FakeCamera(name);
        Append(camera);
        return camera;
    }
};
