/*
 * Hands the frames an off-screen run draws from the render thread to the user-interface thread,
 * and supplies the platform services that run needs. On the render thread, Present passes the
 * textures to Take, which fills pictures and queues finished frames. The user-interface thread
 * collects them with TakeArrived and may return them through Recycle, so that NewFrame can use
 * their memory again. One lock guards the queue, the pool and the abandoned flag, and one
 * condition variable signals changes to the queue and the flag. Abandon ends the exchange and must
 * come before the engine stops, or the render thread could stay blocked in Take.
 */
#include "engine/offscreen/HeadlessServices.h"

#include "core/pixels/PixelBuffer.h"
#include "engine/EngineAdapter.h"
#include "gpu/d3d/RendererD3D.h"
#include "gpu/textures/TextureToBitmapConverter.h"
#include "platform/d3d9/Device.h"
#include "sources/MainThreadWork.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

bool HeadlessApplication::ProcessMainThreadWork()
{
    return RunSourcesMainThreadWork();
}

DisplayProperties* HeadlessMonitorService::GetDisplayProperties(wxWindow*)
{
    // Made anew at each call, with no pointer kept here; null when memory runs out.
    DisplayProperties* properties = new (std::nothrow) DisplayProperties;
    if (properties) {
        properties->width = m_size.width;
        properties->height = m_size.height;
        properties->window = 0;
    }
    return properties;
}

void ErrorKeepingTrace::Debug(const wchar_t* message)
{
    if (m_inner)
        m_inner->Debug(message);
}

void ErrorKeepingTrace::Log(const wchar_t* message)
{
    // Only the first five characters count, so "ERROR: no device" is kept and "An ERROR" is not. A
    // later match replaces an earlier one.
    if (message && std::wcsncmp(message, L"ERROR", 5) == 0) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lastError = message;
    }
    if (m_inner)
        m_inner->Log(message);
}

std::wstring ErrorKeepingTrace::GetLastError()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastError;
}

FrameCapture::FrameCapture(const HeadlessOptions& options, SteppedSysTime* clock)
    : m_wanted(options.frames), m_fps(options.fps), m_previews(options.previews), m_realTime(options.realTime),
      m_keepPictures(options.keepPictures), m_onFrameTaken(options.onFrameTaken), m_clock(clock), m_startMs(clock->GetMilliseconds())
{
    // The frame under way and the last one may be queued by one Take.
    m_queue.reserve(kQueuedFrames + 1);
    m_pool.reserve(kPooledFrames);
}

namespace {

// Running totals since the device began counting, all zero without a device. Take subtracts the
// previous totals to get one frame's share.
HeadlessWork DeviceWork(GPU::Renderer* renderer)
{
    const d3d9::Device* device = renderer ? static_cast<GPU::RendererD3D*>(renderer)->GetDevice() : nullptr;
    if (!device)
        return {};
    const d3d9::WorkCounts counts = device->GetWorkCounts();
    return {counts.fullTargetDraws, counts.clears, counts.copies, counts.readBacks};
}

} // namespace

HeadlessFrame FrameCapture::NewFrame()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_pool.empty())
        return HeadlessFrame();
    // The moved frame keeps its pixel vectors' capacity, which is what saves the allocation. Its
    // old numbers remain too, until Take overwrites them.
    HeadlessFrame frame = std::move(m_pool.back());
    m_pool.pop_back();
    return frame;
}

void FrameCapture::Fill(HeadlessPicture& picture, const PixelBuffer* read, IntSize size)
{
    if (!m_keepPictures)
        return;
    picture.width = size.width;
    picture.height = size.height;
    const std::size_t count = std::size_t(size.width) * size.height;
    // Counted before the vector grows below; a recycled picture that is large enough adds nothing.
    if (picture.pixels.capacity() < count)
        ++m_picturesMade;
    // Only the overlap of both sizes is copied. For 640x480 wanted and 640x470 read, the picture
    // is first blackened, which also clears recycled pixels, and its last 10 rows stay black.
    const int rows = read ? std::min<int>(picture.height, read->GetHeight()) : 0;
    const int columns = read ? std::min<int>(picture.width, read->GetWidth()) : 0;
    // A missing picture is shown black, as an empty output would be.
    if (rows < picture.height || columns < picture.width)
        picture.pixels.assign(count, 0xFF000000u);
    else
        picture.pixels.resize(count);
    for (int y = 0; y < rows; ++y)
        std::memcpy(&picture.pixels[std::size_t(y) * picture.width], read->GetRow(y), std::size_t(columns) * 4);
}

void FrameCapture::Queue(HeadlessFrame&& frame)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back(std::move(frame));
    }
    m_changed.notify_all();
}

// With three frames wanted, the first Take queues nothing, the second queues frame 0, and the
// third queues frames 1 and 2.
void FrameCapture::Take(GPU::TextureToBitmapConverter* converter, GPU::Texture2D* main, GPU::Texture2D* deckA,
                        GPU::Texture2D* deckB, const float deckPositions[2])
{
    if (m_taken >= std::size_t(m_wanted)) {
        // Nothing paces the loop past the asked frames: the stepped clock
        // stands still, so every period looks unspent. Free, the render
        // thread would draw frame after frame on every core while the
        // frames are written and the engine stops.
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_abandoned; });
        return;
    }
    if (m_onFrameTaken)
        m_onFrameTaken(m_taken);
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Only this thread adds to the queue, so the room found here still exists when the frame
        // is queued below, after the lock is released.
        m_changed.wait(lock, [this] { return m_queue.size() < kQueuedFrames || m_abandoned; });
        if (m_abandoned)
            return;
    }
    // Real time counts from the first frame taken, so the set-up does not use up any of the
    // pacing.
    if (m_taken == 0)
        m_realStart = std::chrono::steady_clock::now();
    HeadlessFrame frame = NewFrame();
    GPU::Texture2D* const textures[3] = {main, deckA, deckB};
    HeadlessPicture* const pending[3] = {&m_pending.main, &m_pending.decks[0], &m_pending.decks[1]};
    HeadlessPicture* const current[3] = {&frame.main, &frame.decks[0], &frame.decks[1]};
    const int streams = m_previews ? 3 : 1;
    for (int i = 0; i < streams; ++i) {
        PixelBuffer* previous = nullptr;
        // Each texture keeps its own stream number, so the picture handed back belongs to the same
        // output one Take earlier. On the first Take there is no earlier frame, and the result is
        // ignored.
        converter->ConvertLate(i, textures[i], &previous);
        if (m_hasPending)
            Fill(*pending[i], previous, converter->size);
    }
    const std::size_t next = m_taken + 1;
    const bool last = next == std::size_t(m_wanted);
    if (last)
        for (int i = 0; i < streams; ++i) {
            PixelBuffer* read = nullptr;
            // Waits for the read ConvertLate has just started, so it must follow the loop above.
            converter->Flush(i, &read);
            Fill(*current[i], read, converter->size);
        }
    const auto readBackEnd = std::chrono::steady_clock::now();
    if (m_taken > 0)
        frame.passSeconds = std::chrono::duration<double>(readBackEnd - m_lastReadBack).count();
    m_lastReadBack = readBackEnd;
    const HeadlessWork work = DeviceWork(converter->renderer);
    frame.work = {work.fullTargetDraws - m_lastWork.fullTargetDraws, work.clears - m_lastWork.clears,
                  work.copies - m_lastWork.copies, work.readBacks - m_lastWork.readBacks};
    m_lastWork = work;
    frame.deckPositions[0] = deckPositions[0];
    frame.deckPositions[1] = deckPositions[1];
    // The earlier frame goes first, which keeps the queue in frame order.
    if (m_hasPending)
        Queue(std::move(m_pending));
    m_hasPending = !last;
    if (last)
        Queue(std::move(frame));
    else
        m_pending = std::move(frame);
    m_taken = next;
    // Computed from frame 0 rather than added up, so rounding never accumulates: at 30 fps the
    // offsets are 33, 67 and 100 ms.
    const double offsetMs = double(next) * 1000.0 / m_fps;
    // The next frame's graph time; every later frame waits for it in real
    // time too when asked, so that threaded players decode meanwhile.
    m_clock->Set(m_startMs + std::uint32_t(std::llround(offsetMs)));
    // An absolute deadline: a late frame shortens the next sleep, and a deadline already past does
    // not sleep at all.
    if (m_realTime)
        std::this_thread::sleep_until(m_realStart + std::chrono::microseconds(std::llround(offsetMs * 1000.0)));
}

std::vector<HeadlessFrame> FrameCapture::TakeArrived()
{
    std::vector<HeadlessFrame> arrived;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Gives up after 10 ms and returns an empty list, so the caller regains control even when
        // no frame comes.
        m_changed.wait_for(lock, std::chrono::milliseconds(10), [this] { return !m_queue.empty(); });
        for (HeadlessFrame& frame : m_queue)
            arrived.push_back(std::move(frame));
        m_queue.clear();
    }
    // Wakes a Take that is waiting for room.
    m_changed.notify_all();
    return arrived;
}

void FrameCapture::Recycle(HeadlessFrame&& frame)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // With 10 frames pooled already, the frame is not moved from and stays with the caller.
    if (m_pool.size() < kPooledFrames)
        m_pool.push_back(std::move(frame));
}

void FrameCapture::Abandon()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Never reset, so a capture serves a single run. It releases both waits in Take.
        m_abandoned = true;
        m_queue.clear();
    }
    m_changed.notify_all();
}

CaptureDisplayer::CaptureDisplayer(GPU::Renderer* renderer, FrameCapture& capture, const EngineAdapter& engine)
    : Displayer(renderer, nullptr, nullptr, nullptr), m_capture(capture), m_engine(engine)
{
    const DisplayProperties& output = renderer->GetDisplayProperties();
    m_converter.reset(GPU::CreateTextureToBitmapConverter(renderer, IntSize(output.width, output.height)));
    if (!m_converter || m_converter->errorFlag)
        SetError(GPU::kErrCreation);
}

// Defined here because the header only declares the converter's class, and unique_ptr needs the
// complete type to delete it.
CaptureDisplayer::~CaptureDisplayer() = default;

bool CaptureDisplayer::ShowsPreview(int) const
{
    return m_capture.WantsPreviews();
}

// Blocks for as long as Take does, which is how a full queue holds back the render thread.
GPU::ErrorCode CaptureDisplayer::Present(GPU::Texture2D* mainTexture, GPU::Texture2D* deckATexture,
                                         GPU::Texture2D* deckBTexture)
{
    // The empty presentation before the set-up is no frame of the mix.
    if (m_engine.GetState() != EngineStateRunning || !m_converter)
        return GPU::kSuccess;
    const float positions[2] = {m_engine.GetDeckPosition(0), m_engine.GetDeckPosition(1)};
    m_capture.Take(m_converter.get(), mainTexture, deckATexture, deckBTexture, positions);
    return GPU::kSuccess;
}
