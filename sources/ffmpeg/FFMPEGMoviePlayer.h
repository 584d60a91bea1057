// The FFmpeg family: the movie loader and player over FFmpeg. It uses the top
// of sources/ (MoviePlayer, DumbMoviePlayer, PictureLimits, FFmpegLog).

// The movie player over FFmpeg: AVI, QuickTime and MPEG-family files,
// decoded on the player's worker at the position the software clock asks
// for, reading forward when the position is a little ahead and seeking
// otherwise. Each picture is converted once, on the worker, into 32-bit
// BGRA (the fourth byte 0) in a buffer of the player's own whose rows are
// padded to 32 bytes, and which the texture upload copies as it is: 4:2:0
// and JPEG 4:2:2 video straight from its planes with the blitter's integer
// formula (BT.709's colour terms for a movie tagged BT.709, or untagged and
// taller than 576 lines; each pixel with the chroma sample that covers it),
// every other format through FFmpeg's converter.
//
// Positions are measured from the first picture of the file. The duration
// is estimated once at opening from the last video packet, rounded up to
// whole seconds plus one frame; reaching the true end of the file shortens
// it to the last picture plus one frame.
//
// Locks. The decoder lock guards the demuxer, the decoder, the converter
// and the buffers: opening, closing, decoding and making or freeing the
// buffers take it, so a thumbnail decoded on the caller's thread never
// meets the worker inside the decoder. The frame lock guards the output
// buffer and the frame flags against the render thread's upload; it is
// always taken after the decoder lock, never before.
#pragma once

#include "core/pixels/PixelBuffer.h"
#include "sources/DumbMoviePlayer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

class FFMPEGMoviePlayer : public DumbMoviePlayer {
public:
    // mediaPath: the resolved path; mpegFamily: whether MPEG-2, MPEG-4 part 2
    // and the Microsoft MPEG-4 variants are played here.
    FFMPEGMoviePlayer(const std::wstring& mediaPath, bool mpegFamily);
    ~FFMPEGMoviePlayer() override;

    std::int32_t GetWidth() const override { return m_outputWidth.load(); }
    std::int32_t GetHeight() const override { return m_outputHeight.load(); }
    // Clears the new-frame flag; null at the end of a once-played range or
    // before the first picture. Called under the frame lock.
    PixelBuffer* GetFrame() override;
    bool IsFrameReady() override { return m_newFrame; }
    void LockFrame() override { m_frameLock.lock(); }
    void UnlockFrame() override { m_frameLock.unlock(); }
    // False, with a line in the debug trace, for a file that cannot be
    // played; false without one for a codec left to the other back ends.
    bool Open() override;
    void Close() override;
    // Makes the buffers, then starts the clock.
    bool Start() override;
    // Frees the buffers, then stops the clock.
    void Stop() override;
    void ShowFrameAt(double position) override;
    double GetCurrentTime() override { return m_shownPosition.load(); }
    // The picture in the middle of the movie, decoded on the calling thread;
    // a 16 x 16 black picture when the movie has none to give.
    PixelBuffer* GetThumbnailFrame() override;
    std::wstring GetPlayerName() const override { return L"FFMPEG Player"; }
    bool IsThreaded() const override { return true; }

    // Whether QuickTime files with a sound track are taken: set on the
    // user-interface thread, read by the opens of any thread.
    static void SetQuickTimeAudioAllowed(bool allowed) { s_quickTimeAudio.store(allowed); }
    static bool IsQuickTimeAudioAllowed() { return s_quickTimeAudio.load(); }

    // For tests: seeks to this many microseconds of stream time or later
    // fail, as in a file whose demuxer cannot seek that far; the largest
    // value (the default) lets every seek through.
    static void SetFailingSeeksFrom(std::int64_t time) { s_failSeeksFrom.store(time); }

    // What the decoder did, for tests: seeks made and pictures decoded.
    int GetSeekCount() const { return m_seeks.load(); }
    int GetPictureCount() const { return m_pictures.load(); }

protected:
    PixelBuffer* GetShownFrame() override;

private:
    using DecoderLock = std::lock_guard<std::mutex>;

    bool OpenLocked();
    // The steps of OpenLocked; each false (with a debug trace line) leaves
    // what it made for CloseLocked. The demuxer of the local file and its
    // stream information; the first video stream, of a size the player
    // takes; its decoder; the first picture and the duration.
    bool OpenDemuxer(const std::wstring& path);
    bool FindVideoStream(const std::wstring& path);
    bool OpenDecoder(const std::wstring& path);
    bool ReadFirstPicture();
    void CloseLocked();
    // Whether the codec is one this player plays in a file of this kind.
    bool AcceptsCodec() const;
    bool MakeBuffers();
    void FreeBuffers();
    // Decodes the picture at a position; with oneMore, one picture further.
    void DecodeAt(double position, bool oneMore);
    // Reads until the decoder gives a picture; false at the end of the file
    // or on an error. The picture's time becomes the last decoded time.
    bool GetNextPicture();
    // The decoder's next picture into the decoded picture, reading packets
    // as it needs them; false at the end (the last picture stays).
    bool ReceivePicture();
    // The decoded picture's time, in stream units, into the last stamp;
    // false when a program stream has given no time to count from yet.
    bool StampPicture();
    // Called when the decoder has given its last picture.
    void OnEndOfFile();
    // Seeks over all streams to a time in microseconds, back to a key
    // frame, and flushes the decoder; the seek's result.
    int SeekTo(std::int64_t time);
    // The demuxer's seek alone.
    int SeekDemuxer(std::int64_t time);
    // Seeks to the time and reads the first picture there. A demuxer without
    // an index (MPEG program streams) lands where the time stamp lies, often
    // inside a group of pictures, and the decoder then starts at the next
    // key frame: a first picture after the target is sought again further
    // back. False when no picture came.
    bool SeekToPictureBefore(std::int64_t seekTime, std::int64_t target);
    // Whether the picture a seek read first is no later than the target. The
    // seek rounds its time to the nearest tick of the stream's time base, so
    // in a coarse one (1/25 s in AVI) it lands on the tick after the target
    // half the time: that picture is the first at or after the target, the
    // one reading on would stop at, and is in time too. Seeking back from it
    // decoded a second of pictures only to reach it again.
    bool LandedInTime(std::int64_t target) const;
    // Under the frame lock: the decoded picture into the output buffer.
    void ConvertPicture();
    // The converter from pictures of that size and format to the output's
    // size in the output format, made anew when any of them changed.
    bool PrepareConverter(int width, int height, int format, int outputFormat);
    // Computed once, kept in milliseconds; seconds, or a negative value
    // when the file cannot be positioned at its start again.
    double ComputeDuration();
    // Microseconds from the first picture to one frame after the last video
    // packet's whole second, rounded up. Read from the end's last group of
    // pictures on, or, when the file cannot seek there, from where the
    // reading stands.
    std::int64_t MeasureLength();
    // Stream time stamp to microseconds, rounded to the nearest.
    std::int64_t ToMicroseconds(std::int64_t stamp) const;

    static inline std::atomic<bool> s_quickTimeAudio{true};
    static inline std::atomic<std::int64_t> s_failSeeksFrom{INT64_MAX};

    std::atomic<double> m_shownPosition{-1};
    bool m_newFrame = false;      // under the frame lock
    std::unique_ptr<PixelBuffer> m_outputFrame;  // describes m_outputBuffer
    std::mutex m_frameLock;
    std::mutex m_decoderLock;

    AVFormatContext* m_demuxer = nullptr;
    AVCodecContext* m_decoder = nullptr;
    const AVCodec* m_codec = nullptr;
    int m_streamIndex = -1;

    std::atomic<std::int32_t> m_outputWidth{0};
    std::atomic<std::int32_t> m_outputHeight{0};
    std::uint8_t* m_outputBuffer = nullptr;  // FFmpeg's allocator
    AVFrame* m_decoded = nullptr;
    AVFrame* m_next = nullptr;    // the decoder's next picture, swapped in when it comes
    AVFrame* m_scaled = nullptr;  // a picture of another size, scaled to the output's
    AVPacket* m_packet = nullptr;
    bool m_packetPending = false;  // m_packet holds a packet the decoder has not taken yet
    bool m_draining = false;       // the end of the file was read; the decoder gives what it holds
    bool m_frameValid = false;     // a picture was converted since the buffers were made
    bool m_pictureUnshown = false; // the decoded picture has not been converted yet

    // The converter and the picture geometry it was made for (its output
    // format follows from the picture's).
    SwsContext* m_converter = nullptr;
    int m_converterWidth = 0, m_converterHeight = 0, m_converterFormat = -1;

    // Microseconds; every position is measured from the first frame time.
    std::int64_t m_firstFrameTime = 0;
    std::int64_t m_lastTarget = -1;
    std::int64_t m_lastDecodedTime = -1;
    std::int64_t m_lastStamp = -1;  // stream units of the last picture, -1 when none
    bool m_stampOwn = false;        // the last picture's time is its own, not counted or guessed
    bool m_countsPictures = false;  // an MPEG program stream
    std::int64_t m_lastPictureTicks = 0;  // how long the last picture shows, stream units
    std::int64_t m_largestTime = 0;
    std::int64_t m_frameLength = 40000;
    std::int32_t m_durationMs = -1;
    bool m_mpegFamily;

    std::atomic<int> m_seeks{0};
    std::atomic<int> m_pictures{0};
};
