/*
 * Runs a DirectShow capture device as a camera and keeps its last picture on screen while the
 * device is lost or being set up. Open, Start, Stop and Teardown move m_runState between
 * NotOpened, Stopped and Running. The graph delivers samples to m_callback, and GetFrame, called
 * with the frame lock held, handles device events and hands out the frames. Changes of settings go
 * through Rebuild, which stops the graph, does the work and brings the camera back to its former
 * state. The format and the deinterlacing flag are stored in SetupData under the camera's name.
 */
#include "sources/cameras/DSCamera.h"

#include "core/SetupData.h"
#include "core/Trace.h"
#include "platform/dshow/CaptureSettings.h"
#include "sources/cameras/CameraPages.h"
#include "sources/VisualSourceService.h"

#include <cstring>
#include <functional>

namespace {
// What a failing capture call reports when the pipeline gives no code.
constexpr std::uint32_t kFailed = 0x80004005u;
// Not a page: this number lies outside 1 to 4 and makes ShowSetupPage find out which pages the
// device has instead of showing one.
constexpr int kProbePages = 255;
constexpr std::int32_t kFormatBufferSize = 4096;
} // namespace

DSCamera::DSCamera(const std::wstring& name, const std::wstring& devicePath, DxGrabberDevice* device)
    : Camera(name), m_devicePath(devicePath), m_device(device)
{
    SetupData* store = SetupData::GetInstance();
    std::vector<std::uint8_t> buffer(4096);
    std::size_t length = 0;
    // Kept as bytes for now, because LoadFormat needs a graph and there is none before Open.
    if (store->GetBinary(Key(L"format"), buffer.data(), buffer.size(), length))
        m_savedFormat.assign(buffer.begin(), buffer.begin() + std::ptrdiff_t(length));
    std::uint8_t flag = 0;
    // A stored value of another length is ignored, and deinterlacing then stays off, as the base
    // class sets it.
    if (store->GetBinary(Key(L"deinterlacing"), &flag, 1, length) && length == 1)
        m_deinterlacing = flag != 0;
}

DSCamera::~DSCamera()
{
    Teardown(false);
    // Undoes the Acquire made in GetThumbnailFrame before deleting the source, which belongs to
    // this camera.
    if (m_thumbnail) {
        m_thumbnail->Release();
        m_thumbnail->CloseIfOpen();
        delete m_thumbnail;
    }
}

// For a camera named Webcam the format's key is "cam:Webcam:format". Settings already stored are
// found by this pattern, so changing it would lose them.
std::wstring DSCamera::Key(const wchar_t* what) const
{
    return L"cam:" + m_name + L":" + what;
}

bool DSCamera::Open()
{
    if (m_runState.load() != NotOpened)
        return true;
    const std::wstring& device = m_device->GetFriendlyName();
    TraceLog(L"Initializing device %ls", device);
    auto graph = std::make_unique<dshow::CaptureGraph>();
    std::wstring error;
    if (!graph->Open(m_devicePath, error)) {
        TraceLog(L"Device %ls GetInterfaces() failed, code: 0x%08lx", device, kFailed);
        TraceLog(L"%ls", error);
        return false;
    }
    // Handed over only once it has opened, so a failure above leaves m_graph empty.
    m_graph = std::move(graph);
    // Has to come before GetFormat and Build, so that the callback is made for the restored size.
    // A refused format does not stop the opening; the graph goes on with the format it has.
    if (!m_savedFormat.empty())
        LoadFormat(m_savedFormat.data(), std::int32_t(m_savedFormat.size()));
    dshow::CaptureFormat format;
    if (m_graph->GetFormat(format))
        m_callback = std::make_unique<DxCGrabCB>(format.width, format.height, m_graph->GetSubtype(),
                                                 m_deinterlacing, m_frameLock);
    // The graph's sample function holds this bare pointer, so the graph must go before the
    // callback. The failure path below and Teardown both reset them in that order.
    DxCGrabCB* callback = m_callback.get();
    if (!callback || !m_graph->Build([callback](const std::uint8_t* data, std::size_t length) {
            callback->SampleCB(data, length);
        }, error)) {
        TraceLog(L"Device %ls : CreateCaptureGraph() failed, code: 0x%08lx", device, kFailed);
        if (!error.empty())
            TraceLog(L"%ls", error);
        m_graph.reset();
        m_callback.reset();
        return false;
    }
    m_width = m_graph->GetWidth();
    m_height = m_graph->GetHeight();
    TraceDebug(L"Opened device \"%ls\" with resolution %dx%d", device, m_width, m_height);
    m_lost.store(false);
    m_runState.store(Stopped);
    return true;
}

// Pass true when the calling thread already holds the frame lock: a std::mutex must not be locked
// twice by one thread.
void DSCamera::Teardown(bool lockHeld)
{
    if (m_runState.load() == Running)
        Stop();
    // Past this point there is a graph, since Open leaves NotOpened only after building one.
    if (m_runState.load() == NotOpened)
        return;
    // Waits for the streaming thread, which never waits for the frame lock.
    m_graph->Stop();
    // Taken after the graph has stopped and held while the callback is destroyed, so that no
    // reader holding the lock loses the frame it is using.
    std::unique_lock<std::mutex> guard(m_frameLock, std::defer_lock);
    if (!lockHeld)
        guard.lock();
    m_runState.store(NotOpened);
    m_graph.reset();
    m_callback.reset();
}

void DSCamera::Close()
{
    Teardown(false);
}

bool DSCamera::Start()
{
    if (m_runState.load() == NotOpened && !Open())
        return false;
    if (m_runState.load() == Running)
        return true;
    if (!m_callback) {
        TraceLog(L"Error: DS camera callback was NULL when trying to start.");
        return false;
    }
    // Counting starts afresh, so GetFrame holds back the first picture after each start, not just
    // after the opening.
    m_framesReceived.store(0);
    m_callback->TakeFrame();
    if (!m_graph->Run()) {
        TraceLog(L"Device %ls : pMC->Run() failed, code: 0x%08lx", m_device->GetFriendlyName(), kFailed);
        return false;
    }
    m_runState.store(Running);
    return true;
}

void DSCamera::Stop()
{
    if (m_runState.load() != Running)
        return;
    // Pauses rather than stops, so the graph stays built and Start can run it again; the full stop
    // is in Teardown.
    m_graph->Pause();
    m_runState.store(Stopped);
}

// Copies the current picture, because the callback and its frame go away in Teardown. Needs the
// frame lock held. A picture already kept is left alone: GetFrame drops it as soon as it hands out
// a live one, so it is still the one on screen.
void DSCamera::KeepFrame()
{
    PixelBuffer* frame = m_callback ? m_callback->GetFrame() : nullptr;
    if (!frame || m_keptFrame)
        return;
    m_keptFrame.reset(PixelBuffer::Create(frame->GetWidth(), frame->GetHeight(), frame->GetPixelKind(), true));
    if (!m_keptFrame || !m_keptFrame->GetData()) {
        m_keptFrame.reset();
        return;
    }
    // Copies the pixels of each row through GetRow, so the two buffers may space their rows
    // differently. At 640 pixels of 4 bytes that is 2560 bytes a row.
    const std::size_t rowBytes =
        std::size_t(frame->GetWidth()) * std::size_t(PixelBuffer::GetBytesPerPixel(frame->GetPixelKind()));
    for (std::int32_t r = 0; r < frame->GetHeight(); ++r)
        std::memcpy(m_keptFrame->GetRow(r), frame->GetRow(r), rowBytes);
}

// The returned buffer stays the camera's, so use it only while the frame lock is held. It is null
// when there is neither a live picture nor a kept one.
PixelBuffer* DSCamera::GetFrame()
{
    // A lost camera whose reopen failed has no graph, but still listens for
    // its device: it reopens whenever the device comes back.
    if (m_inSetup.load() || (m_runState.load() == NotOpened && !m_lost.load()))
        return m_keptFrame.get();
    const auto poll = [this] { return m_graph ? m_graph->PollEvent() : dshow::TakeCaptureEvent(m_devicePath); };
    // Several events may be waiting. The tests of m_lost make a repeated loss, or a return without
    // a loss, pass without effect.
    for (dshow::CaptureEvent event = poll(); event != dshow::CaptureEvent::None; event = poll()) {
        if (event == dshow::CaptureEvent::DeviceLost && !m_lost.load()) {
            KeepFrame();
            Stop();
            m_lost.store(true);
        } else if (event == dshow::CaptureEvent::DeviceBack && m_lost.load()) {
            // The lock stays with the camera, so the caller's UnlockFrame
            // releases it whatever the new graph is.
            Teardown(true);
            if (Open() && Start())
                m_lost.store(false);
            break;
        }
    }
    if (m_runState.load() != Running)
        return m_keptFrame.get();
    if (m_callback->HasNewFrame()) {
        m_framesReceived.fetch_add(1);
        m_callback->TakeFrame();
    }
    // The first picture after a start is never shown; the last one kept
    // stays on screen until the second comes.
    if (m_framesReceived.load() < 2)
        return m_keptFrame.get();
    // Emptied only when a live picture takes its place. KeepFrame copies into an empty slot alone,
    // so without this the next loss would show an old picture.
    m_keptFrame.reset();
    return m_callback->GetFrame();
}

PixelBuffer* DSCamera::GetThumbnailFrame()
{
    // Marked before trying, so a bitmap that cannot be loaded is not looked for again at each
    // call.
    if (!m_thumbnailTried) {
        m_thumbnailTried = true;
        // Camera numbers start at 0 and the bitmaps at 1: the first camera made uses camera1.jpg.
        Path path(L"res:bitmaps/cameras/camera" + std::to_wstring(int(GetNumber()) + 1) + L".jpg");
        VisualSource* source = VisualSourceService::GetInstance()->CreateSource(path, false);
        if (source) {
            source->Acquire(true);
            m_thumbnail = source;
        }
    }
    return m_thumbnail ? m_thumbnail->GetThumbnailFrame() : nullptr;
}

// Runs work with the camera stopped, then reopens and restarts it if it was open and running
// before. With openFirst a closed camera is opened for the work and closed again afterwards. The
// caller must not hold the frame lock, which is taken here. True means that work was done, not
// that the reopening succeeded.
bool DSCamera::Rebuild(bool openFirst, const std::function<void()>& work)
{
    if (m_inSetup.load() || m_lost.load())
        return false;
    try {
        // The picture stays while the graph is rebuilt.
        {
            std::lock_guard<std::mutex> guard(m_frameLock);
            KeepFrame();
            // Set under the lock, so a GetFrame that gets the lock next returns the kept picture
            // and leaves the graph alone.
            m_inSetup.store(true);
        }
        // Both must be read before Open and Stop below change the state.
        const bool wasOpen = m_runState.load() != NotOpened;
        const bool wasRunning = m_runState.load() == Running;
        if (openFirst && !wasOpen && !Open()) {
            TraceLog(L"Error while doing camera setup (init failed). The camera may be disconnected.");
            m_inSetup.store(false);
            return false;
        }
        Stop();
        if (openFirst && m_runState.load() != Stopped) {
            m_inSetup.store(false);
            return false;
        }
        // The grabber out: nothing streams while the device is set up.
        if (m_graph)
            m_graph->Stop();
        work();
        // The callback gets its frame size and deinterlacing when Open makes it, so the graph has
        // to be taken down and reopened for the new settings to count.
        Teardown(false);
        if (wasOpen)
            Open();
        if (wasRunning)
            Start();
        m_inSetup.store(false);
        return true;
    } catch (...) {
        TraceLog(L"Exception trapped doing Camera Setup, camera \"%ls\" ", m_name);
        // Left set, the flag would tie GetFrame to the kept picture and make Rebuild refuse every
        // later call.
        m_inSetup.store(false);
        return false;
    }
}

// The result is that of Rebuild, so it is true after a cancelled page as well.
bool DSCamera::ShowSetupPage(int page)
{
    return Rebuild(true, [&] {
        if (page == kProbePages)
            ProbePages();
        else if (page >= 1 && page <= 4)
            ShowPage(page);
        std::uint8_t buffer[kFormatBufferSize];
        std::int32_t length = kFormatBufferSize;
        // Done before Rebuild reopens the camera. Open applies m_savedFormat to the new graph, so
        // without the update here it would put the old format back.
        if (SaveFormat(buffer, length)) {
            SetupData::GetInstance()->SetBinary(Key(L"format"), buffer, std::size_t(length));
            m_savedFormat.assign(buffer, buffer + length);
        }
    });
}

void DSCamera::ProbePages()
{
    std::vector<dshow::CaptureControl> controls;
    std::vector<dshow::CaptureFormat> formats;
    std::vector<dshow::CaptureInput> inputs;
    int input = 0;
    dshow::CaptureTuner tuner;
    m_pages[0] = dshow::GetCaptureControls(m_devicePath, controls) && !controls.empty();
    m_pages[1] = dshow::GetCaptureFormats(m_devicePath, formats) && !formats.empty();
    // A single input leaves nothing to select, so the page needs at least two.
    m_pages[2] = dshow::GetCaptureInputs(m_devicePath, inputs, input) && inputs.size() > 1;
    m_pages[3] = dshow::GetCaptureTuner(m_devicePath, tuner);
    m_pagesProbed = true;
}

void DSCamera::ShowPage(int page)
{
    CameraPageModel model;
    model.camera = m_name;
    switch (page) {
    case 1: {
        dshow::GetCaptureControls(m_devicePath, model.controls);
        // Kept for comparison, so that only the controls the user changed are sent to the device.
        const std::vector<dshow::CaptureControl> before = model.controls;
        if (!ShowCameraPage(page, model))
            return;
        for (std::size_t i = 0; i < model.controls.size() && i < before.size(); ++i)
            if (model.controls[i].value != before[i].value &&
                !dshow::SetCaptureControl(m_devicePath, model.controls[i].id, model.controls[i].value))
                TraceLog(L"Camera \"%ls\": the device refused %ls = %d", m_name, model.controls[i].name,
                         model.controls[i].value);
        break;
    }
    case 2:
        dshow::GetCaptureFormats(m_devicePath, model.formats);
        // There is a graph here, because ShowSetupPage has Rebuild open the camera first.
        m_graph->GetFormat(model.format);
        // The chosen format is the pin's from now on, used at the next open.
        if (ShowCameraPage(page, model) && !m_graph->SetFormat(model.format))
            TraceLog(L"Camera \"%ls\": the device does not offer the chosen format", m_name);
        break;
    case 3:
        dshow::GetCaptureInputs(m_devicePath, model.inputs, model.input);
        if (ShowCameraPage(page, model) && !dshow::SetCaptureInput(m_devicePath, model.input))
            TraceLog(L"Camera \"%ls\": the device refused input %d", m_name, model.input);
        break;
    case 4:
        // Without a tuner there is no frequency range, so this page is not shown at all, while the
        // other three open even when empty.
        if (!dshow::GetCaptureTuner(m_devicePath, model.tuner))
            return;
        if (ShowCameraPage(page, model) && !dshow::SetCaptureFrequency(m_devicePath, model.tuner.frequency))
            TraceLog(L"Camera \"%ls\": the tuner refused the frequency", m_name);
        break;
    }
}

bool DSCamera::HasSetupPage(int page)
{
    // The first question opens the device to probe it, and later ones use the stored answers. A
    // failed probe is not remembered, so the next call tries again.
    if (!m_pagesProbed && !ShowSetupPage(kProbePages))
        return false;
    return page >= 1 && page <= 4 && m_pages[page - 1];
}

void DSCamera::SetDeinterlacing(bool deinterlacing)
{
    // A camera that was not opened has nothing to rebuild: the flag is
    // taken at its next opening.
    Rebuild(false, [&] {
        m_deinterlacing = deinterlacing;
        const std::uint8_t flag = deinterlacing ? 1 : 0;
        SetupData::GetInstance()->SetBinary(Key(L"deinterlacing"), &flag, 1);
    });
}

bool DSCamera::LoadFormat(const std::uint8_t* bytes, std::int32_t length)
{
    if (!m_graph) {
        TraceLog(L"Loading setup failed for camera \"%ls\", could not get capture pin.", m_name);
        return false;
    }
    // Formats are written at one fixed size, so another length cannot be a format saved by
    // SaveFormat.
    if (length != std::int32_t(dshow::kCaptureFormatSize)) {
        TraceLog(L"Loading setup failed for camera \"%ls\", buffer length changed", m_name);
        return false;
    }
    dshow::CaptureFormat format;
    if (!dshow::ReadCaptureFormat(bytes, std::size_t(length), format) || !m_graph->SetFormat(format)) {
        TraceLog(L"Loading setup failed for camera \"%ls\"", m_name);
        return false;
    }
    return true;
}

bool DSCamera::SaveFormat(std::uint8_t* buffer, std::int32_t& length)
{
    dshow::CaptureFormat format;
    if (!m_graph || !m_graph->GetFormat(format)) {
        TraceLog(L"Saving setup failed for camera \"%ls\", could not get capture pin.", m_name);
        return false;
    }
    // Checked first, because WriteCaptureFormat is not told how large the buffer is.
    if (length < std::int32_t(dshow::kCaptureFormatSize)) {
        TraceLog(L"Saving setup failed for camera \"%ls\", buffer too small (should be %d long).", m_name,
                 std::int32_t(dshow::kCaptureFormatSize));
        return false;
    }
    dshow::WriteCaptureFormat(format, buffer);
    length = std::int32_t(dshow::kCaptureFormatSize);
    return true;
}
