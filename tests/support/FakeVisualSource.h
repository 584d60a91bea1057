// A visual source that is not a movie: kind, size, frame, readiness and the
// results of Open and Start are the test's to set, and it counts every call
// and notes the thread that started it. Its frame and thumbnail belong to the
// test.
#pragma once

#include "core/pixels/PixelBuffer.h"
#include "sources/VisualSource.h"

#include <atomic>
#include <thread>

class FakeVisualSource : public VisualSource {
public:
    explicit FakeVisualSource(VisualKind kind = VisualKindStill, std::int32_t width = 8, std::int32_t height = 8)
        : kind(kind), width(width), height(height)
    {
    }

    std::int32_t GetWidth() const override { return frame ? frame->GetWidth() : width; }
    std::int32_t GetHeight() const override { return frame ? frame->GetHeight() : height; }
    bool IsFileBased() const override { return fileBased; }
    PixelBuffer* GetFrame() override { return frame; }
    void Advance(const double& time) override
    {
        ++advances;
        lastAdvance = time;
    }
    VisualKind GetKind() const override { return kind; }
    bool Open() override
    {
        ++opens;
        return openResult;
    }
    void Close() override { ++closes; }
    bool Start() override
    {
        ++starts;
        startThread = std::this_thread::get_id();
        return startResult;
    }
    void Stop() override { ++stops; }
    bool IsFrameReady() override { return frameReady; }
    PixelBuffer* GetThumbnailFrame() override { return thumbnail; }

    VisualKind kind;
    std::int32_t width, height;
    bool fileBased = true;
    bool openResult = true;
    bool startResult = true;
    bool frameReady = false;
    PixelBuffer* frame = nullptr;      // not owned
    PixelBuffer* thumbnail = nullptr;  // not owned
    std::atomic<int> opens{0}, closes{0}, starts{0}, stops{0}, advances{0};
    std::atomic<double> lastAdvance{0};
    std::thread::id startThread;
};
