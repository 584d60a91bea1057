// The stand-ins an off-screen run installs in place of the application's
// own: its application object, a stepped millisecond clock, a monitor
// service without monitors, a trace that keeps the start's error line, and
// the displayer that reads every presented frame back.
#pragma once

#include "core/ApplicationBase.h"
#include "core/system/SysTime.h"
#include "core/Trace.h"
#include "core/ValueTypes.h"
#include "engine/offscreen/HeadlessEngine.h"
#include "gpu/display/Displayer.h"
#include "gpu/display/MonitorService.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class EngineAdapter;
class PixelBuffer;

namespace GPU {
class TextureToBitmapConverter;
}

// "Pavo" 1.5; pending main-thread work is the sources' (QuickTime, Flash).
class HeadlessApplication : public ApplicationBase {
public:
    bool Init(int, wchar_t**) override { return true; }
    bool InstallServices() override { return true; }
    void Terminate() override {}
    void UninstallServices() override {}
    wxFrame* GetFrame() override { return nullptr; }
    void OpenFile(const std::wstring&) override {}
    void PostWakeUp() override {}
    bool ProcessMainThreadWork() override;
    std::wstring GetTitle(bool withVersion) override { return withVersion ? L"Pavo 1.5" : L"Pavo"; }
    int GetMajorVersion() override { return 1; }
    int GetMinorVersion() override { return 5; }
};

// A millisecond clock that moves only when set; read from any thread.
// realTime: its steps are paced out in real time, so that it follows it.
class SteppedSysTime : public SysTime {
public:
    SteppedSysTime(std::uint32_t start, bool realTime) : m_now(start), m_realTime(realTime) {}
    std::uint32_t GetMilliseconds() override { return m_now.load(); }
    bool FollowsRealTime() const override { return m_realTime; }
    void Set(std::uint32_t ms) { m_now.store(ms); }

private:
    std::atomic<std::uint32_t> m_now;
    const bool m_realTime;
};

// No monitors; every window is described as the chosen size off screen.
class HeadlessMonitorService : public MonitorService {
public:
    explicit HeadlessMonitorService(IntSize size) : m_size(size) {}
    bool ListMonitors() override { return true; }
    bool RefreshMonitors() override { return true; }
    DisplayProperties* GetDisplayProperties(wxWindow* window) override;

private:
    IntSize m_size;
};

// Passes every message on to the trace it wraps and keeps the last log line
// that begins with "ERROR", which says why the engine did not start.
class ErrorKeepingTrace : public Trace {
public:
    explicit ErrorKeepingTrace(Trace* inner) : m_inner(inner) {}
    void Debug(const wchar_t* message) override;
    void Log(const wchar_t* message) override;
    std::wstring GetLastError();

private:
    std::unique_ptr<Trace> m_inner;
    std::mutex m_lock;
    std::wstring m_lastError;
};

// What the render thread hands over to the waiting user-interface thread:
// the first N frames, read back as they are presented. At most
// kQueuedFrames wait to be taken: the render thread waits for room before it
// reads the next one back, so memory stays flat however many are asked.
//
// The read-back overlaps the card's drawing: each Take starts reading its
// frame back and queues the frame before, which the card has finished
// meanwhile, so a frame arrives one Take late, with the same pictures. The
// N-th Take waits for its own frame and queues it too, so that exactly N
// frames come, each drawn at its own graph time; a frame still under way
// when the run is abandoned is dropped. Past the N-th, Take holds the render
// thread until the run is abandoned. Pictures handed back through
// Recycle are filled again by later frames instead of new ones.
class FrameCapture {
public:
    static constexpr std::size_t kQueuedFrames = 4;

    FrameCapture(const HeadlessOptions& options, SteppedSysTime* clock);

    // Render thread, from the displayer: while fewer than N frames were
    // taken, starts this frame's read-back, queues the frame before and
    // steps the clock to the next frame's time; after them, waits for
    // Abandon.
    void Take(GPU::TextureToBitmapConverter* converter, GPU::Texture2D* main, GPU::Texture2D* deckA,
              GPU::Texture2D* deckB, const float deckPositions[2]);

    // User-interface thread: waits a little for frames and takes those that came.
    std::vector<HeadlessFrame> TakeArrived();
    // User-interface thread: gives a frame that was taken back, its pictures
    // to be filled again.
    void Recycle(HeadlessFrame&& frame);
    // User-interface thread: no frame is taken any more, and the render
    // thread no longer waits for room (before the engine stops).
    void Abandon();
    bool WantsPreviews() const { return m_previews; }
    // Pictures whose pixels had to be allocated so far (any thread).
    std::size_t GetPicturesMade() const { return m_picturesMade.load(); }

private:
    // Pictures recycled and not yet filled again, at most.
    static constexpr std::size_t kPooledFrames = 2 * kQueuedFrames + 2;

    // A recycled frame, or a new one.
    HeadlessFrame NewFrame();
    // Copies a picture handed over by the converter, black when there is none.
    void Fill(HeadlessPicture& picture, const PixelBuffer* read, IntSize size);
    void Queue(HeadlessFrame&& frame);

    const int m_wanted;
    const double m_fps;
    const bool m_previews;
    const bool m_realTime;
    const bool m_keepPictures;
    const std::function<void(std::size_t)> m_onFrameTaken;
    SteppedSysTime* m_clock;
    const std::uint32_t m_startMs;
    std::atomic<std::size_t> m_picturesMade{0};
    // The render thread's alone.
    std::chrono::steady_clock::time_point m_realStart;
    std::chrono::steady_clock::time_point m_lastReadBack;
    HeadlessWork m_lastWork;
    HeadlessFrame m_pending;  // the frame whose read-back is under way
    bool m_hasPending = false;
    std::size_t m_taken = 0;  // frames whose read-back was started

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<HeadlessFrame> m_queue;  // room for every frame queued at once
    std::vector<HeadlessFrame> m_pool;
    bool m_abandoned = false;
};

// The displayer the engine makes through the displayer service's factory:
// nothing reaches a window; each presentation goes to the capture.
class CaptureDisplayer : public Displayer {
public:
    CaptureDisplayer(GPU::Renderer* renderer, FrameCapture& capture, const EngineAdapter& engine);
    ~CaptureDisplayer() override;
    GPU::ErrorCode Present(GPU::Texture2D* mainTexture, GPU::Texture2D* deckATexture,
                           GPU::Texture2D* deckBTexture) override;
    // Only a run that keeps the previews reads the decks.
    bool ShowsPreview(int deck) const override;

private:
    FrameCapture& m_capture;
    const EngineAdapter& m_engine;
    std::unique_ptr<GPU::TextureToBitmapConverter> m_converter;
};
