/*
 * Plays one movie through QuickTime in clock steps. Open loads it, chooses the pixel format and
 * settles the size, duration and range that Start needs to make the buffers and set the movie
 * running. Each Advance reaches DoTrigger, which corrects the time against the range, copies a
 * finished picture and records the position that the next step judges. Calls that go through
 * Marshalled have a Do counterpart with the actual work, run on the calling thread or, for a
 * marshalled player, through Execute. The frame lock guards replacing the buffers and copying into
 * the output frame, while QuickTime's callback only raises atomic flags.
 */
#include "sources/quicktime/QTMoviePlayer.h"

#include "core/pixels/BlitterService.h"
#include "core/files/SysFileSystem.h"
#include "core/Trace.h"
#include "gpu/display/VisualSizer.h"
#include "sources/MovieDuration.h"
#include "sources/PictureLimits.h"
#include "sources/quicktime/QuicktimeSystem.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Near a range end the step reports a position just past it, so that the
// play mode applies a little before QuickTime itself reaches the end.
constexpr double kNearEnd = 0.1;
// Added in the direction of play: with the out point at 10, a forward step that finds the movie at
// 9.95 reports 10.01.
constexpr double kPastEnd = 0.01;
// A sample description longer than this is a full image description.
constexpr std::int32_t kImageDescriptionMinimum = 85;
// Both limits are compared with a strict greater-than, so sizes from 16 to 85 count as a short
// description and 15 is too small for either.
constexpr std::int32_t kShortDescriptionMinimum = 15;

constexpr quicktime::OSType kQuartzComposerType = quicktime::MakeType("qtz ");
// The same four characters in the opposite byte order; a description may carry either form.
constexpr quicktime::OSType kQuartzComposerSwapped = quicktime::MakeType(" ztq");

MediaKind KindOf(const std::wstring& path)
{
    SysFileSystem* files = SysFileSystem::Get();
    return files ? files->GetMediaKind(path.c_str()) : MediaNone;
}

bool NamesRgbCodec(const std::string& name)
{
    // The first two tests match anywhere in the name, the others need the whole name. An unnamed
    // codec counts as RGB.
    return name.find("RGB") != std::string::npos || name.find("RVB") != std::string::npos || name == "PNG" ||
           name == "GIF" || name == "BMP" || name == "Video" || name == "None" || name.empty();
}

} // namespace

QTMoviePlayer::QTMoviePlayer(const std::wstring& mediaPath) : MoviePlayer(mediaPath) {}

QTMoviePlayer::~QTMoviePlayer()
{
    // Closing has to happen here, while this class's Close and its members still exist. The second
    // branch releases a movie that was loaded although the base does not count the player as open.
    if (IsOpen())
        CloseIfOpen();
    else if (m_movie)
        Close();
}

PixelBuffer* QTMoviePlayer::GetFrame()
{
    m_frameReady = false;
    return GetShownFrame();
}

PixelBuffer* QTMoviePlayer::GetShownFrame()
{
    // QuickTime draws into the drawing buffer on the worker without the
    // frame lock: until its first drawing the cleared copy in the output
    // frame stands for it.
    if (!m_drawnOnce.load())
        return m_output.get();
    return HasReachedEnd() ? nullptr : m_output.get();
}

bool QTMoviePlayer::IsFrameReady()
{
    // Until the first drawing the black output frame is always on offer; after that a frame is
    // ready only when a step has set the flag since the last GetFrame.
    return m_drawnOnce.load() ? m_frameReady : true;
}

bool QTMoviePlayer::Marshalled(QTCommandCode code, double argument, std::int32_t* result)
{
    // False tells the caller to do the work itself on its own thread. True means only that the
    // command was handed over, even if it was dropped or withdrawn, so the caller must not run it
    // again.
    if (m_directCalls.load())
        return false;
    QTCommand command;
    command.player = this;
    command.code = code;
    command.argument = argument;
    RunOnMainThread(command);
    if (result)
        *result = command.result;
    return true;
}

void QTMoviePlayer::Execute(QTCommand& command)
{
    QTMoviePlayer* player = command.player;
    if (!player)
        return;
    // Only open and start write a result; for the other codes it stays at the 0 the command was
    // made with.
    switch (command.code) {
    case QTCommandOpen: command.result = player->DoOpen(true); break;
    case QTCommandClose: player->DoClose(); break;
    case QTCommandStart: command.result = player->DoStart(); break;
    case QTCommandStop: player->DoStop(); break;
    case QTCommandShowFrameAt: player->DoShowFrameAt(command.argument); break;
    case QTCommandTrigger: player->DoTrigger(); break;
    case QTCommandApplySpeed: player->DoApplySpeed(float(command.argument)); break;
    }
}

bool QTMoviePlayer::Open()
{
    return DoOpen(false);
}

bool QTMoviePlayer::DoOpen(bool marshalled)
{
    QuicktimeService* service = QuicktimeService::GetInstance();
    const std::wstring& path = GetMediaPath();
    quicktime::FileSpec spec;
    if (!service || !service->MakeFileSpec(path, spec))
        return false;
    // Before the toolbox's decoders see a picture.
    if (!CheckMoviePictures(L"QuickTime", path))
        return false;
    TraceDebug(L"OPENING QUICKTIME FILE = %ls", path);
    // A player may be opened again, so the old movie goes and the format returns to UYVY.
    // ChoosePictureFormat relies on this, as several of its paths leave the flag alone.
    m_movie.reset();
    m_rgb = false;
    quicktime::Error error = quicktime::NewMovieFromFile(spec, m_movie);
    if (error != quicktime::kNoError && error != quicktime::kNotThreadSafe) {
        // The file itself would not open: try it through a data reference.
        error = quicktime::NewMovieFromPath(spec.path, m_movie);
        if (error != quicktime::kNoError && error != quicktime::kNotThreadSafe)
            TraceLog(L"Could not get movie for path %ls", path);
    }
    if (error == quicktime::kNotThreadSafe) {
        m_movie.reset();
        // Already on the user-interface thread, so a second refusal is final. Without this test
        // the open would keep sending itself again.
        if (marshalled)
            return false;
        // The switch must come before Marshalled, which otherwise returns at once without sending
        // anything. The repeated open runs DoOpen to its end over there and fills in size,
        // duration and range, so only its result is left to pass on.
        m_directCalls.store(false);
        std::int32_t result = 0;
        Marshalled(QTCommandOpen, 0, &result);
        return result != 0;
    }
    if (error != quicktime::kNoError || !m_movie) {
        m_movie.reset();
        return false;
    }

    // The info text and the format are set before the GIF test, but a still GIF is refused all the
    // same.
    ChoosePictureFormat();
    if (KindOf(path) == MediaGif && !HasMovingPictures()) {
        // A still GIF goes to the still-image loader.
        m_movie.reset();
        return false;
    }
    if (!service->GetSoundFlag())
        SilenceAudioTracks();

    const quicktime::Rect box = m_movie->GetBox();
    std::int32_t width = box.right - box.left;
    std::int32_t height = box.bottom - box.top;
    if (width == 0 || height == 0) {
        TraceDebug(L"Error in QuickTime player, movie width or ize is 0 (%dx%d)", width, height);
        m_movie.reset();
        return false;
    }
    if (!CheckPictureSize(L"QuickTime", path, width, height)) {
        m_movie.reset();
        return false;
    }
    // The size kept is the one after the sizer. DoStart makes the buffers in that size and sets
    // the movie's box to it, so QuickTime does the scaling.
    if (VisualSizer* sizer = GetOutputSizer(VisualKindMovie))
        sizer->Adjust(width, height);
    m_width.store(width);
    m_height.store(height);
    m_timeScale = m_movie->GetTimeScale();
    // QuickTime counts in units of the time scale: 1500 units at a scale of 600 are 2.5 seconds. A
    // scale of zero gives a duration of 0 instead of a division by zero.
    SetDuration(CheckMovieDuration(L"QuickTime", path,
                                   m_timeScale > 0 ? double(m_movie->GetDuration()) / m_timeScale : 0));
    SetRange(0, GetDuration());
    m_effectiveRate = 0;
    RememberMovieFile(L"QuickTime");
    return true;
}

void QTMoviePlayer::ChoosePictureFormat()
{
    const std::wstring& path = GetMediaPath();
    const std::int32_t tracks = m_movie->GetTrackCount();
    for (std::int32_t i = 1; i <= tracks; ++i) {
        // A Flash track anywhere in the movie decides for RGB, ahead of the file kind and of the
        // other tracks, enabled or not.
        if (m_movie->GetIndTrack(i)->GetMediaType() == quicktime::kFlashMedia) {
            m_rgb = true;
            SetInfo(L"Flash");
            return;
        }
    }
    const MediaKind kind = KindOf(path);
    // MPEG files keep UYVY without a look at their sample descriptions.
    if (kind == MediaMpeg) {
        SetInfo(L"MPEG");
        return;
    }
    for (std::int32_t i = 1; i <= tracks; ++i) {
        quicktime::Track* track = m_movie->GetIndTrack(i);
        if (!track->IsEnabled() || !track->HasCharacteristic(quicktime::kVisualCharacteristic))
            continue;
        const quicktime::SampleDescription& d = track->GetSampleDescription();
        if (d.size > kImageDescriptionMinimum) {
            const std::wstring codec(d.name.begin(), d.name.end());
            SetInfo(codec);
            TraceDebug(L"QUICKTIME file %ls, CODEC = %ls, DEPTH = %d, WIDTH = %d, HEIGHT = %d", path, codec,
                       int(d.depth), int(d.width), int(d.height));
            m_rgb = d.depth == 32 || NamesRgbCodec(d.name) || kind == MediaAvi || d.type == kQuartzComposerType ||
                    d.type == kQuartzComposerSwapped;
        } else if (d.size > kShortDescriptionMinimum &&
                   (d.type == kQuartzComposerType || d.type == kQuartzComposerSwapped)) {
            SetInfo(L"Quartz Composer");
            TraceDebug(L"QUICKTIME CODEC = Quartz Composer");
            m_rgb = true;
        } else {
            TraceDebug(L"Could not find codec in QuickTime file");
        }
        // The first enabled visual track decides alone, even when its description gave no codec.
        return;
    }
}

bool QTMoviePlayer::HasMovingPictures()
{
    const std::int32_t tracks = m_movie->GetTrackCount();
    for (std::int32_t i = 1; i <= tracks; ++i) {
        quicktime::Track* track = m_movie->GetIndTrack(i);
        // Video tracks without samples are passed over; the first one with samples settles the
        // answer.
        if (track->GetMediaType() == quicktime::kVideoMedia && track->GetSampleCount() > 0)
            return track->GetSampleCount() >= 2;
    }
    return false;
}

void QTMoviePlayer::SilenceAudioTracks()
{
    const std::int32_t tracks = m_movie->GetTrackCount();
    for (std::int32_t i = 1; i <= tracks; ++i) {
        quicktime::Track* track = m_movie->GetIndTrack(i);
        if (!track->HasCharacteristic(quicktime::kAudioCharacteristic))
            continue;
        // A track that carries both sound and picture is only muted, since disabling it would take
        // the picture away too.
        if (track->HasCharacteristic(quicktime::kVisualCharacteristic))
            track->SetVolume(0);
        else
            track->SetEnabled(false);
    }
}

void QTMoviePlayer::Close()
{
    if (!Marshalled(QTCommandClose, 0))
        DoClose();
}

void QTMoviePlayer::DoClose()
{
    m_movie.reset();
}

bool QTMoviePlayer::Start()
{
    std::int32_t result = 0;
    if (Marshalled(QTCommandStart, 0, &result))
        return result != 0;
    return DoStart();
}

bool QTMoviePlayer::DoStart()
{
    if (!m_movie)
        return false;
    const std::int32_t width = m_width.load();
    const std::int32_t height = m_height.load();
    const PixelKind kind = m_rgb ? PixelKindBgra32 : PixelKindUyvy;
    {
        // Readers use the output frame under this lock, so the old buffers may be freed and
        // replaced only while it is held.
        std::lock_guard<std::mutex> lock(m_frameLock);
        FreeBuffers();
        // The drawing buffer's pixels belong to the world, which is why its data is checked only
        // after the world has been made.
        m_drawing.reset(PixelBuffer::Create(width, height, kind, false));
        if (m_drawing) {
            QuicktimeService* service = QuicktimeService::GetInstance();
            m_world.reset(service ? service->CreateGWorld(m_drawing.get()) : nullptr);
        }
        m_output.reset(PixelBuffer::Create(width, height, kind, true));
        // A partial set is of no use to DoTrigger, so one failure frees everything and the start
        // reports false.
        if (!m_drawing || !m_world || !m_output || !m_drawing->GetData()) {
            FreeBuffers();
            return false;
        }
        // Black: zero bytes for RGB, U and V at 128 with Y at 0 for UYVY.
        for (std::int32_t row = 0; row < height; ++row) {
            std::uint8_t* line = m_drawing->GetRow(row);
            if (m_rgb) {
                std::memset(line, 0, std::size_t(width) * 4);
            } else {
                // A UYVY group of four bytes covers two pixels, so an odd width is rounded up: 5
                // pixels take 3 groups.
                for (std::int32_t pair = 0; pair < (width + 1) / 2; ++pair) {
                    line[4 * pair] = 0x80;
                    line[4 * pair + 1] = 0x00;
                    line[4 * pair + 2] = 0x80;
                    line[4 * pair + 3] = 0x00;
                }
            }
        }
        // The output frame starts as a copy of the black picture, because it is what GetShownFrame
        // returns until QuickTime has drawn.
        if (BlitterService* blitter = BlitterService::Get())
            blitter->Convert(m_drawing.get(), m_output.get());
    }
    m_movie->SetDrawingCompleteProc(OnDrawingComplete, this);
    m_movie->SetWorld(m_world->GetGWorld());
    m_movie->SetBox(quicktime::Rect{0, 0, height, width});

    // The movie sounds at the player's volume, unless it only starts for
    // its thumbnail.
    if (QuicktimeService* service = QuicktimeService::PeekInstance(); service && service->GetSoundFlag())
        m_movie->SetVolume(m_takingThumbnail.load() ? 0 : quicktime::ShortFixed(std::lround(m_volume.load() * 256)));
    const float speed = m_speed.load();
    // The direction is set to forward below, so the effective rate equals the speed, and a later
    // DoApplySpeed with the same speed changes nothing.
    m_effectiveRate = speed;
    {
        std::lock_guard<std::mutex> lock(m_frameLock);
        m_frameReady = false;
    }
    m_drawingComplete.store(false);
    SetEndReached(false);
    SetDirection(1);
    // A negative speed plays backwards and so begins at the out point. The stored position is the
    // one the first step tests against the range.
    const double position = speed > 0 ? GetIn() : GetOut();
    m_position.store(position);
    m_movie->SetTime(quicktime::TimeValue(std::llround(position * m_timeScale)));
    SetPlayStateValue(PlayStatePlaying);
    m_movie->SetRate(quicktime::Fixed(std::lround(double(speed) * quicktime::kFixedOne)));
    m_movie->Task();
    m_drawnOnce.store(false);
    return true;
}

void QTMoviePlayer::FreeBuffers()
{
    // The movie lets go of the world before the world is destroyed, and the world goes before the
    // buffer made on its pixels.
    if (m_movie)
        m_movie->SetWorld(nullptr);
    m_world.reset();
    m_drawing.reset();
    m_output.reset();
}

void QTMoviePlayer::Stop()
{
    if (!Marshalled(QTCommandStop, 0))
        DoStop();
}

void QTMoviePlayer::DoStop()
{
    if (m_movie) {
        m_movie->Stop();
        // The movie is wound back to where the next start would begin at the present speed.
        const double position = m_speed.load() > 0 ? GetIn() : GetOut();
        m_movie->SetTime(quicktime::TimeValue(std::llround(position * m_timeScale)));
        m_movie->FlushMedia(0, m_movie->GetDuration());
    }
    SetPlayStateValue(PlayStateStopped);
    std::lock_guard<std::mutex> lock(m_frameLock);
    FreeBuffers();
}

bool QTMoviePlayer::OnPause(bool paused)
{
    if (!m_movie)
        return true;
    if (paused) {
        m_movie->Stop();
    } else {
        m_movie->Start();
        // The direction is kept apart from the speed, so a movie paused while bouncing back
        // resumes backwards: direction -1 and speed 2 give a rate of -2.
        const double rate = double(GetDirection()) * m_speed.load() * quicktime::kFixedOne;
        m_movie->SetRate(quicktime::Fixed(std::lround(rate)));
    }
    return true;
}

void QTMoviePlayer::ShowFrameAt(double position)
{
    if (!Marshalled(QTCommandShowFrameAt, position))
        DoShowFrameAt(position);
}

void QTMoviePlayer::DoShowFrameAt(double position)
{
    // This only moves the time. The picture for it is drawn and copied by the next step, and the
    // position is recorded even when no movie is loaded.
    if (m_movie)
        m_movie->SetTime(quicktime::TimeValue(std::llround(position * m_timeScale)));
    m_position.store(position);
}

void QTMoviePlayer::ApplySpeed(float speed)
{
    // A speed that the marshal drops still counts as handed over, so it is not applied here and
    // m_speed keeps its old value.
    if (!Marshalled(QTCommandApplySpeed, speed))
        DoApplySpeed(speed);
}

void QTMoviePlayer::DoApplySpeed(float speed)
{
    const float rate = float(GetDirection()) * speed;
    // The comparison is on the signed rate, so the same speed after a change of direction still
    // reaches QuickTime.
    if (rate == m_effectiveRate)
        return;
    m_speed.store(speed);
    m_effectiveRate = rate;
    if (m_movie)
        m_movie->SetRate(quicktime::Fixed(std::lround(double(rate) * quicktime::kFixedOne)));
}

void QTMoviePlayer::SetVolume(float volume)
{
    QuicktimeService* service = QuicktimeService::PeekInstance();
    if (!service || !service->GetSoundFlag())
        return;
    // The sign is ignored and the value capped, so -0.5 becomes 0.5 and 3 becomes 1. QuickTime
    // takes volume in 256ths: 0.5 is sent as 128.
    volume = std::min(std::fabs(volume), 1.0f);
    if (volume == m_volume.load())
        return;
    if (m_movie)
        m_movie->SetVolume(quicktime::ShortFixed(std::lround(volume * 256)));
    m_volume.store(volume);
}

PixelBuffer* QTMoviePlayer::GetThumbnailFrame()
{
    // DoStart reads this flag and starts the movie at volume 0, leaving m_volume untouched so that
    // it can be put back below.
    m_takingThumbnail.store(true);
    PixelBuffer* frame = MoviePlayer::GetThumbnailFrame();
    m_takingThumbnail.store(false);
    // A deck that took the movie up meanwhile hears it again.
    QuicktimeService* service = QuicktimeService::PeekInstance();
    if (m_movie && service && service->GetSoundFlag())
        m_movie->SetVolume(quicktime::ShortFixed(std::lround(m_volume.load() * 256)));
    return frame;
}

quicktime::Error QTMoviePlayer::OnDrawingComplete(quicktime::Movie*, void* reference)
{
    auto* player = static_cast<QTMoviePlayer*>(reference);
    // QuickTime calls this when a picture is finished. It takes no lock and copies nothing;
    // TakeDrawnPicture sees the flag and does the copy.
    player->m_drawnOnce.store(true);
    player->m_drawingComplete.store(true);
    return quicktime::kNoError;
}

void QTMoviePlayer::Advance(const double&)
{
    if (!Marshalled(QTCommandTrigger, 0))
        DoTrigger();
}

void QTMoviePlayer::GoTo(double position)
{
    // Callers must have a movie loaded; DoTrigger checks that before any step gets here.
    // m_position is not changed, so the caller has to record the new position.
    m_movie->SetTime(quicktime::TimeValue(std::llround(position * m_timeScale)));
}

void QTMoviePlayer::Reverse()
{
    SetDirection(-GetDirection());
    // With speed 1 and the direction turned from 1 to -1 the rate goes from 1 to -1, which differs
    // from the effective rate and is therefore sent to QuickTime.
    DoApplySpeed(m_speed.load());
}

void QTMoviePlayer::DoTrigger()
{
    if (!m_movie || !m_world || !m_world->GetGWorld() || !m_drawing || !m_output) {
        TraceLog(L"Error in QT Trigger: memory not initialized");
        return;
    }
    // The current world is QuickTime's global state for drawing, so the one found here is put back
    // at the end of the step.
    quicktime::GWorld* saved = quicktime::GetCurrentWorld();
    quicktime::SetCurrentWorld(m_world->GetGWorld());
    const float rate = m_speed.load() * float(GetDirection());
    double position = m_position.load();
    // Bounds come before the drawing, so that the picture taken below belongs to the corrected
    // time. A player that is not playing skips them but still draws, which is how a position set
    // while paused becomes visible.
    const bool moved = GetPlayState() == PlayStatePlaying && KeepWithinBounds(rate, position);
    NotifyObservers();
    TakeDrawnPicture();
    // After a jump the exact target is kept. The rate was read before a possible Reverse, so
    // settling would use the old direction: a bounce at 10 would be recorded as 10.01 and bounce
    // again on the next step.
    m_position.store(moved ? position : SettledPosition(rate));
    quicktime::SetCurrentWorld(saved);
}

bool QTMoviePlayer::KeepWithinBounds(float rate, double& position)
{
    bool moved = false;
    const auto goTo = [&](double p) {
        GoTo(p);
        position = p;
        moved = true;
    };
    const auto stopAtEnd = [&] {
        m_movie->Stop();
        SetEndReached(true);
    };
    const double t = position;
    const double in = GetIn();
    const double out = GetOut();
    const PlayMode mode = GetPlayMode();
    // The plain range, with in at or before out. For 2 to 8 and a forward step at 8.01, once stops
    // there, loop goes to 2, and ping-pong turns round and plays back from 8.
    if (out >= in) {
        if (!(in <= t && t <= out && !m_movie->IsDone())) {
            MeetPassEnd();
            // Taken from the rate before Reverse, so it names the direction in which the bound was
            // crossed.
            const bool forward = rate > 0;
            switch (mode) {
            case PlayModeOnce: stopAtEnd(); break;
            case PlayModeLoop: goTo(forward ? in : out); break;
            case PlayModePingPong:
                Reverse();
                goTo(forward ? out : in);
                break;
            }
        }
    } else if (rate > 0 && m_movie->IsDone()) {
        // With out before in, play wraps round the movie's ends: in 8 and out 2 on a ten-second
        // movie play 8 to 10, then 0 to 2. Reaching the movie's end is therefore not the end of a
        // pass, and the play mode has no say.
        CheckMovieFile();
        goTo(0);
    } else if (rate < 0 && m_movie->IsDone()) {
        CheckMovieFile();
        goTo(GetDuration());
    } else if (out < t && t < in && rate != 0) {
        // The excluded stretch between out and in.
        MeetPassEnd();
        // With in 8 and out 2, a forward step at 2.01 has finished its pass: once stops at 2, loop
        // jumps to 8, and ping-pong plays back from 2. Going backward the two points change
        // places.
        const bool forward = rate > 0;
        switch (mode) {
        case PlayModeOnce:
            stopAtEnd();
            goTo(forward ? out : in);
            break;
        case PlayModeLoop: goTo(forward ? in : out); break;
        case PlayModePingPong:
            Reverse();
            goTo(forward ? out : in);
            break;
        }
    }
    return moved;
}

void QTMoviePlayer::TakeDrawnPicture()
{
    // The movie is stopped, so nothing new is drawn. The flag is raised so that the reader calls
    // GetFrame and learns of the end from its null.
    if (HasReachedEnd()) {
        std::lock_guard<std::mutex> lock(m_frameLock);
        m_frameReady = true;
        return;
    }
    m_movie->Task();
    // Without a finished picture the output frame and its flag stay as they are, and the reader
    // keeps the previous picture.
    if (m_drawingComplete.load()) {
        std::lock_guard<std::mutex> lock(m_frameLock);
        if (BlitterService* blitter = BlitterService::Get())
            blitter->Convert(m_drawing.get(), m_output.get());
        m_frameReady = true;
        m_drawingComplete.store(false);
    }
}

double QTMoviePlayer::SettledPosition(float rate) const
{
    double position = m_timeScale > 0 ? double(m_movie->GetTime()) / m_timeScale : 0;
    const double in = GetIn();
    const double out = GetOut();
    const double toIn = std::fabs(position - in);
    const double toOut = std::fabs(position - out);
    const double past = rate > 0 ? kPastEnd : -kPastEnd;
    // Only the nearer point counts, and a tie goes to the out point. Past the in point going
    // forward, 0.05 becomes 0.01, which is inside the range; going backward it becomes -0.01,
    // which the next step treats as the end of the pass.
    if (toIn < kNearEnd && toIn < toOut)
        position = in + past;
    else if (toOut < kNearEnd && !(toIn < toOut))
        position = out + past;
    return position;
}
