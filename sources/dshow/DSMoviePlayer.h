// The DirectShow family: the movie loader and player over the playback graphs
// of platform/dshow, with their callback and codec list. It uses the top of
// sources/ only.

// The movie player over a playback graph (platform/dshow): AVI, MPEG-family
// and Windows Media files that the FFmpeg player leaves to it. The graph
// asks for the decoder's own pictures, then UYVY, YUY2 and 24-bit BGR when a
// graph refuses that, and runs in real time
// at the player's rate; every clock step takes the graph's latest sample
// into the frame when the graph has reached a new movie frame, and seeks
// only where the range, the play mode or playing backwards need it.
// Backwards playing pauses the graph and shows each step's frame by seeking,
// and so does every playing under a program clock that does not follow the
// real time (an off-screen render's stepped clock), so that each step shows
// the frame of its time. Windows Media files always play forwards at the
// graph's own rate.
//
// Threads. Advance, ShowFrameAt and ApplySpeed run on the worker; Open,
// Start, Stop and Close on the thread that loads, acquires or releases the
// player. The frame is written under the frame lock by the worker and read
// under it by the render thread; the graph's streaming thread only wakes a
// waiting grab. The decoder's pictures are converted once, on the worker,
// straight into the 32-bit BGRA frame (the fourth byte 0 for YUV) that the
// texture upload copies, with the FFmpeg player's integer formula and
// choice of matrix: each pixel with the chroma sample that covers it, odd
// sizes whole, 4:4:4 chroma and 10-bit samples at their own resolution and
// depth. A packed YUV frame of the fallback subtypes is decoded to a
// second, 32-bit frame for the upload.
#pragma once

#include "core/pixels/PixelBuffer.h"
#include "platform/dshow/PlaybackGraph.h"
#include "sources/dshow/CodecInfo.h"
#include "sources/MoviePlayer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class DSMoviePlayer : public MoviePlayer {
public:
    // windowsMedia: the file is a Windows Media file (its name ends in
    // ".wmv"), whose rate is never changed.
    DSMoviePlayer(const std::wstring& mediaPath, bool windowsMedia);
    ~DSMoviePlayer() override;

    std::int32_t GetWidth() const override { return m_width.load(); }
    std::int32_t GetHeight() const override { return m_height.load(); }
    // Clears frame ready; null while the end flag is set. Under the frame lock.
    PixelBuffer* GetFrame() override;
    // GetFrame's picture as 32-bit BGRA (the fourth byte 0), decoded on the
    // worker with the matrix the graph's sample carries, when the frame is
    // packed YUV; else the frame itself. Under the frame lock.
    PixelBuffer* GetUploadFrame() override;
    void Advance(const double& now) override;
    bool Open() override;
    void Close() override;
    bool Start() override;
    // Play state 0, then the graph stops.
    void Stop() override;
    bool IsFrameReady() override { return m_frameReady; }
    // A frame from the middle of a stopped movie (from its start when the
    // middle cannot be reached), scaled by the snapshot sizer and kept.
    PixelBuffer* GetThumbnailFrame() override;
    std::wstring GetPlayerName() const override { return L"DirectShow Player"; }
    bool IsThreaded() const override { return true; }
    void LockFrame() override { m_frameLock.lock(); }
    void UnlockFrame() override { m_frameLock.unlock(); }
    bool OnPause(bool paused) override;
    float GetSpeed() override { return m_speed.load(); }
    void ShowFrameAt(double position) override;
    void ApplySpeed(float speed) override;
    double GetCurrentTime() override { return m_currentTime.load(); }
    bool IsPictureComing() override { return m_seekPicturePending.load(); }
    // The framework, and what the graph says of its video decoder; false
    // when no decoder can be found.
    virtual bool GetCodecInfos(CodecInfo& info);

    // Takes the graph's sample into the frame when the graph has reached a
    // new movie frame; with waitMs of 1 or more, waits that long for a
    // sample first. False when there is no sample to take.
    bool UpdateFrame(int waitMs);
    // Positions the graph and grabs the frame there; false when the
    // position cannot be set (the position is kept as the current time).
    bool SeekAndGrab(double position, int waitMs);
    // A signed rate: negative plays backwards by seeking, 0 pauses; under a
    // stepped clock the graph stays paused.
    void ApplyRate(float rate);
    void SetReverse(bool reverse);
    // The graph's position becomes the current time.
    void UpdatePosition();
    // The video decoder of the graph; false when there is none.
    bool FindDecoder(dshow::DecoderIdentity& decoder);

    // The graph, for tests; null while closed.
    const dshow::PlaybackGraph* GetGraph() const { return m_graph.get(); }
    bool IsReverse() const { return m_reverse; }
    // Whether the last start found a clock that does not follow the real time.
    bool IsStepped() const { return m_stepped.load(); }
    bool IsWindowsMedia() const { return m_windowsMedia; }

private:
    // The frame; packed YUV rows of an odd width have room for the last
    // pixel's whole pair.
    static PixelBuffer* MakeFrame(std::int32_t width, std::int32_t height, PixelKind kind);
    // Takes the sample into the frame (under the frame lock); false for an
    // empty sample or one the frame cannot take.
    bool CopySample(const dshow::SampleView& sample, std::int64_t frameNumber);
    // The decoder's picture converted into the 32-bit frame.
    bool ConvertSample(const dshow::SampleView& sample);
    // The fallback subtypes' rows copied into the frame as they are (BGR
    // turned top-down), packed YUV then decoded for the upload.
    bool CopySampleRows(const dshow::SampleView& sample);
    // The play range applied to a predicted position; true when the end
    // flag was set. Marks the player changed on meeting an end.
    bool ApplyRange(double& position);
    // After a paused seek whose stream ended without a picture: the graph's
    // length is cut to the position and the last picture before it shown.
    void ShowLastPictureBefore(double position, int waitMs);
    // Meeting an end of the range in ping-pong mode: turn and seek there.
    void TurnAt(double end);
    // UpdateFrame without its trace: the graph's result, kGraphOk when the
    // frame holds the graph's current movie frame.
    dshow::GraphResult Grab(int waitMs);
    // A forward stream that stopped before the movie's end (a file cut
    // short, a stream error): where it stopped becomes the movie's end.
    // True when it has stopped.
    bool MeetStreamEnd();
    // A step shown by seeking (backwards, under a stepped clock): a seek
    // whose stream stopped without its picture is an end met.
    void ShowFrameAtOrMeetEnd(double position);
    // Whether the graph's stream has stopped since it was last positioned.
    bool StreamStopped() const;
    void ReleaseGraph();
    // The steps of Open. A graph connected in the first subtype that takes
    // the file, within one connect limit; null when none does.
    std::unique_ptr<dshow::PlaybackGraph> ConnectGraph(const std::wstring& path);
    // Sizes the frames for the connected graph and keeps both, the graph
    // paused; false when a frame cannot be had.
    bool TakeGraph(std::unique_ptr<dshow::PlaybackGraph> graph);
    // Traces the decoder's identity and makes the player's info text of it.
    void DescribeCodec(const std::wstring& path);

    std::unique_ptr<dshow::PlaybackGraph> m_graph;
    std::atomic<std::int32_t> m_width{0}, m_height{0};
    // Declared before the frame: held while the frame is written or read.
    std::mutex m_frameLock;
    std::unique_ptr<PixelBuffer> m_frame;
    std::unique_ptr<PixelBuffer> m_uploadFrame;  // m_frame as BGRA, only for a packed YUV frame
    bool m_frameReady = false;  // under the frame lock
    std::atomic<float> m_speed{1.0f};
    std::int64_t m_lastFrameNumber = -1;
    std::uint64_t m_lastSampleSerial = 0;  // the graph's sample last taken into the frame; 0 for none
    double m_lastStepTime = -1;
    std::atomic<double> m_currentTime{0};
    // Held while the graph is paused, run or turned for a pause or a change
    // of direction: pausing comes from the render thread, direction changes
    // from the worker. The direction and the rate last applied are written
    // under it.
    std::recursive_mutex m_controlLock;
    bool m_reverse = false;
    // The graph stays paused and each step seeks, whatever the direction.
    std::atomic<bool> m_stepped{false};
    bool m_firstFramePending = true;
    // A seek's picture had not come within its wait: the graph delivers it
    // later, and the next clock step takes it without waiting.
    std::atomic<bool> m_seekPicturePending{false};
    bool m_streamErrorLogged = false;
    bool m_decoderFound = false;
    std::string m_decoderOutput;
    bool m_windowsMedia;
    float m_lastAppliedRate = 1.0f;
    CodecInfo m_codecInfo;
};
