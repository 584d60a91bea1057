// Sound played out: a stream of 16-bit interleaved frames written to a
// device without ever blocking the writer. Live runs play through ALSA, on
// the default device or the one the settings store names. The recording
// device, which keeps what it is given and hears it at the pace of a clock
// the caller hands in, and "none" are chosen by name only, by a setting or
// by the environment variable PAVO_AUDIO_OUTPUT, never picked automatically.
//
// Text forms:
//   alsa          the ALSA device named by SetPlaybackDeviceName, else "default"
//   alsa:NAME     the ALSA PCM NAME (for example plughw:1,0 or file:FILE=out.raw)
//   record        a recording device (see PlaybackRecording)
//   none          no playback device: every stream fails to open
//
// Every stream is its own device stream: two streams that play at once are
// mixed by whatever the ALSA device leads to (the sound server behind
// "default", or ALSA's dmix on a bare card).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform_audio {

struct PlaybackSelection {
    enum class Kind { Alsa, Record, None };
    Kind kind = Kind::Alsa;
    std::string alsaName;  // empty: the configured device name, else "default"
};

// Parses a text form; false (and out unchanged) for anything else.
bool ParsePlaybackSelection(const std::string& text, PlaybackSelection& out);
// The text form of a selection, with the ALSA name it resolves to.
std::string DescribePlayback(const PlaybackSelection& selection);

// The setting, which wins over the environment; ClearPlaybackSelection goes
// back to the environment, and without it to ALSA.
void SetPlaybackSelection(const PlaybackSelection& selection);
void ClearPlaybackSelection();
// The ALSA device that "alsa" without a name means; empty for "default".
void SetPlaybackDeviceName(const std::string& name);
// A misspelt environment value gives None (and a debug line), never live sound.
PlaybackSelection GetPlaybackSelection();

// Milliseconds on the caller's clock; differences wrap in 32 bits.
using PlaybackClock = std::uint32_t (*)();

// One writer thread uses a stream; the recording's accessors may be called
// from any thread.
class PlaybackStream {
public:
    virtual ~PlaybackStream() = default;
    // False with the reason in error.
    virtual bool Open(unsigned rate, unsigned channels, std::string& error) = 0;
    // Frames that can be written now; negative when the device failed.
    virtual long Space(std::string& error) = 0;
    // Frames written and not heard yet.
    virtual long Queued() = 0;
    // Takes up to count frames without waiting: how many; negative when the
    // device failed.
    virtual long Write(const std::int16_t* frames, long count, std::string& error) = 0;
    // What was written and not heard yet is never heard.
    virtual void Drop() = 0;
    // A pass of the writer over the device (filling it, or dropping what it
    // holds) begins with the clock at now, and ends. The recording device
    // takes everything of a pass as happening at that one reading.
    virtual void BeginPass(std::uint32_t now) { (void)now; }
    virtual void EndPass() {}
};

// Null for None. The clock paces the recording device only.
std::unique_ptr<PlaybackStream> CreatePlaybackStream(const PlaybackSelection& selection, PlaybackClock clock);

// What a recording device heard. It holds 100 ms of frames; while it has
// frames queued it hears them at its rate on the clock, and when it runs
// dry it waits, hearing the next frame written at the clock of that write.
class PlaybackRecording {
public:
    unsigned Rate() const { return m_rate; }
    unsigned Channels() const { return m_channels; }
    std::size_t Capacity() const { return m_capacity; }

    // The interleaved samples of every frame heard up to the clock's now.
    std::vector<std::int16_t> Heard();
    // The clock reading (milliseconds) at which that frame was heard.
    double HeardAt(std::size_t frame);
    std::size_t Queued();
    // Waits, at most bound in real time, until the writer has ended a pass
    // that began with the clock at or past clock, or has closed the stream;
    // false when neither came.
    bool WaitForPass(std::uint32_t clock, std::chrono::milliseconds bound);
    // From now on every write fails, as a device that went away.
    void FailWrites();

private:
    friend class RecordingPlayback;
    struct Segment {
        std::uint32_t clock;  // when its first frame was heard
        std::size_t first;
    };
    PlaybackRecording(PlaybackClock clock, unsigned rate, unsigned channels);
    // Under the lock: hears what the clock says was heard by now.
    void Catch(std::uint32_t now);

    const PlaybackClock m_clock;
    const unsigned m_rate;
    const unsigned m_channels;
    const std::size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_passes;
    std::vector<std::int16_t> m_frames;  // heard, then queued
    std::size_t m_heard = 0;
    bool m_running = false;  // hearing the queued frames
    std::uint32_t m_runClock = 0;
    std::size_t m_runFirst = 0;
    std::vector<Segment> m_segments;
    bool m_inPass = false;
    std::uint32_t m_passNow = 0;    // the clock of the pass under way
    bool m_passSeen = false;
    std::uint32_t m_passClock = 0;  // when the last ended pass began
    bool m_fail = false;
    bool m_closed = false;
};

// The recordings made since the last clear, oldest first.
std::vector<std::shared_ptr<PlaybackRecording>> GetPlaybackRecordings();
void ClearPlaybackRecordings();

} // namespace platform_audio
