#include "sources/VisualSource.h"

#include "core/BlitterService.h"
#include "core/PixelBuffer.h"
#include "core/TimeService.h"
#include "core/Trace.h"
#include "gpu/BitmapTexture2D.h"
#include "sources/MainThreadWork.h"
#include "sources/MoviePlayer.h"
#include "sources/VisualSourceThreader.h"

#include <wx/image.h>

#include <chrono>
#include <limits>

namespace {

// A worker that has not ended after this many steps of 10 ms is given up.
constexpr int kWorkerEndSteps = 1000;

double Now()
{
    return TimeService::GetInstance()->GetTime();
}

} // namespace

VisualSource::VisualSource() : m_lastUseTime(Now()) {}

VisualSource::~VisualSource()
{
    DeleteTexture();
    // A worker still running uses this object; deleting it would pull its
    // thread's state away from under it.
    if (m_threader && m_threader->HasFinished())
        delete m_threader;
}

std::int32_t VisualSource::GetByteSize() const
{
    const std::int64_t bytes = std::int64_t(GetWidth()) * GetHeight() * 4;
    return bytes > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                            : static_cast<std::int32_t>(bytes);
}

bool VisualSource::CanDeinterlace() const
{
    const VisualKind kind = GetKind();
    return (kind == VisualKindMovie || kind == VisualKindLive) && GetHeight() % 2 == 0;
}

void VisualSource::SetParameter(std::int32_t, float) {}

void VisualSource::DeleteTexture()
{
    delete m_texture;
    m_texture = nullptr;
    delete m_fieldView;
    m_fieldView = nullptr;
}

GPU::BitmapTexture2D* VisualSource::GetTexture(GPU::Renderer* renderer)
{
    PixelBuffer* frame = GetFrame();
    if (frame != m_lastFrame)
        DeleteTexture();
    m_lastFrame = frame;
    if (!frame)
        return m_texture;

    PixelBuffer* picture = frame;
    if (m_interlaced) {
        if (!m_fieldView)
            m_fieldView = PixelBuffer::CreateEmpty();
        if (!m_fieldView)
            return nullptr;
        // Set again every time: a frame refilled in place may have moved its data.
        m_fieldView->Set(frame->GetWidth(), frame->GetHeight() / 2, frame->GetData(), frame->GetPixelKind(),
                         frame->GetBytesPerRow() * 2, false);
        picture = m_fieldView;
    }
    // The same buffer object may have been given another size in place, or
    // be a new buffer at a freed one's address; the texture cannot take it.
    if (m_texture && !m_texture->Shows(picture)) {
        delete m_texture;
        m_texture = nullptr;
    }
    if (!m_texture) {
        const PixelKind kind = picture->GetPixelKind();
        // Other kinds go to 32-bit RGB without alpha: a source's alpha bytes are not used.
        m_texture = kind == PixelKindUyvy || kind == PixelKindYuy2
                        ? GPU::CreateBitmapTexture2D(renderer, picture)
                        : GPU::CreateBitmapTexture2DWithFormat(renderer, picture, GPU::kFormatRGB32);
        if (!m_texture)
            return nullptr;
        ++m_texturesMade;
    }
    m_texture->Upload();
    return m_texture;
}

bool VisualSource::GetThumbnailImage(wxImage& image)
{
    PixelBuffer* frame = GetThumbnailFrame();
    return frame && CopyToImage(*frame, image);
}

bool VisualSource::CopyToImage(const PixelBuffer& frame, wxImage& image)
{
    if (!image.Create(frame.GetWidth(), frame.GetHeight(), true))
        return false;
    BlitterService::Get()->ToImage(&frame, image);
    return true;
}

bool VisualSource::OpenIfNeeded()
{
    UseLock lock = LockUse();
    if (m_open.load())
        return true;
    m_referenceCount = 0;
    const bool opened = Open();
    if (opened)
        m_open.store(true);
    return opened;
}

void VisualSource::CloseIfOpen()
{
    UseLock lock = LockUse();
    if (m_open.load()) {
        m_lastTickTime.store(0);
        Close();
    }
    m_open.store(false);
}

std::int32_t VisualSource::GetReferenceCount()
{
    UseLock lock = LockUse();
    return m_referenceCount;
}

VisualSource::UseLock VisualSource::LockUse()
{
    UseLock lock(m_useLock, std::defer_lock);
    WaitServingMainThread([&](int timeoutMs) {
        if (timeoutMs < 0) {
            lock.lock();
            return true;
        }
        return lock.try_lock_for(std::chrono::milliseconds(timeoutMs));
    });
    return lock;
}

template <class Done> void VisualSource::WaitForUse(UseLock& lock, Done done)
{
    if (!IsUserInterfaceThread()) {
        m_useChanged.wait(lock, done);
        return;
    }
    while (!m_useChanged.wait_for(lock, std::chrono::milliseconds(kMainThreadWaitStepMs), done)) {
        // The pending work must not run under the use lock: it may be a
        // call that a worker of this very source waits for.
        lock.unlock();
        ServeMainThreadWork();
        lock = LockUse();
    }
}

bool VisualSource::Acquire(bool wait)
{
    UseLock lock = LockUse();
    WaitForUse(lock, [this] { return !m_stoppingWorker; });
    if (m_referenceCount > 0) {
        ++m_referenceCount;
        return true;
    }
    if (!m_open.load()) {
        TraceDebug(L"Reloading %ls", GetTraceName());
        if (!Open())
            return false;
        m_open.store(true);
    }
    ++m_referenceCount;
    MoviePlayer* player = IsThreaded() ? dynamic_cast<MoviePlayer*>(this) : nullptr;
    if (!player)
        return Start();
    if (!m_threader && !StartWorker(player)) {
        --m_referenceCount;
        return false;
    }
    VisualSourceThreader* worker = m_threader;
    ++m_workerPins;
    lock.unlock();
    worker->Send(ThreaderStart, 0, wait);
    lock = LockUse();
    --m_workerPins;
    m_useChanged.notify_all();
    return true;
}

bool VisualSource::StartWorker(MoviePlayer* player)
{
    auto* worker = new VisualSourceThreader(player);
    if (!worker->Start()) {
        // Nothing runs it: every command sent to it would wait forever.
        delete worker;
        return false;
    }
    m_threader = worker;
    return true;
}

void VisualSource::Release()
{
    UseLock lock = LockUse();
    if (m_referenceCount == 0)
        return;
    if (--m_referenceCount > 0)
        return;
    DeleteTexture();
    if (m_threader)
        StopWorker(lock);
    else
        Stop();
    m_lastUseTime.store(Now());
}

void VisualSource::StopWorker(UseLock& lock)
{
    m_stoppingWorker = true;
    WaitForUse(lock, [this] { return m_workerPins == 0; });
    VisualSourceThreader* worker = m_threader;
    lock.unlock();

    worker->Send(ThreaderStopAndEnd, 0, true);
    int steps = 0;
    while (!worker->HasFinished() && steps < kWorkerEndSteps) {
        SleepServingMainThread();
        ++steps;
    }
    if (worker->HasFinished())
        delete worker;
    else // its body may still run: deleting it would be a use after free
        TraceLog(L"Player worker of %ls did not end", worker->GetPlayer()->GetMediaPath());

    lock = LockUse();
    m_threader = nullptr;
    m_stoppingWorker = false;
    m_useChanged.notify_all();
}

void VisualSource::Tick(double time, bool direct)
{
    if (time == m_lastTickTime.load())
        return;
    m_lastTickTime.store(time);
    if (direct) {
        Advance(time);
        return;
    }
    if (!SendToWorker(ThreaderAdvance, time))
        Advance(time);
}

bool VisualSource::SendToWorker(ThreaderCommand code, double argument)
{
    WorkerPin pin(*this);
    if (pin.GetState() == WorkerPin::kSend)
        pin.Worker()->Send(code, argument, false);
    return pin.GetState() != WorkerPin::kDirect;
}

VisualSource::WorkerPin::WorkerPin(VisualSource& source) : m_source(source)
{
    UseLock lock = m_source.LockUse();
    if (m_source.m_stoppingWorker) {
        m_state = kStopping;
    } else if (m_source.m_threader) {
        m_state = kSend;
        m_worker = m_source.m_threader;
        ++m_source.m_workerPins;
    }
}

VisualSource::WorkerPin::~WorkerPin()
{
    if (m_state != kSend)
        return;
    UseLock lock = m_source.LockUse();
    --m_source.m_workerPins;
    m_source.m_useChanged.notify_all();
}
