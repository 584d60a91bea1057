// Plays a Flash movie through the Flash control, hosted in a hidden window,
// and captures each frame by letting the control draw into a 24-bit bitmap
// whose pixels are the player's frame (platform/flash).
//
// The control may only be used on the user-interface thread, while the
// player is driven from its worker, the render thread and the loading
// thread: every operation that touches the control is a FlashCommand run
// through the W32FlashThreader. The Do operations are what those commands
// run, on the user-interface thread.
//
// The control exists from open to close; the bitmap and the frame from start
// to stop or close. The frame lock guards the bitmap and the frame: the
// control draws under it and the bitmap is freed under it, so an upload that
// holds it never reads freed pixels.
#pragma once

#include "sources/flash/FlashMoviePlayer.h"
#include "sources/flash/SwfHeader.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class FlashCommand;
class FlashCommandSlot;
class PixelBuffer;

namespace flash {
class Bitmap;
class Control;
class HostWindow;
class Window;
} // namespace flash

class W32FlashMoviePlayer : public FlashMoviePlayer {
public:
    // path: the resolved path of the movie.
    explicit W32FlashMoviePlayer(const std::wstring& path);
    ~W32FlashMoviePlayer() override;

    std::int32_t GetWidth() const override { return m_width.load(); }
    std::int32_t GetHeight() const override { return m_height.load(); }
    // Takes the frame: clears the ready flag; null once the movie met its end
    // and between a stop and the next start.
    PixelBuffer* GetFrame() override;
    bool Open() override;
    void Close() override;
    bool Start() override;
    void Stop() override;
    bool IsFrameReady() override { return m_frameReady.load(); }
    std::wstring GetPlayerName() const override;
    bool IsThreaded() const override { return true; }
    void LockFrame() override { m_frameMutex.lock(); }
    void UnlockFrame() override { m_frameMutex.unlock(); }
    void ShowFrameAt(double position) override;
    double GetCurrentTime() override { return m_lastShownPosition.load(); }

    // The result code of the last control call; -1 for a failure of the
    // player's own.
    std::int32_t GetLastResult() const { return m_lastResult; }
    // -1 until the first successful open; at least 1 afterwards.
    std::int32_t GetFrameCount() const { return m_frameCount; }
    // The frame that position shows, after the clamp to the movie's frames.
    std::int32_t FrameForPosition(double position) const;

protected:
    PixelBuffer* GetShownFrame() override;

private:
    friend class FlashCommandSlot;

    bool DoOpen();
    void DoClose();
    bool DoStart();
    void DoStop();
    void DoShowFrameAt(double position);
    bool DoHasVariable(const std::wstring& name);
    bool DoGetVariable(const std::wstring& name, std::wstring& value);
    bool DoSetVariable(const std::wstring& name, const std::wstring& value);
    bool DoSetFlashVars(const std::wstring& text);

    // Runs one command through the threader; its result flag.
    bool SendCommand(FlashCommand& command) override;
    // The remaining steps of an open once the control exists; false at the
    // first one that fails.
    bool PrepareMovie();
    bool CreateBitmap();
    void FreeBitmap();
    // Destroys the control, the host window and the Flash window.
    void ReleaseControl();
    // Dispatches the host window's waiting messages for at most 0.1 s.
    void PumpMessages();

    std::int32_t m_lastResult = 0;
    std::int32_t m_frameCount = -1;
    std::atomic<bool> m_frameReady{false};
    std::atomic<double> m_lastShownPosition{0};
    std::mutex m_frameMutex;
    std::unique_ptr<PixelBuffer> m_frame;      // wraps the bitmap's pixels
    std::unique_ptr<flash::Bitmap> m_bitmap;
    std::unique_ptr<flash::Window> m_flashWindow;
    std::unique_ptr<flash::HostWindow> m_hostWindow;
    flash::Control* m_control = nullptr;       // owned by the host window
    SwfHeader m_header;
    mutable std::mutex m_nameMutex;
    std::wstring m_playerName = L"Flash Player ActiveX";
    std::atomic<std::int32_t> m_width{0};
    std::atomic<std::int32_t> m_height{0};
};
