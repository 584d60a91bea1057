// A video input as a live source. Its capture graph (platform/dshow) hands
// samples to a DxCGrabCB on the streaming thread; the render thread takes the
// frame under the camera's frame lock. While the camera cannot deliver (not
// opened, stopped, unplugged, being set up) it shows a copy of its last
// picture. Its format and deinterlacing choice are read from the settings
// store once, at construction (enumeration runs on the user-interface
// thread); later changes update the kept values as they are written, so that
// opening, which may run on the loading or the render thread, never reads
// the store.
//
// Its set-up pages (sources/cameras/CameraPages.h) show what the device offers: its
// picture controls, its formats, its inputs when it has several and its
// tuner when it has one. Around a page the camera keeps its picture, takes
// its graph down, saves the capture format and builds the graph again as it
// was (closed, opened or running).
#pragma once

#include "platform/dshow/CaptureGraph.h"
#include "sources/cameras/Camera.h"
#include "sources/cameras/DxCGrabCB.h"
#include "sources/cameras/DxGrabberDevice.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class DSCamera : public Camera {
public:
    DSCamera(const std::wstring& name, const std::wstring& devicePath, DxGrabberDevice* device);
    ~DSCamera() override;

    std::int32_t GetWidth() const override { return m_width; }
    std::int32_t GetHeight() const override { return m_height; }
    PixelBuffer* GetFrame() override;
    void Advance(const double&) override {}
    bool Open() override;
    void Close() override;
    bool Start() override;
    void Stop() override;
    bool IsFrameReady() override { return true; }
    PixelBuffer* GetThumbnailFrame() override;
    bool IsThreaded() const override { return true; }
    void LockFrame() override { m_frameLock.lock(); }
    void UnlockFrame() override { m_frameLock.unlock(); }

    // Pages 1 to 4, or 255 to find out which of them the device offers.
    // False while in setup or lost, and when the camera cannot be opened.
    bool ShowSetupPage(int page) override;
    void SetDeinterlacing(bool deinterlacing) override;
    bool LoadFormat(const std::uint8_t* bytes, std::int32_t length) override;
    bool SaveFormat(std::uint8_t* buffer, std::int32_t& length) override;
    bool HasSetupPage(int page) override;

    const std::wstring& GetDevicePath() const { return m_devicePath; }
    // Frames taken since the last start.
    std::int32_t GetFramesReceived() const { return m_framesReceived.load(); }
    bool IsLost() const { return m_lost.load(); }

private:
    enum RunState : std::int32_t { Stopped = 0, Running = 1, NotOpened = 2 };

    // Takes the graph down; lockHeld when the caller holds the frame lock.
    void Teardown(bool lockHeld);
    // A copy of the callback's frame becomes the kept frame when none is kept.
    void KeepFrame();
    // The one sequence around every setting of the device: refused (false)
    // while in setup or lost; otherwise the picture is kept, the camera
    // opened first when openFirst says so (false when that fails), stopped,
    // its stream ended; work runs; and the graph is built again as it was:
    // closed, opened or running.
    bool Rebuild(bool openFirst, const std::function<void()>& work);
    // Shows page 1 to 4 with what the device says now and applies what the
    // user chose; the graph is stopped.
    void ShowPage(int page);
    void ProbePages();
    std::wstring Key(const wchar_t* what) const;

    // Declared first: the callback and the graph's streaming thread use it
    // until they are gone.
    std::mutex m_frameLock;
    std::wstring m_devicePath;
    std::unique_ptr<DxGrabberDevice> m_device;
    std::atomic<std::int32_t> m_runState{NotOpened};
    std::unique_ptr<dshow::CaptureGraph> m_graph;
    std::unique_ptr<DxCGrabCB> m_callback;
    std::vector<std::uint8_t> m_savedFormat;
    std::int32_t m_width = 0, m_height = 0;
    std::atomic<std::int32_t> m_framesReceived{0};
    std::unique_ptr<PixelBuffer> m_keptFrame;
    std::atomic<bool> m_inSetup{false};
    std::atomic<bool> m_lost{false};
    VisualSource* m_thumbnail = nullptr;
    bool m_thumbnailTried = false;
    bool m_pagesProbed = false;
    bool m_pages[4] = {false, false, false, false};  // filter, pin, input, tuner
};
