#include "control/TempoService.h"

#include "core/system/TimeService.h"

#include <cmath>
#include <thread>

namespace {

// Counts a reader in for the length of one call through the source.
class ReaderCount {
public:
    explicit ReaderCount(std::atomic<int>& readers) : m_readers(readers) { m_readers.fetch_add(1); }
    ~ReaderCount() { m_readers.fetch_sub(1, std::memory_order_release); }
    ReaderCount(const ReaderCount&) = delete;
    ReaderCount& operator=(const ReaderCount&) = delete;

private:
    std::atomic<int>& m_readers;
};

} // namespace

TempoSource::~TempoSource()
{
    if (TempoService* service = TempoService::PeekInstance())
        service->ForgetTempoSource(this);
}

void TempoService::WaitForReaders() const
{
    // A reader that counted itself in after the source changed reads the new
    // one; the calls of those before are short.
    while (m_readers.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

void TempoService::SetTempoSource(TempoSource* source)
{
    m_source.store(source);
    WaitForReaders();
}

void TempoService::ForgetTempoSource(TempoSource* source)
{
    TempoSource* expected = source;
    if (m_source.compare_exchange_strong(expected, nullptr))
        WaitForReaders();
}

float TempoService::GetBPM()
{
    ReaderCount reader(m_readers);
    if (TempoSource* source = m_source.load())
        return source->GetBPM();
    return m_tempo.load();
}

bool TempoService::IsBeat()
{
    ReaderCount reader(m_readers);
    if (TempoSource* source = m_source.load())
        return source->IsBeat();
    return m_beat.load();
}

void TempoService::SetBPM(float bpm)
{
    if (!(bpm > 0.0f))
        bpm = 0.0f;
    else if (bpm > 1000.0f)
        bpm = 1000.0f;
    m_tempo.store(bpm);
}

void TempoService::Update() { UpdateAt(TimeService::GetInstance()->GetTime()); }

void TempoService::UpdateAt(double now)
{
    if (TempoSource* source = m_source.load()) {
        source->Update();
        return;
    }
    const float tempo = m_tempo.load();
    if (tempo <= 0.0f) {
        m_beat.store(false); // an infinite period never beats
        return;
    }
    const double period = 60.0 / tempo;
    if (now - m_lastBeatTime > period) {
        // Whole periods forward, to within (0, 1] period behind now, as
        // stepping one period at a time would end; computed, so that a long
        // gap costs nothing, then mended against rounding.
        m_lastBeatTime += std::floor((now - m_lastBeatTime) / period) * period;
        while (now - m_lastBeatTime <= 0.0)
            m_lastBeatTime -= period;
        while (now - m_lastBeatTime > period)
            m_lastBeatTime += period;
        m_beat.store(true);
    } else {
        m_beat.store(false);
    }
}
