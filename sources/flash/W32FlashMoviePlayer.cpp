/*
 * The operations that touch the control wrap themselves in a FlashCommand, and the matching Do
 * operation leaves its answer there. Opening builds the control and loads the movie, starting
 * makes the bitmap, and each shown position updates the variables, moves the control to a frame
 * and has it draw. Stopping frees the bitmap; closing releases the control as well. The size, the
 * last position and the ready flag are atomics and the name has its own mutex, because they are
 * read without a command.
 */
#include "sources/flash/W32FlashMoviePlayer.h"

#include "core/pixels/PixelBuffer.h"
#include "core/system/TimeService.h"
#include "core/Trace.h"
#include "gpu/display/VisualSizer.h"
#include "platform/flash/FlashControl.h"
#include "sources/flash/FlashCommand.h"
#include "sources/flash/W32FlashThreader.h"

namespace {

constexpr std::int32_t kDefaultWidth = 640;
constexpr std::int32_t kDefaultHeight = 480;
constexpr double kMessagePumpSeconds = 0.1;
const wchar_t* const kProgrammaticId = L"ShockwaveFlash.ShockwaveFlash";

} // namespace

W32FlashMoviePlayer::W32FlashMoviePlayer(const std::wstring& path) : FlashMoviePlayer(path)
{
    flash::RegisterHostWindowClasses();
}

W32FlashMoviePlayer::~W32FlashMoviePlayer()
{
    // Called here because virtual calls made from the base destructor would no longer reach this
    // class's Close.
    CloseIfOpen();
}

bool W32FlashMoviePlayer::SendCommand(FlashCommand& command)
{
    // The result is read right after Send, and the callers here keep the command on their stack,
    // so it must be done with by the time Send returns.
    W32FlashThreader::GetInstance()->GetCommandSlot().Send(command);
    return command.GetResult();
}

PixelBuffer* W32FlashMoviePlayer::GetFrame()
{
    // Cleared before the frame is fetched, so a frame finished in between raises the flag again
    // and is not missed.
    m_frameReady.store(false);
    return GetShownFrame();
}

PixelBuffer* W32FlashMoviePlayer::GetShownFrame()
{
    // Reaching the end only hides the frame; the bitmap stays until the stop.
    return HasReachedEnd() ? nullptr : m_frame.get();
}

bool W32FlashMoviePlayer::Open()
{
    FlashCommand command(this, FlashCommandOpen);
    return SendCommand(command);
}

void W32FlashMoviePlayer::Close()
{
    FlashCommand command(this, FlashCommandClose);
    SendCommand(command);
}

bool W32FlashMoviePlayer::Start()
{
    FlashCommand command(this, FlashCommandStart);
    return SendCommand(command);
}

void W32FlashMoviePlayer::Stop()
{
    FlashCommand command(this, FlashCommandStop);
    SendCommand(command);
}

void W32FlashMoviePlayer::ShowFrameAt(double position)
{
    FlashCommand command(this, FlashCommandGoToPosition);
    command.SetArgument(position);
    SendCommand(command);
}

std::wstring W32FlashMoviePlayer::GetPlayerName() const
{
    // The copy is made under the lock, as an open may be writing the name on another thread.
    std::lock_guard<std::mutex> lock(m_nameMutex);
    return m_playerName;
}

std::int32_t W32FlashMoviePlayer::FrameForPosition(double position) const
{
    return FrameAt(m_header, m_frameCount, position);
}

bool W32FlashMoviePlayer::DoOpen()
{
    m_frameReady.store(false);
    // Opening again starts afresh: a control left from an earlier open goes first.
    ReleaseControl();
    m_flashWindow = std::make_unique<flash::Window>(L"EDIT", L"FLASH_WINDOW");
    std::int32_t width = kDefaultWidth;
    std::int32_t height = kDefaultHeight;
    // The default size stands unless the sizer changes it; the host window and later the bitmap
    // both take the result.
    if (VisualSizer* sizer = GetOutputSizer(VisualKindFlash))
        sizer->Adjust(width, height);
    m_width.store(width);
    m_height.store(height);
    m_hostWindow = std::make_unique<flash::HostWindow>(width, height);
    m_lastResult = m_hostWindow->CreateControl(kProgrammaticId);
    if (m_lastResult != flash::kOk || !(m_control = m_hostWindow->GetControl())) {
        // A creation that reports success but yields no control must still read as a failure in
        // GetLastResult.
        if (m_lastResult == flash::kOk)
            m_lastResult = -1;
        ReleaseControl();
        return false;
    }
    // A failed open leaves no control behind: the player may be deleted on
    // a thread where the control must not be touched.
    if (!PrepareMovie()) {
        ReleaseControl();
        return false;
    }
    return FlashMoviePlayer::Open();
}

bool W32FlashMoviePlayer::PrepareMovie()
{
    if (ReadSwfHeader(GetMediaPath(), m_header) != 0)
        return false;
    // Stores each call's result before testing it. The chain below stops at the first failure, so
    // m_lastResult then holds the code of the call that failed.
    const auto ok = [this](flash::Result result) {
        m_lastResult = result;
        return result == flash::kOk;
    };
    std::int32_t readyState = 0;
    if (!ok(m_control->LoadMovie(0, GetMediaPath())) || !ok(m_control->PutMenu(true)) ||
        !ok(m_control->PutLoop(true)) || !ok(m_control->PutScaleMode(flash::kScaleExactFit)) ||
        !ok(m_control->PutEmbedMovie(true)) || !ok(m_control->GetReadyState(readyState)))
        return false;
    // The load is not waited for: a movie that is not complete at this point fails the open.
    if (readyState != flash::kReadyStateComplete) {
        m_lastResult = -1;
        return false;
    }
    // -1 means the count is not known yet, so the control is asked once and later opens reuse the
    // answer. A count below 1 is raised to 1.
    if (m_frameCount == -1) {
        std::int32_t frames = 0;
        if (!ok(m_control->GetTotalFrames(frames)))
            return false;
        m_frameCount = frames < 1 ? 1 : frames;
    }
    if (!ok(m_control->PutAllowScriptAccess(L"always")))
        return false;
    SetDuration(DurationOfFrames(m_header, m_frameCount));
    std::int32_t version = 0;
    // The version is optional: without it the name stays as it was and the open still succeeds.
    // 0x000A0002 gives "10.2".
    if (ok(m_control->GetFlashVersion(version))) {
        std::lock_guard<std::mutex> lock(m_nameMutex);
        m_playerName = FormatWideString(L"Flash Player ActiveX %d.%d", (version >> 16) & 0xFFFF, version & 0xFFFF);
    }
    // Version 0 is what ReadSwfHeader gives for a compressed movie it could not inflate far
    // enough; the text then leaves the number out.
    SetInfo(m_header.version ? FormatWideString(L"Flash %d", int(m_header.version)) : std::wstring(L"Flash"));
    return true;
}

void W32FlashMoviePlayer::ReleaseControl()
{
    // The host window owns the control, so the pointer is cleared before the window goes and never
    // dangles.
    m_control = nullptr;
    m_hostWindow.reset();
    m_flashWindow.reset();
}

bool W32FlashMoviePlayer::DoStart()
{
    m_frameReady.store(false);
    if (!CreateBitmap()) {
        m_lastResult = -1;
        return false;
    }
    // The answer is ignored, so a movie that does not take the variable starts all the same.
    SetVariable(L"isrunning", L"true");
    return DumbMoviePlayer::Start();
}

bool W32FlashMoviePlayer::CreateBitmap()
{
    const std::int32_t width = m_width.load();
    const std::int32_t height = m_height.load();
    // Both objects are made before the lock is taken, so an upload waits only for the exchange,
    // and a failure leaves the earlier pair in place.
    std::unique_ptr<flash::Bitmap> bitmap = flash::Bitmap::Create(width, height);
    std::unique_ptr<PixelBuffer> frame(PixelBuffer::CreateEmpty());
    if (!bitmap || !frame)
        return false;
    frame->Set(width, height, bitmap->GetPixels(), PixelKindBgr24, bitmap->GetBytesPerRow(), false);
    std::lock_guard<std::mutex> lock(m_frameMutex);
    m_bitmap = std::move(bitmap);
    m_frame = std::move(frame);
    return true;
}

void W32FlashMoviePlayer::FreeBitmap()
{
    std::lock_guard<std::mutex> lock(m_frameMutex);
    // The frame goes first because it points into the bitmap's pixels.
    m_frame.reset();
    m_bitmap.reset();
}

void W32FlashMoviePlayer::DoStop()
{
    SetVariable(L"isrunning", L"false");
    DumbMoviePlayer::Stop();
    FreeBitmap();
}

void W32FlashMoviePlayer::DoClose()
{
    // The stop comes first, since it still sets a variable on the control that ReleaseControl
    // destroys. If the movie was not started, there is simply no bitmap to free.
    DoStop();
    ReleaseControl();
}

void W32FlashMoviePlayer::PumpMessages()
{
    if (!m_hostWindow)
        return;
    TimeService* clock = TimeService::GetInstance();
    const double begin = clock->GetTime();
    flash::Message message;
    // The time is checked only between messages, so one slow message can overrun the limit. With
    // no message waiting the loop ends at once.
    while (clock->GetTime() - begin < kMessagePumpSeconds && m_hostWindow->PeekMessage(message))
        flash::HostWindow::DispatchMessage(message);
}

// Messages are pumped once after the variables change and again after the frame change, so what
// the control queued for either can be dispatched before it draws.
void W32FlashMoviePlayer::DoShowFrameAt(double position)
{
    m_lastShownPosition.store(position);
    SetClockPosition(position);
    GetVariables().Update(position);
    PumpMessages();
    if (m_control) {
        // A failed move is only traced; the drawing below still runs and captures whatever the
        // control shows.
        try {
            m_control->GotoFrame(FrameForPosition(position));
        } catch (...) {
            TraceDebug(L"Exception trapped in FlashMovie SetPosition");
        }
    }
    PumpMessages();
    {
        // Held for the whole drawing, so an upload cannot read a half-drawn picture. The bitmap is
        // null between a stop and the next start, and the drawing is then skipped.
        std::lock_guard<std::mutex> lock(m_frameMutex);
        if (m_control && m_bitmap) {
            try {
                m_lastResult = m_control->Draw(*m_bitmap);
            } catch (...) {
                TraceDebug(L"Exception trapped in FlashMovie SetPosition");
            }
        }
    }
    // Raised after the lock is released, so a thread that sees the flag does not have to wait for
    // this drawing.
    m_frameReady.store(true);
}

bool W32FlashMoviePlayer::DoHasVariable(const std::wstring& name)
{
    // There is no separate query: a variable exists if it can be read, and the text is thrown
    // away.
    std::wstring scratch;
    return DoGetVariable(name, scratch);
}

bool W32FlashMoviePlayer::DoGetVariable(const std::wstring& name, std::wstring& value)
{
    value.clear();
    if (!m_control || m_control->GetVariable(name, value) != flash::kOk) {
        // Cleared again because the call may have written text before it failed; a false answer
        // comes with an empty value.
        value.clear();
        return false;
    }
    return true;
}

bool W32FlashMoviePlayer::DoSetVariable(const std::wstring& name, const std::wstring& value)
{
    // Without a control the answer is false and no call is made; DoSetFlashVars works the same
    // way.
    return m_control && m_control->SetVariable(name, value) == flash::kOk;
}

bool W32FlashMoviePlayer::DoSetFlashVars(const std::wstring& text)
{
    return m_control && m_control->PutFlashVars(text) == flash::kOk;
}
