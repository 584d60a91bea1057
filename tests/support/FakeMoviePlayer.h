// A movie player on the software clock that records every frame it is asked
// to show (with the thread that asked) instead of decoding. Its frame is a
// 32-bit picture of the given size that becomes ready with every shown
// frame; a test may take readiness away (frameless) to stand for a decoder
// that never delivers, or have GetFrame take it (takesReadiness) as the real
// players do. Optionally threaded, so that it runs on a worker.
#pragma once

#include "core/pixels/PixelBuffer.h"
#include "sources/DumbMoviePlayer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeMoviePlayer : public DumbMoviePlayer {
public:
    struct Shown {
        double position;
        std::thread::id thread;
    };

    explicit FakeMoviePlayer(const std::wstring& mediaPath = L"fake.mov", double duration = 10, bool threaded = false)
        : DumbMoviePlayer(mediaPath), duration(duration), threaded(threaded)
    {
    }
    // Mirrors what a real player does: its own Close ends in its destructor.
    ~FakeMoviePlayer() override { CloseIfOpen(); }

    std::int32_t GetWidth() const override { return width; }
    std::int32_t GetHeight() const override { return height; }
    PixelBuffer* GetFrame() override
    {
        if (takesReadiness)
            m_ready.store(false);
        return GetShownFrame();
    }
    bool Open() override
    {
        ++opens;
        if (!openResult)
            return false;
        SetDuration(duration);
        m_frame.reset(PixelBuffer::Create(width, height, PixelKindBgra32, true));
        return DumbMoviePlayer::Open();
    }
    void Close() override
    {
        ++closes;
        m_frame.reset();
    }
    bool IsFrameReady() override { return !frameless && m_ready.load(); }
    bool IsThreaded() const override { return threaded; }
    void LockFrame() override { m_frameLock.lock(); }
    void UnlockFrame() override { m_frameLock.unlock(); }
    bool Start() override
    {
        ++starts;
        startThread = std::this_thread::get_id();
        return DumbMoviePlayer::Start();
    }
    void Stop() override
    {
        ++stops;
        DumbMoviePlayer::Stop();
    }
    void ShowFrameAt(double position) override
    {
        {
            std::lock_guard<std::mutex> lock(m_shownLock);
            m_shown.push_back({position, std::this_thread::get_id()});
        }
        m_current.store(position);
        std::lock_guard<std::mutex> frame(m_frameLock);
        m_ready.store(true);
    }
    double GetCurrentTime() override { return m_current.load(); }

    std::vector<Shown> GetShown()
    {
        std::lock_guard<std::mutex> lock(m_shownLock);
        return m_shown;
    }
    std::vector<double> GetShownPositions()
    {
        std::vector<double> positions;
        for (const Shown& s : GetShown())
            positions.push_back(s.position);
        return positions;
    }

    double duration;
    bool threaded;
    std::int32_t width = 8, height = 6;
    bool openResult = true;
    std::atomic<bool> frameless{false};
    bool takesReadiness = false;
    std::atomic<int> opens{0}, closes{0}, starts{0}, stops{0};
    std::thread::id startThread;

protected:
    PixelBuffer* GetShownFrame() override { return frameless ? nullptr : m_frame.get(); }

private:
    std::unique_ptr<PixelBuffer> m_frame;
    std::atomic<bool> m_ready{false};
    std::atomic<double> m_current{0};
    std::mutex m_frameLock;
    std::mutex m_shownLock;
    std::vector<Shown> m_shown;
};
