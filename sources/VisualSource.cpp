#include "sources/VisualSource.h"

#include "core/pixels/BlitterService.h"
#include "core/pixels/PixelBuffer.h"
#include "core/system/SysTime.h"
#include "core/system/TimeService.h"
#include "core/Trace.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/textures/BitmapTexturePool.h"
#include "gpu/display/VisualSizer.h"
#include "sources/MainThreadWork.h"
#include "sources/MoviePlayer.h"
#include "sources/ThumbnailFile.h"
#include "sources/VisualSourceService.h"
#include "sources/VisualSourceThreader.h"

#include <wx/image.h>

#include <limits>
#include <mutex>
#include <vector>

namespace {

// A worker that has not stopped and ended this long after the last Release
// began (on the system clock), or after this many steps of 10 ms, is given up.
constexpr std::uint32_t kWorkerStopLimitMs = 10000;
constexpr int kWorkerEndSteps = 1000;

double Now()
{
    return TimeService::GetInstance()->GetTime();
}

// Workers that missed the stop's limit, left to their threads: each is
// deleted once its thread has ended, at a later stop or at exit.
class AbandonedWorkers {
public:
    ~AbandonedWorkers() { Reap(); }
    void Add(VisualSourceThreader* worker)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_workers.push_back(worker);
    }
    void Reap()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::erase_if(m_workers, [](VisualSourceThreader* worker) {
            if (!worker->HasFinished())
                return false;
            delete worker;
            return true;
        });
    }

private:
    std::mutex m_lock;
    std::vector<VisualSourceThreader*> m_workers;
};

AbandonedWorkers g_abandoned;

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
    // Kept for the next source of its geometry where the pool keeps textures.
    if (m_texture)
        BitmapTexturePool::GetInstance()->Give(m_texture);
    m_texture = nullptr;
    delete m_fieldView;
    m_fieldView = nullptr;
}

GPU::Texture2D* VisualSource::GetTexture(GPU::Renderer* renderer)
{
    PixelBuffer* frame = GetUploadFrame();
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
        const std::int32_t format =
            kind == PixelKindUyvy || kind == PixelKindYuy2 ? GPU::FormatKindOfPixelKind(kind) : GPU::kFormatRGB32;
        m_texture = BitmapTexturePool::GetInstance()->Take(renderer, picture, format);
        if (!m_texture)
            m_texture = GPU::CreateBitmapTexture2DWithFormat(renderer, picture, format);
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

PixelBuffer* VisualSource::MakeThumbnailOf(const PixelBuffer& frame)
{
    std::int32_t width = frame.GetWidth();
    std::int32_t height = frame.GetHeight();
    if (VisualSizer* sizer = VisualSourceService::GetInstance()->GetSnapshotSizer())
        sizer->Adjust(width, height);
    PixelBuffer* thumbnail = PixelBuffer::Create(width, height, PixelKindBgra32, true);
    if (thumbnail)
        BlitterService::Get()->Convert(&frame, thumbnail);
    return thumbnail;
}

bool VisualSource::GetThumbnailThroughFile(const std::wstring& mediaPath, wxImage& image, bool& saved)
{
    saved = true;
    if (m_thumbnailPath.empty()) {
        m_thumbnailPath = MakeThumbnailFilePath(mediaPath);
        if (m_thumbnailPath.empty())
            return false;
    }
    if (LoadThumbnailFile(m_thumbnailPath, image))
        return true;
    PixelBuffer* frame = GetThumbnailFrame();
    if (!frame || !CopyToImage(*frame, image))
        return false;
    FreeThumbnailFrame();
    saved = SaveThumbnailFile(m_thumbnailPath, image);
    return true;
}

bool VisualSource::OpenIfNeeded()
{
    UseGuard use(*this);
    if (m_open.load())
        return true;
    {
        StateLock lock(m_stateMutex);
        m_referenceCount = 0;
    }
    const bool opened = Open();
    if (opened)
        m_open.store(true);
    return opened;
}

void VisualSource::CloseIfOpen()
{
    UseGuard use(*this);
    if (m_open.load()) {
        m_lastTickTime.store(std::numeric_limits<double>::quiet_NaN());
        Close();
    }
    m_open.store(false);
}

std::int32_t VisualSource::GetReferenceCount()
{
    StateLock lock(m_stateMutex);
    return m_referenceCount;
}

template <class Done> void VisualSource::WaitForState(StateLock& lock, Done done)
{
    // The work is served without the state lock: it may be a call that a
    // worker of this very source waits for.
    WaitServingMainThread(m_stateChanged, lock, done);
}

VisualSource::UseGuard::UseGuard(VisualSource& source) : m_source(source)
{
    StateLock lock(m_source.m_stateMutex);
    m_source.WaitForState(lock, [this] { return !m_source.m_inUse; });
    m_source.m_inUse = true;
}

void VisualSource::UseGuard::Leave()
{
    if (!m_held)
        return;
    m_held = false;
    StateLock lock(m_source.m_stateMutex);
    m_source.m_inUse = false;
    m_source.m_stateChanged.notify_all();
}

bool VisualSource::Acquire(bool wait)
{
    UseGuard use(*this);
    {
        StateLock lock(m_stateMutex);
        if (m_referenceCount > 0) {
            ++m_referenceCount;
            return true;
        }
    }
    if (!m_open.load()) {
        TraceDebug(L"Reloading %ls", GetTraceName());
        if (!Open())
            return false;
        m_open.store(true);
    }
    MoviePlayer* player = IsThreaded() ? dynamic_cast<MoviePlayer*>(this) : nullptr;
    if (!player) {
        {
            StateLock lock(m_stateMutex);
            ++m_referenceCount;
        }
        return Start();
    }
    if (!StartWorker(player))
        return false;
    VisualSourceThreader* worker;
    {
        StateLock lock(m_stateMutex);
        ++m_referenceCount;
        ++m_workerPins;
        worker = m_threader;
    }
    // A Release may come while Start is on its way: it waits for this pin.
    use.Leave();
    worker->Send(ThreaderStart, 0, wait);
    StateLock lock(m_stateMutex);
    --m_workerPins;
    m_stateChanged.notify_all();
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
    StateLock lock(m_stateMutex);
    m_threader = worker;
    return true;
}

void VisualSource::Release()
{
    if (BeginRelease())
        FinishRelease();
}

bool VisualSource::BeginRelease()
{
    UseGuard use(*this);
    VisualSourceThreader* worker;
    {
        StateLock lock(m_stateMutex);
        if (m_referenceCount == 0 || --m_referenceCount > 0)
            return false;
        worker = m_threader;
        // From here senders send nothing more; those already sending finish.
        m_stoppingWorker = worker != nullptr;
    }
    DeleteTexture();
    if (worker) {
        use.Keep();
        return true;
    }
    Stop();
    m_lastUseTime.store(Now());
    return false;
}

void VisualSource::FinishRelease()
{
    VisualSourceThreader* worker;
    {
        StateLock lock(m_stateMutex);
        worker = m_threader;
    }
    if (worker)
        StopWorker(worker);
    m_lastUseTime.store(Now());
    // The use BeginRelease kept.
    StateLock lock(m_stateMutex);
    m_inUse = false;
    m_stateChanged.notify_all();
}

void VisualSource::StopWorker(VisualSourceThreader* worker)
{
    // The limit counts from here, whatever the stop waits for: senders still
    // under way, the player's Stop, the thread's end.
    const std::uint32_t begin = ReadSysMilliseconds();
    const auto expired = [begin] { return ReadSysMilliseconds() - begin >= kWorkerStopLimitMs; };
    bool sendersDone;
    {
        StateLock lock(m_stateMutex);
        sendersDone = WaitServingMainThread(m_stateChanged, lock, [this] { return m_workerPins == 0; }, expired);
    }
    bool stopped = false;
    if (sendersDone)
        stopped = worker->StopWithin(begin, kWorkerStopLimitMs);
    else
        worker->Abandon();
    int steps = 0;
    while (stopped && !worker->HasFinished() && steps < kWorkerEndSteps && !expired()) {
        SleepServingMainThread();
        ++steps;
    }
    if (worker->HasFinished()) {
        delete worker;
    } else { // its body may still run: deleting it now would be a use after free
        TraceLog(L"Player worker of %ls did not end", worker->GetPlayer()->GetMediaPath());
        g_abandoned.Add(worker);
    }
    g_abandoned.Reap();

    StateLock lock(m_stateMutex);
    m_threader = nullptr;
    m_stoppingWorker = false;
    m_stateChanged.notify_all();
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
    if (!SendToWorker(ThreaderAdvance, time, !SysTimeFollowsRealTime()))
        Advance(time);
}

void VisualSource::StartTick(double time)
{
    if (time == m_lastTickTime.load())
        return;
    m_lastTickTime.store(time);
    if (!SendToWorker(ThreaderAdvance, time, false))
        Advance(time);
    else
        m_tickToFinish = !SysTimeFollowsRealTime();
}

void VisualSource::FinishTick()
{
    if (!m_tickToFinish)
        return;
    m_tickToFinish = false;
    // The worker gives the slot back once the step has run.
    WorkerPin pin(*this);
    if (pin.GetState() == WorkerPin::kSend) {
        pin.Worker()->TakeSlot();
        pin.Worker()->GiveBackSlot();
    }
}

bool VisualSource::SendToWorker(ThreaderCommand code, double argument, bool wait)
{
    WorkerPin pin(*this);
    if (pin.GetState() == WorkerPin::kSend)
        pin.Worker()->Send(code, argument, wait);
    return pin.GetState() != WorkerPin::kDirect;
}

VisualSource::WorkerPin::WorkerPin(VisualSource& source) : m_source(source)
{
    StateLock lock(m_source.m_stateMutex);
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
    StateLock lock(m_source.m_stateMutex);
    --m_source.m_workerPins;
    m_source.m_stateChanged.notify_all();
}

VisualSizer* VisualSource::GetOutputSizer(std::int32_t kind) const
{
    return AppliesSizers() ? VisualSourceService::GetInstance()->GetSizer(kind) : nullptr;
}
