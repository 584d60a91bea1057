#include "engine/PVTempoSwitcher.h"

#include "control/audio/AudioInputEnumerator.h"
#include "control/beat/BeatDetection.h"
#include "control/Channel.h"
#include "control/ControlRoom.h"
#include "control/TempoService.h"
#include "core/system/TimeService.h"
#include "core/Trace.h"

namespace {

constexpr double kTapWindowSeconds = 5.0; // a longer gap starts a new count
constexpr double kHoldSeconds = 3.0;      // a longer hold hands the tempo back

} // namespace

PVTempoSwitcher::PVTempoSwitcher() = default;

PVTempoSwitcher::~PVTempoSwitcher()
{
    // Only the audio: by now the control room may have deleted the tap
    // channel, which Shutdown has already let go of in an orderly exit.
    ReleaseAudio();
}

bool PVTempoSwitcher::Initialize()
{
    TraceLog(L"Initialize audio input");
    bool result = false;
    AudioInputEnumerator* inputs = AudioInputEnumerator::Get();
    // GetFirst takes the list's lock.
    AudioInput* input = inputs && !m_audioInput ? inputs->GetFirst() : nullptr;
    if (input && input->Open(AudioFormat{44100, 16, 1})) {
        if (!input->Start()) {
            TraceLog(L"Couldn't initialize default audio input\n");
            input->Close();
        } else {
            m_audioInput = input;
            result = m_audioServices.Attach(input);
        }
    }

    if (!m_tapChannel) {
        m_tapChannel = ControlRoom::GetInstance()->FindChannel(L"BPM_TAP");
        if (m_tapChannel)
            m_tapChannel->AddObserver(this);
    }
    return result;
}

void PVTempoSwitcher::Tick() { TempoService::GetInstance()->Update(); }

void PVTempoSwitcher::Update(Observable*, ObservableData*)
{
    if (!m_tapChannel)
        return;
    const double now = TimeService::GetInstance()->GetTime();
    TempoService* tempo = TempoService::GetInstance();
    if (m_tapChannel->GetValue() > 0.5f) {
        if (m_lastPress && now != *m_lastPress) {
            const double gap = now - *m_lastPress;
            if (gap < kTapWindowSeconds) {
                tempo->SetBPM(static_cast<float>(60.0 / gap));
                tempo->ClearTempoSource();
                TraceLog(L"Tempo tapped: %.1f BPM", 60.0 / gap);
            }
        }
        m_lastPress = now;
    } else {
        // A release with no press before it was not a hold.
        if (m_lastPress && now - *m_lastPress > kHoldSeconds)
            tempo->SetTempoSource(m_audioServices.GetBeatDetection());
        m_lastRelease = now;
    }
}

void PVTempoSwitcher::Shutdown()
{
    if (m_tapChannel) {
        m_tapChannel->RemoveObserver(this);
        m_tapChannel = nullptr;
    }
    ReleaseAudio();
}

void PVTempoSwitcher::ReleaseAudio()
{
    if (m_audioInput)
        m_audioInput->Stop();
    m_audioServices.Detach();
    if (m_audioInput) {
        m_audioInput->Close();
        m_audioInput = nullptr;
    }
}
