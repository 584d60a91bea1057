// What the QuickTime player asks of the movie toolbox, over FFmpeg: movies
// opened by path (QuickTime and MP4 files, the MPEG family, GIF and AVI),
// their tracks and first sample descriptions, a movie time that runs at a
// 16.16 rate on a settable millisecond clock, and off-screen worlds into
// which a task call draws the picture due at the movie time.
//
// A playing movie plays its first enabled sound track (MovieSound.h) at the
// movie's volume and rate, through the playback device that platform/audio
// selects, while the sound switch is on. Media flushes are only counted. No
// movie has Flash or Quartz Composer tracks.
//
// Threads. Every call on a movie takes that movie's own lock, so two threads
// never run inside one movie at once. The current world is per thread. The
// test controls and the clock may be set from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quicktime {

using Error = std::int32_t;
constexpr Error kNoError = 0;
constexpr Error kParameterError = -50;
constexpr Error kFileNotFound = -43;
constexpr Error kMemoryFull = -108;
// The file holds nothing the toolbox can play.
constexpr Error kInvalidMovie = -2010;
// A component refused to work off the thread that initialised the toolbox.
constexpr Error kNotThreadSafe = -2098;

// Four characters, the first in the highest byte.
using OSType = std::uint32_t;
constexpr OSType MakeType(const char (&text)[5])
{
    return OSType(std::uint8_t(text[0])) << 24 | OSType(std::uint8_t(text[1])) << 16 |
           OSType(std::uint8_t(text[2])) << 8 | OSType(std::uint8_t(text[3]));
}

using Fixed = std::int32_t;       // 16.16
using ShortFixed = std::int16_t;  // 8.8
using TimeValue = std::int32_t;
using TimeScale = std::int32_t;
constexpr Fixed kFixedOne = 0x10000;

constexpr OSType kVisualCharacteristic = MakeType("eyes");
constexpr OSType kAudioCharacteristic = MakeType("ears");
constexpr OSType kVideoMedia = MakeType("vide");
constexpr OSType kSoundMedia = MakeType("soun");
constexpr OSType kFlashMedia = MakeType("flsh");

// Pixel formats of off-screen worlds: bytes blue, green, red, alpha; and
// packed 4:2:2 with bytes U Y0 V Y1.
constexpr OSType k32BGRAPixelFormat = MakeType("BGRA");
constexpr OSType k2vuyPixelFormat = MakeType("2vuy");

struct Rect {
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
};

// Starts and ends the toolbox. The thread that initialises it is the one on
// which every component works (see SetThreadSafetyTest). Balanced calls nest.
void Initialize();
void Terminate();
void EnterMovies();
void ExitMovies();

// The millisecond clock that movie times follow; null restores the steady
// clock. Differences are taken in 32-bit arithmetic, as the clock wraps.
void SetClock(std::uint32_t (*clock)());

// The sound switch (on at first): off, no movie is heard.
void SetSoundEnabled(bool enabled);
// Where the sound's failures are told (one line each); null for nowhere.
// Called on the sound threads.
void SetSoundLog(std::function<void(const std::string& line)> log);

// Test controls. Opens answer kNotThreadSafe: never, when made off the
// initialising thread, or always.
enum class ThreadSafetyTest { kNone, kOffInitialThread, kAlways };
void SetThreadSafetyTest(ThreadSafetyTest test);
// Called with the name of every toolbox call as it begins, before any lock;
// null for none.
void SetCallObserver(std::function<void(const char* call)> observer);

// A file named by its UTF-8 path.
struct FileSpec {
    std::string path;
};
// kFileNotFound when nothing can be read under the path.
Error NativePathToFileSpec(const std::string& utf8Path, FileSpec& spec);

class Movie;
using DrawingCompleteProc = Error (*)(Movie* movie, void* reference);

// The first sample description of a visual track. A full image description
// has kFullImageDescriptionSize bytes.
constexpr std::int32_t kFullImageDescriptionSize = 86;
struct SampleDescription {
    std::int32_t size = 0;
    OSType type = 0;
    std::int16_t width = 0, height = 0;
    std::int16_t depth = 0;
    std::string name;  // the codec's name, at most 31 bytes
};

class GWorld;

class Track {
public:
    OSType GetMediaType() const { return m_mediaType; }
    bool HasCharacteristic(OSType characteristic) const;
    bool IsEnabled() const { return m_enabled; }
    // A sound track switched off, or at volume 0, is not heard.
    void SetEnabled(bool enabled);
    ShortFixed GetVolume() const { return m_volume; }
    void SetVolume(ShortFixed volume);
    std::int32_t GetSampleCount() const { return m_sampleCount; }
    const SampleDescription& GetSampleDescription() const { return m_description; }

private:
    friend Error NewMovieFromFile(const FileSpec& spec, std::unique_ptr<Movie>& movie);
    friend class Movie;
    // Changes the track under its movie's lock and tells the movie's sound.
    void Switch(const char* call, const std::function<void()>& change);
    Movie* m_movie = nullptr;
    int m_stream = -1;
    OSType m_mediaType = 0;
    bool m_enabled = true;
    ShortFixed m_volume = 0x100;
    std::int32_t m_sampleCount = 0;
    SampleDescription m_description;
};

class Movie {
public:
    ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    std::int32_t GetTrackCount();
    // Track 1 to GetTrackCount (the toolbox counts from 1); null otherwise.
    Track* GetIndTrack(std::int32_t index);

    Rect GetBox();
    // The picture is scaled to the box, whose top-left corner sits at the
    // world's top-left corner.
    void SetBox(const Rect& box);
    TimeScale GetTimeScale();
    TimeValue GetDuration();
    TimeValue GetTime();
    void SetTime(TimeValue time);
    Fixed GetRate();
    // A rate other than 0 plays; a negative one plays backwards.
    void SetRate(Fixed rate);
    // Plays at rate 1; stopping sets the rate to 0.
    void Start();
    void Stop();
    // At the end for a rate of 0 or more, at the beginning for a negative one.
    bool IsDone();
    void GoToBeginning();
    void GoToEnd();
    ShortFixed GetVolume();
    void SetVolume(ShortFixed volume);
    // Asks the media of a stretch of time out of memory; nothing is held, so
    // only the number of requests is kept.
    void FlushMedia(TimeValue start, TimeValue duration);
    int GetFlushCount();

    void SetWorld(GWorld* world);
    void SetDrawingCompleteProc(DrawingCompleteProc proc, void* reference);
    // Draws the picture due at the movie time into the world when it is
    // another than the last one drawn, then calls the drawing-complete
    // procedure. Nothing without a world or a visual track.
    void Task();

private:
    friend Error NewMovieFromFile(const FileSpec& spec, std::unique_ptr<Movie>& movie);
    struct Media;
    Movie();
    // Movie time at the clock's reading, within the duration.
    double TimeNow() const;
    // Folds the time that passed into the base, at the current rate.
    void Rebase();
    bool DrawDue();
    // Under the movie's lock: hands the sound the movie's state; jumped when
    // the time was set rather than run on.
    void TellSound(bool jumped);
    friend class Track;

    std::unique_ptr<Media> m_media;
};

// Opens the movie in the named file; kInvalidMovie for a file that cannot be
// played, kNotThreadSafe as the test control says.
Error NewMovieFromFile(const FileSpec& spec, std::unique_ptr<Movie>& movie);
// The same file reached through a data reference made from its full path.
Error NewMovieFromPath(const std::string& utf8Path, std::unique_ptr<Movie>& movie);

// An off-screen world: rows top-down, over memory of the caller's or of its
// own.
class GWorld {
public:
    // pixels null: the world allocates its own rows of rowBytes (0: the
    // smallest multiple of 16). kParameterError for a format other than the
    // two above or a size that is not positive.
    static Error Create(OSType format, std::int32_t width, std::int32_t height, void* pixels,
                        std::int32_t rowBytes, std::unique_ptr<GWorld>& world);

    OSType GetPixelFormat() const { return m_format; }
    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    std::uint8_t* GetPixelBase() const { return m_pixels; }
    std::int32_t GetRowBytes() const { return m_rowBytes; }

private:
    GWorld() = default;
    OSType m_format = 0;
    std::int32_t m_width = 0, m_height = 0, m_rowBytes = 0;
    std::uint8_t* m_pixels = nullptr;
    std::vector<std::uint8_t> m_own;
};

// The calling thread's current world; null at first.
GWorld* GetCurrentWorld();
void SetCurrentWorld(GWorld* world);

} // namespace quicktime
