#include "sources/MoviePlayer.h"

#include "core/pixels/PixelBuffer.h"
#include "core/system/TimeService.h"
#include "sources/MainThreadWork.h"
#include "sources/VisualSourceThreader.h"

#include <wx/image.h>

#include <algorithm>
#include <cmath>

namespace {

// The thumbnail's wait for a frame gives up after this much program time, or
// after this many steps when the clock stands still.
constexpr double kThumbnailWaitSeconds = 1.0;
constexpr int kThumbnailWaitSteps = 100;

double Now()
{
    return TimeService::GetInstance()->GetTime();
}

} // namespace

MoviePlayer::MoviePlayer(const std::wstring& mediaPath) : m_mediaPath(mediaPath) {}

MoviePlayer::~MoviePlayer()
{
    delete m_thumbnailFrame.load();
}

bool MoviePlayer::Start()
{
    m_playState.store(PlayStatePlaying);
    return true;
}

void MoviePlayer::Stop()
{
    m_playState.store(PlayStateStopped);
}

bool MoviePlayer::SetPlayState(PlayState state)
{
    const PlayState current = m_playState.load();
    if (state == PlayStatePaused && current == PlayStatePlaying) {
        m_playState.store(PlayStatePaused);
        OnPause(true);
    } else if (state == PlayStatePlaying && current == PlayStatePaused) {
        m_playState.store(PlayStatePlaying);
        OnPause(false);
    }
    return false;
}

void MoviePlayer::SetSpeed(float speed)
{
    if (speed == GetSpeed())
        return;
    if (!SendToWorker(ThreaderApplySpeed, speed))
        ApplySpeed(speed);
}

bool MoviePlayer::SetText(const std::wstring&)
{
    return false;
}

void MoviePlayer::SetVolume(float) {}

void MoviePlayer::SetPosition(double position)
{
    if (!SendToWorker(ThreaderShowFrameAt, position))
        ShowFrameAt(position);
}

void MoviePlayer::SetRange(double in, double out)
{
    m_in.store(in);
    m_out.store(out);
}

// in = out: in. in < out: moved by whole range lengths into [in, out] (from
// below to the first place at or above in, from above to the first place at
// or below out). in > out: a position strictly inside the excluded stretch
// moves forward by its length.
double MoviePlayer::WrapIntoRange(double position) const
{
    const double in = m_in.load();
    const double out = m_out.load();
    if (!std::isfinite(position) || in == out)
        return in;
    if (in > out) {
        if (position > out && position < in)
            position += in - out;
        return position;
    }
    // fmod rather than repeated steps: a tiny range far from the position
    // (a damaged project) would take the steps forever.
    const double length = out - in;
    if (position < in) {
        const double rest = std::fmod(position - in, length);
        position = rest == 0 ? in : in + rest + length;
    } else if (position > out) {
        const double rest = std::fmod(position - out, length);
        position = rest == 0 ? out : out + rest - length;
    }
    return std::clamp(position, in, out);
}

void MoviePlayer::SetPlayMode(PlayMode mode)
{
    if (mode != m_playMode.load()) {
        WorkerPin pin(*this);
        switch (pin.GetState()) {
        case WorkerPin::kSend:
            pin.Worker()->TakeSlot();
            RestartForMode();
            pin.Worker()->GiveBackSlot();
            break;
        case WorkerPin::kDirect: RestartForMode(); break;
        case WorkerPin::kStopping: break;
        }
    }
    m_playMode.store(mode);
}

void MoviePlayer::RestartForMode()
{
    ResetDirection();
    if (m_endReached.load()) {
        Stop();
        Start();
    }
}

PixelBuffer* MoviePlayer::GetThumbnailFrame()
{
    if (PixelBuffer* kept = m_thumbnailFrame.load())
        return kept;
    const double start = Now();
    bool acquired = false;
    if (m_playState.load() == PlayStateStopped) {
        // A player that cannot be opened again has nothing to show, and
        // positioning a closed decoder is not safe.
        if (!Acquire(true))
            return nullptr;
        acquired = true;
        SetPlayState(PlayStatePaused);
        // Through the worker when there is one: two threads must never decode at once.
        SetPosition(GetDuration() * 0.5);
        Tick(start, false);
    }
    LockFrame();
    for (int step = 0; !IsFrameReady() && step < kThumbnailWaitSteps && Now() - start <= kThumbnailWaitSeconds;
         ++step) {
        UnlockFrame();
        SleepServingMainThread();
        Tick(Now(), false);
        LockFrame();
    }
    if (PixelBuffer* frame = GetShownFrame())
        KeepThumbnailOf(*frame);
    UnlockFrame();
    if (acquired)
        Release();
    return m_thumbnailFrame.load();
}

PixelBuffer* MoviePlayer::KeepThumbnailFrame(PixelBuffer* thumbnail)
{
    delete m_thumbnailFrame.exchange(thumbnail);
    return thumbnail;
}

PixelBuffer* MoviePlayer::KeepThumbnailOf(const PixelBuffer& frame)
{
    return KeepThumbnailFrame(MakeThumbnailOf(frame));
}

bool MoviePlayer::GetThumbnailImage(wxImage& image)
{
    bool saved = false;
    return GetThumbnailThroughFile(m_mediaPath, image, saved) && saved;
}

void MoviePlayer::FreeThumbnailFrame()
{
    delete m_thumbnailFrame.exchange(nullptr);
}
