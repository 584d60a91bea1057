/*
 * Turns a file opened through MovieMedia into a Movie whose time is worked out on demand rather
 * than ticked forward. A change of rate first folds the elapsed time into the base, a jump
 * replaces the base outright, and both then pass a fresh snapshot to the movie's MovieSound.
 * Pictures move only when Task is called: it asks which picture is due, draws it into the current
 * box of the world and reports back through the drawing-complete procedure. Calls on a movie tell
 * the observer first and take the movie's lock second. Process-wide settings sit in atomics or
 * behind two small mutexes of their own.
 */
#include "platform/quicktime/MovieToolbox.h"

#include "platform/quicktime/MovieMedia.h"
#include "platform/quicktime/MovieSound.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

extern "C" {
#include <libavformat/avformat.h>
}

namespace quicktime {

namespace {

std::atomic<std::uint32_t (*)()> g_clock{nullptr};
std::atomic<ThreadSafetyTest> g_threadSafetyTest{ThreadSafetyTest::kNone};
std::mutex g_stateMutex;  // the observer, the initial thread and the nesting counts
std::function<void(const char*)> g_observer;
std::thread::id g_initialThread;
int g_initialized = 0;
int g_entered = 0;
thread_local GWorld* t_currentWorld = nullptr;
std::atomic<bool> g_soundEnabled{true};
// Held while the log callback runs, so the callback must not call LogSound or SetSoundLog: the
// mutex is not recursive.
std::mutex g_soundLogMutex;
std::function<void(const std::string&)> g_soundLog;

// Movie times are kept in this scale, whatever the file's own.
constexpr TimeScale kMovieTimeScale = 600;

std::uint32_t SteadyMilliseconds()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the reading wraps after about 49.7 days. Unsigned
    // subtraction still gives the right gap across the wrap: from 4294967290 to 10 is 16 ms.
    return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint32_t ReadClock()
{
    std::uint32_t (*clock)() = g_clock.load();
    return clock ? clock() : SteadyMilliseconds();
}

void Observe(const char* call)
{
    // Copied under the lock and called outside it, so an observer may make toolbox calls of its
    // own. For the same reason callers run Observe before they lock g_stateMutex themselves.
    std::function<void(const char*)> observer;
    {
        std::lock_guard<std::mutex> lock(g_stateMutex);
        observer = g_observer;
    }
    if (observer)
        observer(call);
}

bool RefusedOffThread()
{
    switch (g_threadSafetyTest.load()) {
    case ThreadSafetyTest::kNone: return false;
    case ThreadSafetyTest::kAlways: return true;
    case ThreadSafetyTest::kOffInitialThread: {
        std::lock_guard<std::mutex> lock(g_stateMutex);
        // A default id means no thread is recorded, as before the first Initialize or after the
        // last Terminate; nothing is refused then.
        return g_initialThread != std::thread::id() && g_initialThread != std::this_thread::get_id();
    }
    }
    return false;
}

} // namespace

struct Movie::Media {
    // Recursive because Task runs the drawing-complete procedure with the lock held, and that
    // procedure may call back into the same movie.
    std::recursive_mutex mutex;
    MovieMedia media;
    std::vector<Track> tracks;
    Rect box;
    TimeValue duration = 0;
    // The time is baseTime (movie units) at the clock reading baseClock,
    // moving at the rate from there.
    double baseTime = 0;
    std::uint32_t baseClock = 0;
    Fixed rate = 0;
    ShortFixed volume = 0x100;
    int flushes = 0;
    // Borrowed: the caller keeps the world alive for as long as it is set here.
    GWorld* world = nullptr;
    DrawingCompleteProc drawingComplete = nullptr;
    void* reference = nullptr;
    std::int64_t drawnPicture = -1;
    bool redraw = true;  // the world or the box changed since the last drawing
    // Raised by TellSound when the time was set, so that a jump can be told from a mere change of
    // rate or volume.
    std::uint64_t jumps = 0;
    // Last: its thread ends before anything else of the movie goes.
    std::unique_ptr<MovieSound> sound;
};

void Initialize()
{
    Observe("Initialize");
    std::lock_guard<std::mutex> lock(g_stateMutex);
    // Only the outermost call records its thread; a nested call from another thread leaves the
    // record alone.
    if (g_initialized++ == 0)
        g_initialThread = std::this_thread::get_id();
}

void Terminate()
{
    Observe("Terminate");
    std::lock_guard<std::mutex> lock(g_stateMutex);
    // Surplus calls are ignored, so the count stays at 0 or above. The last balanced call forgets
    // the thread.
    if (g_initialized > 0 && --g_initialized == 0)
        g_initialThread = std::thread::id();
}

void EnterMovies()
{
    Observe("EnterMovies");
    std::lock_guard<std::mutex> lock(g_stateMutex);
    ++g_entered;
}

void ExitMovies()
{
    Observe("ExitMovies");
    std::lock_guard<std::mutex> lock(g_stateMutex);
    if (g_entered > 0)
        --g_entered;
}

void SetClock(std::uint32_t (*clock)())
{
    g_clock.store(clock);
}

std::uint32_t ReadToolboxClock()
{
    return ReadClock();
}

void SetSoundEnabled(bool enabled)
{
    // exchange gives back the old value, so the sounds are woken only when the switch really
    // changes.
    if (g_soundEnabled.exchange(enabled) != enabled)
        WakeMovieSounds();
}

bool IsSoundEnabled()
{
    return g_soundEnabled.load();
}

void SetSoundLog(std::function<void(const std::string&)> log)
{
    std::lock_guard<std::mutex> lock(g_soundLogMutex);
    g_soundLog = std::move(log);
}

void LogSound(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_soundLogMutex);
    if (g_soundLog)
        g_soundLog(line);
}

void SetThreadSafetyTest(ThreadSafetyTest test)
{
    g_threadSafetyTest.store(test);
}

void SetCallObserver(std::function<void(const char*)> observer)
{
    std::lock_guard<std::mutex> lock(g_stateMutex);
    g_observer = std::move(observer);
}

Error NativePathToFileSpec(const std::string& utf8Path, FileSpec& spec)
{
    Observe("NativePathToFileSpec");
    // On failure spec keeps what it held.
    if (utf8Path.empty() || !MovieMedia::IsReadableFile(utf8Path))
        return kFileNotFound;
    spec.path = utf8Path;
    return kNoError;
}

bool Track::HasCharacteristic(OSType characteristic) const
{
    if (characteristic == kVisualCharacteristic)
        return m_mediaType == kVideoMedia || m_mediaType == kFlashMedia;
    if (characteristic == kAudioCharacteristic)
        return m_mediaType == kSoundMedia;
    return false;
}

void Track::SetEnabled(bool enabled)
{
    Switch("SetTrackEnabled", [&] { m_enabled = enabled; });
}

void Track::SetVolume(ShortFixed volume)
{
    Switch("SetTrackVolume", [&] { m_volume = volume; });
}

void Track::Switch(const char* call, const std::function<void()>& change)
{
    // A track that belongs to no movie has neither a lock to take nor a sound to tell, so the
    // change is simply made, without a word to the observer.
    if (!m_movie) {
        change();
        return;
    }
    Observe(call);
    std::lock_guard<std::recursive_mutex> lock(m_movie->m_media->mutex);
    change();
    // Passes false: the track's state changed but the movie time did not jump.
    m_movie->TellSound(false);
}

Error NewMovieFromFile(const FileSpec& spec, std::unique_ptr<Movie>& movie)
{
    Observe("NewMovieFromFile");
    // Cleared before anything can fail, so every error return leaves the caller with null.
    movie.reset();
    if (RefusedOffThread())
        return kNotThreadSafe;
    // Plain new, since the constructor is private and make_unique could not reach it.
    std::unique_ptr<Movie> made(new Movie);
    made->m_media = std::make_unique<Movie::Media>();
    const Error error = made->m_media->media.Open(spec.path);
    if (error != kNoError)
        return error;
    Movie::Media& m = *made->m_media;
    bool sound = false;
    for (const MovieMedia::StreamInfo& stream : m.media.GetStreams()) {
        Track track;
        // The Movie stays at the same heap address when its unique_ptr is moved out below, so this
        // pointer holds for the movie's whole life.
        track.m_movie = made.get();
        track.m_stream = stream.index;
        sound = sound || !stream.visual;
        track.m_mediaType = stream.visual ? kVideoMedia : kSoundMedia;
        track.m_sampleCount = stream.sampleCount;
        track.m_description = stream.description;
        m.tracks.push_back(track);
    }
    m.box.bottom = m.media.GetHeight();
    m.box.right = m.media.GetWidth();
    // Seconds become units of 1/600, rounded to the nearest: 2.5 s gives 1500.
    m.duration = TimeValue(std::llround(m.media.GetDurationSeconds() * kMovieTimeScale));
    m.baseClock = ReadClock();
    // A movie without a sound stream gets no MovieSound; TellSound then returns at once.
    if (sound)
        m.sound = std::make_unique<MovieSound>(spec.path, m.media.GetStartSeconds());
    movie = std::move(made);
    return kNoError;
}

Error NewMovieFromPath(const std::string& utf8Path, std::unique_ptr<Movie>& movie)
{
    Observe("NewMovieFromPath");
    return NewMovieFromFile(FileSpec{utf8Path}, movie);
}

// Both are defaulted here, where Media is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
Movie::Movie() = default;
Movie::~Movie() = default;

// Expands to two statements, and the lock lasts until the enclosing block ends. It therefore
// belongs at the top of a method body, not under an if without braces.
#define MOVIE_CALL(name)                                                                                          \
    Observe(name);                                                                                                \
    std::lock_guard<std::recursive_mutex> lock(m_media->mutex)

std::int32_t Movie::GetTrackCount()
{
    MOVIE_CALL("GetMovieTrackCount");
    return std::int32_t(m_media->tracks.size());
}

Track* Movie::GetIndTrack(std::int32_t index)
{
    MOVIE_CALL("GetMovieIndTrack");
    if (index < 1 || index > std::int32_t(m_media->tracks.size()))
        return nullptr;
    // The track list is filled only while the movie is opened, so this pointer stays valid as long
    // as the movie does.
    return &m_media->tracks[std::size_t(index - 1)];
}

Rect Movie::GetBox()
{
    MOVIE_CALL("GetMovieBox");
    return m_media->box;
}

void Movie::SetBox(const Rect& box)
{
    MOVIE_CALL("SetMovieBox");
    m_media->box = box;
    m_media->redraw = true;
}

TimeScale Movie::GetTimeScale()
{
    MOVIE_CALL("GetMovieTimeScale");
    return kMovieTimeScale;
}

TimeValue Movie::GetDuration()
{
    MOVIE_CALL("GetMovieDuration");
    return m_media->duration;
}

// Needs the movie's lock. Example: base 300, 500 ms elapsed, rate 0x20000 (2.0) gives 300 + 0.5 *
// 600 * 2 = 900, cut to the duration if that is shorter.
double Movie::TimeNow() const
{
    const Media& m = *m_media;
    double time = m.baseTime;
    // At rate 0 the clock is not read, so a movie may stay stopped longer than the clock takes to
    // wrap.
    if (m.rate != 0) {
        const std::uint32_t elapsed = ReadClock() - m.baseClock;
        time += double(elapsed) / 1000.0 * kMovieTimeScale * (double(m.rate) / kFixedOne);
    }
    return std::clamp(time, 0.0, double(m.duration));
}

// Must run before the rate is changed. Otherwise the time already played would count at the new
// rate: after one second at rate 1, switching to 2 would leap from 600 to 1200. The base time is
// computed first because TimeNow still needs the old baseClock.
void Movie::Rebase()
{
    m_media->baseTime = TimeNow();
    m_media->baseClock = ReadClock();
}

void Movie::TellSound(bool jumped)
{
    Media& m = *m_media;
    if (!m.sound)
        return;
    if (jumped)
        ++m.jumps;
    SoundTiming timing;
    timing.baseTime = m.baseTime;
    timing.baseClock = m.baseClock;
    timing.rate = m.rate;
    timing.duration = m.duration;
    timing.scale = kMovieTimeScale;
    timing.volume = m.volume;
    timing.jumps = m.jumps;
    // A track at volume 0 is passed over like a disabled one, so a later sound track can take its
    // place. When none qualifies, stream and trackVolume keep the defaults of SoundTiming.
    for (const Track& track : m.tracks) {
        if (track.m_mediaType == kSoundMedia && track.m_enabled && track.m_volume != 0) {
            timing.stream = track.m_stream;
            timing.trackVolume = track.m_volume;
            break;
        }
    }
    m.sound->Update(timing);
}

TimeValue Movie::GetTime()
{
    MOVIE_CALL("GetMovieTime");
    return TimeValue(std::floor(TimeNow()));
}

void Movie::SetTime(TimeValue time)
{
    MOVIE_CALL("SetMovieTimeValue");
    // The new time replaces the base outright, so no Rebase is needed; the rate is kept and a
    // playing movie runs on from here.
    m_media->baseTime = std::clamp(double(time), 0.0, double(m_media->duration));
    m_media->baseClock = ReadClock();
    TellSound(true);
}

Fixed Movie::GetRate()
{
    MOVIE_CALL("GetMovieRate");
    return m_media->rate;
}

void Movie::SetRate(Fixed rate)
{
    MOVIE_CALL("SetMovieRate");
    Rebase();
    m_media->rate = rate;
    TellSound(false);
}

void Movie::Start()
{
    MOVIE_CALL("StartMovie");
    Rebase();
    m_media->rate = kFixedOne;
    TellSound(false);
}

void Movie::Stop()
{
    MOVIE_CALL("StopMovie");
    Rebase();
    m_media->rate = 0;
    TellSound(false);
}

bool Movie::IsDone()
{
    MOVIE_CALL("IsMovieDone");
    const double time = TimeNow();
    // TimeNow clamps to exactly 0 or the duration, so the comparison holds from the moment the end
    // is reached.
    return m_media->rate < 0 ? time <= 0 : time >= double(m_media->duration);
}

void Movie::GoToBeginning()
{
    MOVIE_CALL("GoToBeginningOfMovie");
    m_media->baseTime = 0;
    m_media->baseClock = ReadClock();
    TellSound(true);
}

void Movie::GoToEnd()
{
    MOVIE_CALL("GoToEndOfMovie");
    // The rate is left alone: forward play stays clamped here, while a negative rate runs back
    // from the end.
    m_media->baseTime = m_media->duration;
    m_media->baseClock = ReadClock();
    TellSound(true);
}

ShortFixed Movie::GetVolume()
{
    MOVIE_CALL("GetMovieVolume");
    return m_media->volume;
}

void Movie::SetVolume(ShortFixed volume)
{
    MOVIE_CALL("SetMovieVolume");
    m_media->volume = volume;
    TellSound(false);
}

void Movie::FlushMedia(TimeValue, TimeValue)
{
    MOVIE_CALL("FlushMediaFromRam");
    ++m_media->flushes;
}

int Movie::GetFlushCount()
{
    MOVIE_CALL("GetFlushCount");
    return m_media->flushes;
}

void Movie::SetWorld(GWorld* world)
{
    MOVIE_CALL("SetMovieGWorld");
    m_media->world = world;
    // The new world holds nothing of the last picture, so the next Task draws even if the same
    // picture is still due.
    m_media->redraw = true;
}

void Movie::SetDrawingCompleteProc(DrawingCompleteProc proc, void* reference)
{
    MOVIE_CALL("SetMovieDrawingCompleteProc");
    m_media->drawingComplete = proc;
    m_media->reference = reference;
}

void Movie::Task()
{
    MOVIE_CALL("MoviesTask");
    // The procedure runs under the movie's lock and its result is dropped. It must not destroy the
    // movie, whose mutex is still to be released.
    if (DrawDue() && m_media->drawingComplete)
        m_media->drawingComplete(this, m_media->reference);
}

// Returns true only after a picture was really drawn. Every earlier return leaves drawnPicture and
// redraw as they were, so the next Task tries again.
bool Movie::DrawDue()
{
    Media& m = *m_media;
    GWorld* world = m.world;
    if (!world)
        return false;
    const double seconds = TimeNow() / kMovieTimeScale;
    std::int64_t shown = -1;
    if (!m.media.PictureAt(seconds, shown))
        return false;
    if (shown == m.drawnPicture && !m.redraw)
        return false;
    const bool uyvy = world->GetPixelFormat() == k2vuyPixelFormat;
    // Cuts the box at the world's right and bottom edges: a box from 100 to 740 in a world 640
    // wide gives min(640, 540) = 540. A box starting left of or above the world is not drawn at
    // all.
    const std::int32_t width = std::min(m.box.right - m.box.left, world->GetWidth() - std::max(m.box.left, 0));
    const std::int32_t height = std::min(m.box.bottom - m.box.top, world->GetHeight() - std::max(m.box.top, 0));
    if (m.box.left < 0 || m.box.top < 0 || width <= 0 || height <= 0)
        return false;
    const std::int32_t bytesPerPixel = uyvy ? 2 : 4;
    // Widened to 64 bits before multiplying, so the row offset cannot overflow.
    std::uint8_t* origin = world->GetPixelBase() + std::int64_t(m.box.top) * world->GetRowBytes() +
                           std::int64_t(m.box.left) * bytesPerPixel;
    if (!m.media.DrawPicture(origin, world->GetRowBytes(), width, height, uyvy))
        return false;
    m.drawnPicture = shown;
    m.redraw = false;
    return true;
}

Error GWorld::Create(OSType format, std::int32_t width, std::int32_t height, void* pixels, std::int32_t rowBytes,
                     std::unique_ptr<GWorld>& world)
{
    Observe("NewGWorld");
    world.reset();
    if ((format != k32BGRAPixelFormat && format != k2vuyPixelFormat) || width <= 0 || height <= 0 ||
        width > 16384 || height > 16384)
        return kParameterError;
    const std::int32_t bytesPerPixel = format == k2vuyPixelFormat ? 2 : 4;
    // 2vuy packs two pixels into four bytes, so an odd width is rounded up to a whole pair: 5
    // pixels take 12 bytes, against 20 in BGRA.
    const std::int32_t smallest = format == k2vuyPixelFormat ? (width + 1) / 2 * 4 : width * 4;
    // Rows over the caller's memory are taken as tightly packed, while own rows are padded to 16
    // bytes: 5 BGRA pixels make 20 bytes in the first case and 32 in the second.
    if (rowBytes == 0)
        rowBytes = pixels ? smallest : (smallest + 15) / 16 * 16;
    if (rowBytes < smallest || rowBytes < width * bytesPerPixel)
        return kParameterError;
    std::unique_ptr<GWorld> made(new GWorld);
    made->m_format = format;
    made->m_width = width;
    made->m_height = height;
    made->m_rowBytes = rowBytes;
    // The caller's memory is not copied or freed: it must hold rowBytes * height bytes and outlive
    // the world. Own rows start out zeroed.
    if (pixels) {
        made->m_pixels = static_cast<std::uint8_t*>(pixels);
    } else {
        made->m_own.assign(std::size_t(rowBytes) * std::size_t(height), 0);
        made->m_pixels = made->m_own.data();
    }
    world = std::move(made);
    return kNoError;
}

GWorld* GetCurrentWorld()
{
    return t_currentWorld;
}

// Stores the pointer without owning it; being thread-local, it needs no lock.
void SetCurrentWorld(GWorld* world)
{
    t_currentWorld = world;
}

} // namespace quicktime
