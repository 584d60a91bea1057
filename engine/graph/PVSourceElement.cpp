#include "engine/graph/PVSourceElement.h"

#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "control/TempoService.h"
#include "core/system/SysTime.h"
#include "core/Trace.h"
#include "core/Variable.h"
#include "engine/graph/BitmapPin.h"
#include "engine/Preferences.h"
#include "engine/VisualHolds.h"
#include "sources/stills/FolderPlayer.h"
#include "sources/MoviePlayer.h"

#include <cmath>
#include <exception>

namespace {

// The tempo of a tempo service that has not been set.
constexpr float kDefaultBPM = 120.0f;
// How long a switch shows the outgoing visual at most while the incoming
// movie's worker makes its first picture, in graph seconds and frames: both
// must have passed, so that a slow frame (an effect holding the output)
// does not end the hold by itself and leave the deck dark.
constexpr double kLongestSwitchHold = 0.5;
constexpr int kFewestSwitchHoldFrames = 3;

// The multiplier of a synchronised deck's speed for J = 0 to 16: 2 / (8 - J)
// below 8, 2 to the power J - 8 from 8 on.
float SyncMultiplier(int j)
{
    return j < 8 ? 2.0f / float(8 - j) : std::ldexp(1.0f, j - 8);
}

std::int32_t SensitivityOf(std::int32_t (Preferences::*get)() const)
{
    const Preferences* preferences = Preferences::PeekInstance();
    return preferences ? (preferences->*get)() : 0;
}

} // namespace

PVSourceElement::PVSourceElement(std::int32_t index) : m_output(AddBitmapPin(Pin::kOutput))
{
    // Made here, on the user-interface thread, before the render thread asks for it.
    VisualHolds::GetInstance();
    if (index != 0 && index != 1)
        return;
    ControlRoom* room = ControlRoom::GetInstance();
    const bool a = index == 0;
    m_speed = room->FindVariable(a ? MakeFourCC("SPDA") : MakeFourCC("SPDB"));
    m_jog = room->FindVariable(a ? MakeFourCC("JOGA") : MakeFourCC("JOGB"));
    m_scratch = room->FindVariable(a ? MakeFourCC("SCHA") : MakeFourCC("SCHB"));
    m_synchro = room->FindChannel(a ? L"SYNCHRO_A" : L"SYNCHRO_B");
}

PVSourceElement::~PVSourceElement()
{
    if (VisualHolds* holds = VisualHolds::PeekInstance()) {
        holds->LetGo(m_visual);
        holds->LetGo(m_outgoing);
    }
}

MoviePlayer* PVSourceElement::AsMovie(VisualSource* visual)
{
    if (!visual)
        return nullptr;
    const VisualKind kind = visual->GetKind();
    return kind == VisualKindMovie || kind == VisualKindFlash ? dynamic_cast<MoviePlayer*>(visual) : nullptr;
}

bool PVSourceElement::CreateGPUResources(GPU::Renderer* renderer)
{
    m_renderer = renderer;
    m_output->SetRenderer(renderer);
    Forget();
    VisualHolds::GetInstance()->LetGo(m_outgoing);
    m_outgoing = nullptr;
    m_starting = false;
    return true;
}

void PVSourceElement::ReleaseGPUResources()
{
    m_output->Release();
}

void PVSourceElement::MakeCurrent(VisualSource* visual)
{
    VisualHolds::GetInstance()->Hold(visual);
    m_visual = visual;
    m_acquired = false;
    // The folder player's upload is reset every frame: settled once here, so
    // no frame compares player names.
    m_folder = visual && visual->GetPlayerName() == L"Folder Player" ? dynamic_cast<FolderPlayer*>(visual) : nullptr;
}

void PVSourceElement::Forget()
{
    VisualHolds::GetInstance()->LetGo(m_visual);
    m_visual = nullptr;
    m_folder = nullptr;
    m_acquired = false;
    m_starting = false;
}

void PVSourceElement::StartVisual(bool wait)
{
    if (MoviePlayer* movie = AsMovie(m_visual)) {
        const double duration = movie->GetDuration();
        movie->SetRange(duration * m_segmentStart, duration * m_segmentEnd);
        movie->SetText(m_text);
    }
    m_visual->Acquire(wait);
    m_acquired = true;
    m_starting = !wait;
}

void PVSourceElement::ReleaseVisual()
{
    if (m_visual && m_acquired)
        m_releaser.Release(m_visual);
    m_acquired = false;
}

void PVSourceElement::ReleaseOutgoing()
{
    if (!m_outgoing)
        return;
    // The output shows the outgoing texture until now; it goes with the release.
    m_output->SetTexture(nullptr);
    m_releaser.Release(m_outgoing);
    VisualHolds::GetInstance()->LetGo(m_outgoing);
    m_outgoing = nullptr;
}

bool PVSourceElement::Start(const double& t)
{
    m_refresh = true;
    if (m_visual) {
        try {
            StartVisual();
        } catch (...) {
            TraceDebug(L"Exception trying to start source %ls", m_visual->GetPath().Resolve());
            ReleaseVisual();
            Forget();
        }
    }
    m_frameTime = t;
    m_lastSpeed = -1.0f;
    m_lastJog = m_jog ? m_jog->GetValue() : -1.0f;
    m_jogMotion = 0.0f;
    m_jogNudge = 0.0f;
    m_nudgeTime = float(t);
    return true;
}

void PVSourceElement::Stop()
{
    m_starting = false;
    ReleaseOutgoing();
    ReleaseVisual();
    m_releaser.Drain();
}

void PVSourceElement::Restart(const double& t)
{
    Stop();
    Start(t);
}

void PVSourceElement::SetVisual(VisualSource* visual)
{
    if (visual == m_visual)
        return;
    // A switch before the last one's first picture: the visual shown so far goes.
    ReleaseOutgoing();
    // Live, a movie with a worker starts without waiting for its first
    // picture, and the deck shows the outgoing visual until it has come.
    const bool noWait = visual && visual->IsThreaded() && SysTimeFollowsRealTime();
    if (noWait && m_visual && m_acquired) {
        TraceDebug(L"stop %ls", m_visual->GetPath().Resolve());
        // Its hold and its reference pass to the outgoing slot.
        m_outgoing = m_visual;
        m_visual = nullptr;
        m_folder = nullptr;
        m_acquired = false;
    } else if (m_visual) {
        ReleaseVisual();
        TraceDebug(L"stop %ls", m_visual->GetPath().Resolve());
        Forget();
    }
    if (!visual)
        return;
    MakeCurrent(visual);
    try {
        m_refresh = true;
        m_switchTime = m_frameTime;
        m_switchFrames = 0;
        StartVisual(!noWait);
        // Graph time, as every later update: the program clock runs ahead of
        // it, and a nudge time taken from it would hold the nudge back. A
        // start not waited for gets its transport with its first picture:
        // a command sent now would wait for the start.
        if (!noWait)
            UpdatePlayback(m_frameTime);
    } catch (...) {
        TraceDebug(L"Exception trying to start source %ls", visual->GetPath().Resolve());
        ReleaseVisual();
        Forget();
        ReleaseOutgoing();
        m_starting = false;
        return;
    }
    TraceDebug(L"start %ls", visual->GetPath().Resolve());
}

void PVSourceElement::SetSegment(float start, float end)
{
    m_segmentStart = start;
    m_segmentEnd = end;
}

void PVSourceElement::SetTime(const double& t)
{
    m_frameTime = t;
    m_output->ClearRefresh();
    // The movie's worker runs its start: nothing is sent to it yet.
    if (!m_visual || m_starting)
        return;
    UpdatePlayback(t);
    if (MoviePlayer* movie = AsMovie(m_visual))
        movie->SetText(m_text);
    if (m_folder)
        m_folder->ResetFrameUpload();
    // The step of this frame's time starts as soon as the time is known: the
    // workers decode beside each other and beside what the render thread
    // does before Process, which takes the picture of this step.
    try {
        m_visual->StartTick(t);
    } catch (...) {
        TraceDebug(L"Exception triggering source %x", static_cast<const void*>(m_visual));
    }
}

void PVSourceElement::Process()
{
    if (!m_visual) {
        m_output->SetTexture(nullptr);
        return;
    }
    // Off screen the picture is that of this frame's step; live the worker
    // is not waited for and its picture is taken when it has come.
    m_visual->FinishTick();
    struct FrameLock {
        explicit FrameLock(VisualSource* v) : visual(v) { visual->LockFrame(); }
        ~FrameLock() { visual->UnlockFrame(); }
        VisualSource* visual;
    };
    if (m_starting) {
        bool ready;
        {
            FrameLock lock(m_visual);
            ready = m_visual->IsFrameReady();
        }
        // The output keeps the outgoing picture, if any.
        const bool framesLeft = ++m_switchFrames < kFewestSwitchHoldFrames;
        if (!ready && (framesLeft || m_frameTime - m_switchTime < kLongestSwitchHold))
            return;
        // Released before the first texture is made: it may take the outgoing one.
        ReleaseOutgoing();
        m_starting = false;
        UpdatePlayback(m_frameTime);
    }
    FrameLock lock(m_visual);
    if (m_visual->IsFrameReady() || m_refresh) {
        m_output->SetTexture(m_visual->GetTexture(m_renderer));
        m_refresh = false;
    }
}

void PVSourceElement::EndFrame()
{
    if (m_visual)
        m_visual->FinishTick();
}

void PVSourceElement::UpdatePlayback(double t)
{
    if (m_refresh && m_jog)
        m_lastJog = m_jog->GetValue();
    if (MoviePlayer* movie = AsMovie(m_visual)) {
        const double duration = movie->GetDuration();
        movie->SetRange(duration * m_segmentStart, duration * m_segmentEnd);
        const bool scratching = m_scratch && m_scratch->GetValue() > 0.5f;
        movie->SetPlayState(scratching ? PlayStatePaused : PlayStatePlaying);
        if (!scratching) {
            m_scratchPosition = -1.0;
            const bool synchronised = m_synchro && m_synchro->GetValue() > 0.5f;
            if (synchronised || m_speed) {
                const float speed = synchronised ? SyncSpeed(duration) : FreeSpeed(t);
                if (speed != m_lastSpeed || m_refresh) {
                    movie->SetSpeed(speed);
                    m_lastSpeed = speed;
                }
            }
        } else if (m_jog) {
            Scratch(movie, duration);
        }
    }
    if (m_jog)
        m_lastJog = m_jog->GetValue();
}

// The segment lasts a whole number of quarter beats at the speed the
// controller's position picks from the multiplier table.
float PVSourceElement::SyncSpeed(double duration) const
{
    TempoService* tempo = TempoService::PeekInstance();
    const float bpm = tempo ? tempo->GetBPM() : kDefaultBPM;
    const double quarter = 0.25 * 60.0 / bpm;
    float w = float(duration / quarter);
    if (!(w >= 1.0f))
        w = 1.0f;
    w /= std::floor(w);
    const float value = m_speed ? m_speed->GetValue() : 0.5f;
    const float offset = std::fabs(value - 0.5f) * 32.0f;
    // A value outside 0..1 (or not a number) must not pick outside the table.
    const int j = offset >= 0.0f ? (offset < 16.0f ? int(offset) : 16) : 0;
    const float speed = w * SyncMultiplier(j);
    return value < 0.5f ? -speed : speed;
}

float PVSourceElement::FreeSpeed(double t)
{
    float speed = m_speed->GetValue() * 4.0f - 2.0f;
    if (!m_jog)
        return speed;
    float movement = m_jog->GetValue() - m_lastJog;
    if (std::fabs(movement) < 0.01f)
        movement = 0.0f;
    m_jogMotion = m_jogMotion * 0.3f + movement * 0.7f;
    if (std::fabs(m_jogMotion - m_jogNudge) > 0.02f || t - m_nudgeTime > 0.1) {
        m_jogNudge = m_jogMotion;
        m_nudgeTime = float(t);
    }
    const float sensitivity = float(SensitivityOf(&Preferences::GetSlideSensitivity));
    return speed + (sensitivity / 100.0f + 1.0f) * 50.0f * m_jogNudge;
}

void PVSourceElement::Scratch(MoviePlayer* movie, double duration)
{
    if (m_scratchPosition < 0.0)
        m_scratchPosition = movie->GetCurrentTime();
    const float sensitivity = float(SensitivityOf(&Preferences::GetScratchSensitivity));
    m_scratchPosition += double(m_jog->GetValue() - m_lastJog) * (sensitivity / 100.0f + 1.0f) * 5.0f;
    if (m_scratchPosition < 0.0)
        m_scratchPosition += duration;
    else if (m_scratchPosition >= duration)
        m_scratchPosition -= duration;
    m_scratchPosition = movie->WrapIntoRange(m_scratchPosition);
    movie->SetPosition(m_scratchPosition);
}
