// The QuickTime family: the movie loader and player over platform/quicktime,
// the QuickTime system and the marshal to the main thread. It uses the top of
// sources/ only.

// The movie player over the QuickTime movie toolbox: QuickTime runs the movie
// at a rate on its own clock and draws it into an off-screen world whose
// pixels are the drawing buffer; each clock step applies the play range and
// mode to QuickTime's time, copies the picture QuickTime reported as drawn
// into the output frame and gives QuickTime time to draw the next one.
// Pictures are UYVY, or 32-bit BGRA for codecs that carry RGB (PNG, GIF,
// BMP, raw, 32-bit depth) and for AVI files.
//
// A movie that refused to open off the user-interface thread (error -2098)
// is opened again there, and from then on every QuickTime call of the
// player runs on that thread through the marshal (sources/quicktime/QTMarshal.h).
//
// Threads: the worker runs start, stop, steps, positions and speeds; the
// caller's thread opens, closes, pauses and sets the volume. The output
// frame is written under the frame lock and read between LockFrame and
// UnlockFrame.
#pragma once

#include "core/pixels/PixelBuffer.h"
#include "platform/quicktime/MovieToolbox.h"
#include "sources/MoviePlayer.h"
#include "sources/quicktime/QTMarshal.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class QTSGWorld;

class QTMoviePlayer : public MoviePlayer {
public:
    explicit QTMoviePlayer(const std::wstring& mediaPath);
    ~QTMoviePlayer() override;

    std::int32_t GetWidth() const override { return m_width.load(); }
    std::int32_t GetHeight() const override { return m_height.load(); }
    // Clears the frame-ready flag. The output frame (black until QuickTime
    // first drew), or null once the end was met after that.
    PixelBuffer* GetFrame() override;
    bool IsFrameReady() override;
    void LockFrame() override { m_frameLock.lock(); }
    void UnlockFrame() override { m_frameLock.unlock(); }
    void Advance(const double& time) override;
    bool Open() override;
    void Close() override;
    bool Start() override;
    void Stop() override;
    bool OnPause(bool paused) override;
    float GetSpeed() override { return m_speed.load(); }
    void ShowFrameAt(double position) override;
    void ApplySpeed(float speed) override;
    double GetCurrentTime() override { return m_position.load(); }
    // Only with the QuickTime sound flag on: the absolute value, at most 1.
    void SetVolume(float volume) override;
    // A stopped movie is started and paused for its thumbnail: it is not
    // heard meanwhile.
    PixelBuffer* GetThumbnailFrame() override;
    std::wstring GetPlayerName() const override { return L"QuickTime Player"; }
    bool IsThreaded() const override { return true; }

    // Runs a marshalled command on this thread.
    static void Execute(QTCommand& command);

    // What tests look at.
    bool MakesDirectCalls() const { return m_directCalls.load(); }
    bool IsRgb() const { return m_rgb; }
    float GetVolume() const { return m_volume.load(); }
    quicktime::Movie* GetMovie() const { return m_movie.get(); }

protected:
    PixelBuffer* GetShownFrame() override;

private:
    static quicktime::Error OnDrawingComplete(quicktime::Movie* movie, void* reference);

    // Marshals the command unless calls are direct; false when they are.
    bool Marshalled(QTCommandCode code, double argument, std::int32_t* result = nullptr);
    // marshalled: this open already runs on the user-interface thread.
    bool DoOpen(bool marshalled);
    void DoClose();
    bool DoStart();
    void DoStop();
    void DoShowFrameAt(double position);
    void DoTrigger();
    // The steps of a trigger. A playing movie outside its in and out points,
    // or at its end, goes where its play mode says (and a once-played one
    // stops); true, with the position in position, when it was moved.
    bool KeepWithinBounds(float rate, double& position);
    // Lets the movie draw the picture of its time, then hands what it drew
    // to the frame: the step shows the picture of its own time.
    void TakeDrawnPicture();
    // The movie's own time, put just past an in or out point it is near, so
    // that the next trigger sees it beyond the point.
    double SettledPosition(float rate) const;
    void DoApplySpeed(float speed);
    // Chooses UYVY or RGB and the info text from the first visual track.
    void ChoosePictureFormat();
    // False for a GIF with fewer than two pictures.
    bool HasMovingPictures();
    void SilenceAudioTracks();
    void FreeBuffers();
    // Goes to a position in seconds.
    void GoTo(double position);
    void Reverse();

    std::atomic<std::int32_t> m_width{0};
    std::atomic<std::int32_t> m_height{0};
    std::atomic<double> m_position{0};
    std::atomic<float> m_speed{1};
    float m_effectiveRate = 0;
    std::unique_ptr<QTSGWorld> m_world;
    std::unique_ptr<quicktime::Movie> m_movie;
    quicktime::TimeScale m_timeScale = 600;
    bool m_frameReady = false;                 // under the frame lock
    std::atomic<bool> m_drawingComplete{false};
    std::atomic<bool> m_drawnOnce{false};
    std::unique_ptr<PixelBuffer> m_drawing;    // the world's pixels
    std::unique_ptr<PixelBuffer> m_output;     // own pixels
    std::atomic<bool> m_directCalls{true};
    bool m_rgb = false;
    std::atomic<float> m_volume{1};  // set on the user-interface thread, read by the worker
    std::atomic<bool> m_takingThumbnail{false};
    std::mutex m_frameLock;
};
