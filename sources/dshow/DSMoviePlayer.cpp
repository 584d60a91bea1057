#include "sources/dshow/DSMoviePlayer.h"

#include "core/Memory.h"
#include "core/files/Path.h"
#include "core/pixels/PixelConversion.h"
#include "core/system/SysTime.h"
#include "core/Trace.h"
#include "gpu/display/VisualSizer.h"
#include "sources/MovieDuration.h"
#include "sources/PictureLimits.h"
#include "sources/dshow/DirectShowMovieCallback.h"
#include "sources/VisualSourceThreader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

using dshow::kGraphOk;
using dshow::PlaybackState;
using dshow::PlaybackSubtype;

// How long a grab waits for the graph's sample (while playing, while paused,
// for a paused player's first frame, at a start, at the first clock step, for
// a thumbnail), and how long a start waits for the graph's state.
constexpr int kPlayingWaitMs = 20;
constexpr int kPausedWaitMs = 200;
constexpr int kFirstFrameWaitMs = 1500;
constexpr int kStartWaitMs = 200;
constexpr int kStartStateWaitMs = 1000;
constexpr int kFirstStepWaitMs = 100;
constexpr int kThumbnailWaitMs = 1500;

// The frame's kind for the graph's subtype: the decoder's pictures are
// converted straight into 32-bit pixels.
PixelKind KindOf(PlaybackSubtype subtype)
{
    switch (subtype) {
    case PlaybackSubtype::Decoded: return PixelKindBgra32;
    case PlaybackSubtype::Uyvy: return PixelKindUyvy;
    case PlaybackSubtype::Yuy2: return PixelKindYuy2;
    case PlaybackSubtype::Bgr24: return PixelKindBgr24;
    }
    return PixelKindUyvy;
}

const wchar_t* InternalFormatName(const std::string& format)
{
    if (format == "UYVY")
        return L"UYVY";
    if (format == "YUY2")
        return L"YUY2";
    if (format == "BGRx" || format == "BGRA")
        return L"RGB32";
    if (format == "BGR")
        return L"RGB24";
    return L"unknown";
}

} // namespace

DSMoviePlayer::DSMoviePlayer(const std::wstring& mediaPath, bool windowsMedia)
    : MoviePlayer(mediaPath), m_windowsMedia(windowsMedia)
{
}

DSMoviePlayer::~DSMoviePlayer()
{
    Close();
}

PixelBuffer* DSMoviePlayer::GetFrame()
{
    m_frameReady = false;
    return HasReachedEnd() ? nullptr : m_frame.get();
}

PixelBuffer* DSMoviePlayer::GetUploadFrame()
{
    PixelBuffer* frame = GetFrame();
    return frame && m_uploadFrame ? m_uploadFrame.get() : frame;
}

PixelBuffer* DSMoviePlayer::MakeFrame(std::int32_t width, std::int32_t height, PixelKind kind)
{
    if (!PixelConversion::IsYuv(kind) || width % 2 == 0)
        return PixelBuffer::Create(width, height, kind, true);
    // Rows of whole pairs: the odd pixel's pair carries its V.
    const std::int64_t rowBytes = (std::int64_t(width) + 1) * 2;
    Memory* memory = Memory::Get();
    if (rowBytes > INT32_MAX || !memory)
        return nullptr;
    std::unique_ptr<PixelBuffer> frame(PixelBuffer::CreateEmpty());
    void* data = frame ? memory->Allocate(std::size_t(rowBytes) * std::size_t(height)) : nullptr;
    if (!data)
        return nullptr;
    frame->Set(width, height, data, kind, std::int32_t(rowBytes), true);
    return frame.release();
}

bool DSMoviePlayer::Open()
{
    const std::wstring& path = GetMediaPath();
    try {
        TraceDebug(L"Initializing DirectShow (file %ls)", path);
        // Before the graph's decoders see a picture.
        if (!CheckMoviePictures(L"DirectShow", path))
            return false;
        std::unique_ptr<dshow::PlaybackGraph> graph = ConnectGraph(path);
        if (!graph)
            return false;
        TraceDebug(L"Graph Connected");
        if (!TakeGraph(std::move(graph)))
            return false;
        DescribeCodec(path);
        TraceDebug(L"DirectShow Initialization succeed (file %ls)", path);
        return true;
    } catch (...) {
    }
    TraceDebug(L"Exception trapped in DShowPlayer Init");
    ReleaseGraph();
    return false;
}

std::unique_ptr<dshow::PlaybackGraph> DSMoviePlayer::ConnectGraph(const std::wstring& path)
{
    auto graph = std::make_unique<dshow::PlaybackGraph>();
    struct Attempt {
        PlaybackSubtype subtype;
        const wchar_t* message;
    };
    const Attempt attempts[] = {
        {PlaybackSubtype::Decoded, L"Connecting Graph (decoder's format)"},
        {PlaybackSubtype::Uyvy, L"Connecting Graph (UYVY)"},
        {PlaybackSubtype::Yuy2, L"Connecting Graph, pixel type (YUY2)"},
        {PlaybackSubtype::Bgr24, L"Connecting Graph, pixel type (RGB24)"},
    };
    // One limit for every attempt: a file whose reads hang fails the open in
    // that time, whatever subtypes remain to be tried.
    const auto deadline = std::chrono::steady_clock::now() + dshow::GetPlaybackConnectLimit();
    for (const Attempt& attempt : attempts) {
        TraceDebug(attempt.message);
        std::wstring error;
        if (graph->Connect(path, attempt.subtype, error, deadline, GetLargestPictureSide()))
            return graph;
        TraceDebug(L"DirectShow: %ls", error);
        // A file the graph cannot read is no better in another format.
        if (!graph->RefusedFormat() || std::chrono::steady_clock::now() >= deadline)
            break;
    }
    return nullptr;
}

bool DSMoviePlayer::TakeGraph(std::unique_ptr<dshow::PlaybackGraph> graph)
{
    // Whether the graph takes rates at all; a refusal is only noted by the
    // graph, and later rate changes are tried all the same.
    if (graph->SetRate(1.5) == kGraphOk)
        graph->SetRate(1.0);

    std::int32_t width = graph->GetWidth();
    std::int32_t height = graph->GetHeight();
    // A cut file's pictures end before its container says: the graph seeks
    // within what they hold, so that past their end the last one stays.
    const double claimed = graph->GetDuration();
    const double kept = CheckMovieDuration(L"DirectShow", GetMediaPath(), claimed);
    if (kept < claimed)
        graph->SetLength(kept);
    SetDuration(kept);
    SetRange(0, GetDuration());

    if (VisualSizer* sizer = GetOutputSizer(VisualKindMovie))
        sizer->Adjust(width, height);
    std::unique_ptr<PixelBuffer> frame(MakeFrame(width, height, KindOf(graph->GetSubtype())));
    if (!frame) {
        TraceDebug(L"DirectShow: no frame of %d x %d", width, height);
        return false;
    }
    std::memset(frame->GetData(), 0, std::size_t(frame->GetByteCount()));
    std::unique_ptr<PixelBuffer> upload;
    if (PixelConversion::IsYuv(frame->GetPixelKind())) {
        upload.reset(PixelBuffer::Create(width, height, PixelKindBgra32, true));
        if (!upload) {
            TraceDebug(L"DirectShow: no frame of %d x %d", width, height);
            return false;
        }
        PixelConversion::ConvertYuv(*frame, *upload, PixelConversion::kBt601);
    }
    // Samples come at the frame's size from here on.
    if (width != graph->GetWidth() || height != graph->GetHeight())
        graph->SetOutputSize(width, height);
    m_reverse = false;
    graph->Pause();
    {
        std::lock_guard<std::mutex> lock(m_frameLock);
        m_frame = std::move(frame);
        m_uploadFrame = std::move(upload);
        m_frameReady = false;
    }
    m_graph = std::move(graph);
    m_width.store(width);
    m_height.store(height);
    m_speed.store(1.0f);
    m_lastAppliedRate = 1.0f;
    m_lastFrameNumber = -1;
    m_lastSampleSerial = 0;
    m_firstFramePending = true;
    m_streamErrorLogged = false;
    RememberMovieFile(L"DirectShow");
    return true;
}

void DSMoviePlayer::DescribeCodec(const std::wstring& path)
{
    GetCodecInfos(m_codecInfo);
    TraceLog(L"Codec Info for %ls", path);
    TraceLog(L" FourCC= \"%ls\" / CodecFile=\"%ls\" / CodecCompany=\"%ls\" / CodecName=\"%ls\" / "
             L"CodecDescription=\"%ls\" / CodecVersion=\"%ls\"",
             m_codecInfo.fourCC, m_codecInfo.codecFile, m_codecInfo.company, m_codecInfo.name,
             m_codecInfo.description, m_codecInfo.version);
    if (m_decoderFound)
        TraceLog(L"Movie internal pixel format is %ls", InternalFormatName(m_decoderOutput));

    std::wstring info;
    Path codecPath(m_codecInfo.codecFile.c_str());
    const std::wstring texts[] = {m_codecInfo.company, m_codecInfo.name, m_codecInfo.description,
                                  m_codecInfo.codecFile.empty() ? std::wstring() : codecPath.GetFileName(),
                                  m_codecInfo.version};
    for (const std::wstring& text : texts)
        if (!text.empty())
            info += text + L" ";
    SetInfo(info);
}

void DSMoviePlayer::Close()
{
    if (m_graph)
        m_graph->Stop();
    ReleaseGraph();
}

void DSMoviePlayer::ReleaseGraph()
{
    // The streaming thread has ended once the graph is gone.
    m_graph.reset();
    m_seekPicturePending.store(false);
    std::lock_guard<std::mutex> lock(m_frameLock);
    m_frame.reset();
    m_uploadFrame.reset();
    m_frameReady = false;
}

bool DSMoviePlayer::Start()
{
    if (!m_graph)
        return false;
    m_lastFrameNumber = -1;
    m_lastSampleSerial = 0;
    SetDirection(1);
    SetEndReached(false);
    m_firstFramePending = true;
    const float speed = m_speed.load();
    {
        std::lock_guard<std::recursive_mutex> lock(m_controlLock);
        m_stepped = !SysTimeFollowsRealTime();
        SetReverse(speed < 0);
        MoviePlayer::Start();
        const bool seeking = m_reverse || m_stepped;
        m_graph->SetOneShot(seeking);
        if (seeking)
            m_graph->Pause();
        else
            m_graph->Run();
    }
    // Backwards playing starts at the range's out point, and the clock
    // starts from where the picture is.
    const double from = speed >= 0 ? GetIn() : GetOut();
    SeekAndGrab(from, kStartWaitMs);
    ApplyRate(float(GetDirection()) * speed);
    PlaybackState state = PlaybackState::Stopped;
    m_graph->GetState(kStartStateWaitMs, state);
    m_currentTime.store(from);
    m_lastStepTime = -1;
    return true;
}

void DSMoviePlayer::Stop()
{
    MoviePlayer::Stop();
    if (m_graph)
        m_graph->Stop();
    m_seekPicturePending.store(false);
}

bool DSMoviePlayer::OnPause(bool paused)
{
    std::lock_guard<std::recursive_mutex> lock(m_controlLock);
    if (!m_graph)
        return true;
    if (paused) {
        m_graph->SetOneShot(true);
        m_graph->Pause();
        PlaybackState state = PlaybackState::Stopped;
        m_graph->GetState(kPausedWaitMs, state);
    } else {
        m_graph->SetOneShot(false);
        // Backwards, at rate 0 or under a stepped clock the graph stays
        // paused: those show their frames by seeking.
        if (!m_reverse && !m_stepped && m_lastAppliedRate != 0)
            m_graph->Run();
    }
    return true;
}

void DSMoviePlayer::SetReverse(bool reverse)
{
    std::lock_guard<std::recursive_mutex> lock(m_controlLock);
    m_reverse = reverse;
    if (!m_graph || GetPlayState() != PlayStatePlaying)
        return;
    const bool seeking = reverse || m_stepped;
    m_graph->SetOneShot(seeking);
    if (seeking)
        m_graph->Pause();
    else
        m_graph->Run();
}

void DSMoviePlayer::ApplyRate(float rate)
{
    std::lock_guard<std::recursive_mutex> lock(m_controlLock);
    if (m_windowsMedia || !m_graph)
        return;
    if ((rate < 0) != m_reverse)
        SetReverse(rate < 0);
    if (m_reverse || m_stepped)
        return;
    if (rate != 0 && m_lastAppliedRate == 0) {
        m_graph->Run();
        m_graph->SetRate(rate);
    } else if (rate != 0 && rate != m_lastAppliedRate) {
        m_graph->SetRate(rate);
    } else if (rate == 0) {
        m_graph->Pause();
    }
    m_lastAppliedRate = rate;
}

void DSMoviePlayer::ApplySpeed(float speed)
{
    m_speed.store(speed);
    ApplyRate(speed * float(GetDirection()));
}

bool DSMoviePlayer::UpdateFrame(int waitMs)
{
    if (!m_graph)
        return false;
    const dshow::GraphResult result = Grab(waitMs);
    if (result != kGraphOk) {
        TraceDebug(L"Failed to grab frame (%x)", std::uint32_t(result));
        return false;
    }
    return true;
}

dshow::GraphResult DSMoviePlayer::Grab(int waitMs)
{
    if (!m_graph)
        return dshow::kGraphNotConnected;
    try {
        std::unique_ptr<DirectShowMovieCallback> callback;
        if (waitMs >= 1) {
            callback = std::make_unique<DirectShowMovieCallback>(waitMs);
            DirectShowMovieCallback* wake = callback.get();
            m_graph->SetSampleListener([wake] { wake->SampleCB(); });
        }
        // The listener goes before the callback does, whatever happens.
        struct Unhook {
            dshow::PlaybackGraph& graph;
            bool hooked;
            ~Unhook()
            {
                if (hooked)
                    graph.SetSampleListener(nullptr);
            }
        } unhook{*m_graph, callback != nullptr};

        std::int64_t frameNumber = -1;
        if (!m_graph->TimeToFrame(m_graph->GetPosition(), frameNumber))
            frameNumber = -1;
        // Without frame numbers (a stream without a rate, or whose pictures
        // do not keep to it) the sample itself says whether it was taken.
        const bool taken = frameNumber != -1
                               ? frameNumber == m_lastFrameNumber
                               : m_lastSampleSerial != 0 && m_graph->GetSampleSerial() == m_lastSampleSerial;
        if (taken) {
            m_seekPicturePending.store(false);
            return kGraphOk;
        }
        bool copied = false;
        const auto read = [&] {
            return m_graph->ReadCurrentSample(
                [&](const dshow::SampleView& sample) { copied = CopySample(sample, frameNumber); });
        };
        // The graph drops its sample when it is positioned: wait only while
        // the new one has not come yet and the stream goes on (one that
        // stopped brings none).
        dshow::GraphResult result = read();
        while (result == dshow::kGraphNoSample && callback && !StreamStopped() && callback->Wait())
            result = read();
        if (result != kGraphOk)
            return result;
        if (!copied)
            return dshow::kGraphFailed;
        m_seekPicturePending.store(false);
        return kGraphOk;
    } catch (...) {
        TraceDebug(L"Exception trapped in DSMoviePlayer update frame");
    }
    return kGraphOk;
}

namespace {

// How many rows of a plane the sample holds whole: rows of rowBytes, stride
// apart from the offset, none reaching past its size.
std::int32_t RowsHeld(const dshow::SampleView& sample, std::size_t offset, std::int32_t stride, std::int64_t rowBytes)
{
    if (stride <= 0 || rowBytes <= 0 || sample.size < offset + std::size_t(rowBytes))
        return 0;
    const std::size_t rows = (sample.size - offset - std::size_t(rowBytes)) / std::size_t(stride) + 1;
    return std::int32_t(std::min<std::size_t>(rows, INT32_MAX));
}

const PixelConversion::YuvMatrix& MatrixOf(const dshow::SampleView& sample, std::int32_t height)
{
    PixelConversion::YuvColours tagged = PixelConversion::YuvColours::Unknown;
    if (sample.matrix == dshow::SampleMatrix::Bt601)
        tagged = PixelConversion::YuvColours::Bt601;
    else if (sample.matrix == dshow::SampleMatrix::Bt709)
        tagged = PixelConversion::YuvColours::Bt709;
    return PixelConversion::ChooseYuvMatrix(tagged, height);
}

} // namespace

// Rows are read at the sample's own strides (BGR rows are padded to four
// bytes), never past its end, and never longer than a frame row: a sample
// that is short, or of another size than the frame, fills what it holds.
bool DSMoviePlayer::CopySample(const dshow::SampleView& sample, std::int64_t frameNumber)
{
    if (!sample.data || sample.size == 0 || sample.stride <= 0)
        return false;
    std::lock_guard<std::mutex> lock(m_frameLock);
    if (!m_frame)
        return false;
    const bool copied =
        m_frame->GetPixelKind() == PixelKindBgra32 ? ConvertSample(sample) : CopySampleRows(sample);
    if (!copied)
        return false;
    m_frameReady = true;
    // The sample may lag behind the graph's position by a frame: the frame
    // it holds is the one taken, so the next step takes the one it missed.
    std::int64_t sampleFrame = -1;
    m_lastFrameNumber = sample.time >= 0 && m_graph->TimeToFrame(sample.time, sampleFrame) ? sampleFrame : frameNumber;
    m_lastSampleSerial = sample.serial;
    return true;
}

bool DSMoviePlayer::ConvertSample(const dshow::SampleView& sample)
{
    using dshow::SampleFormat;
    const std::int32_t columns = std::min(sample.width, m_frame->GetWidth());
    std::int32_t rows = std::min(sample.height, m_frame->GetHeight());
    if (columns <= 0 || rows <= 0)
        return false;
    // The decoded picture's own height chooses the matrix of an untagged one.
    const PixelConversion::YuvMatrix& matrix = MatrixOf(sample, m_graph->GetHeight());
    PixelBuffer target;
    bool converted = false;
    if (sample.format == SampleFormat::Yuv420 || sample.format == SampleFormat::Yuv422 ||
        sample.format == SampleFormat::Yuv444) {
        const bool halfHeight = sample.format == SampleFormat::Yuv420;
        const bool fullWidth = sample.format == SampleFormat::Yuv444;
        const std::int64_t sampleBytes = sample.depth > 8 ? 2 : 1;
        const std::int64_t chromaBytes =
            (fullWidth ? std::int64_t(columns) : (std::int64_t(columns) + 1) / 2) * sampleBytes;
        std::int32_t chromaRows = INT32_MAX;
        for (int plane = 1; plane < 3; ++plane)
            chromaRows = std::min(chromaRows, RowsHeld(sample, sample.planeOffsets[plane], sample.planeStrides[plane],
                                                       chromaBytes));
        rows = std::min({rows, RowsHeld(sample, sample.planeOffsets[0], sample.planeStrides[0], columns * sampleBytes),
                         std::int32_t(std::min<std::int64_t>(std::int64_t(chromaRows) << (halfHeight ? 1 : 0),
                                                             INT32_MAX))});
        if (rows <= 0)
            return false;
        PixelConversion::PlanarYuv planar;
        for (int plane = 0; plane < 3; ++plane) {
            planar.planes[plane] = sample.data + sample.planeOffsets[plane];
            planar.strides[plane] = sample.planeStrides[plane];
        }
        planar.width = columns;
        planar.height = rows;
        planar.halfHeightChroma = halfHeight;
        planar.fullWidthChroma = fullWidth;
        planar.fullRange = sample.fullRange;
        planar.depth = sample.depth;
        target.Set(columns, rows, m_frame->GetData(), PixelKindBgra32, m_frame->GetBytesPerRow(), false);
        converted = PixelConversion::ConvertPlanarYuv(planar, target, matrix);
    } else if (sample.format == SampleFormat::Uyvy || sample.format == SampleFormat::Yuy2) {
        // Whole pairs, an odd width's last one too.
        rows = std::min(rows, RowsHeld(sample, 0, sample.stride, (std::int64_t(columns) + 1) / 2 * 4));
        if (rows <= 0)
            return false;
        PixelBuffer packed;
        packed.Set(columns, rows, const_cast<std::uint8_t*>(sample.data),
                   sample.format == SampleFormat::Uyvy ? PixelKindUyvy : PixelKindYuy2, sample.stride, false);
        target.Set(columns, rows, m_frame->GetData(), PixelKindBgra32, m_frame->GetBytesPerRow(), false);
        converted = PixelConversion::ConvertYuv(packed, target, matrix);
    } else if (sample.format == SampleFormat::Bgrx) {
        rows = std::min(rows, RowsHeld(sample, 0, sample.stride, std::int64_t(columns) * 4));
        for (std::int32_t i = 0; i < rows; ++i)
            std::memcpy(m_frame->GetRow(i), sample.data + std::size_t(i) * std::size_t(sample.stride),
                        std::size_t(columns) * 4);
        converted = rows > 0;
    }
    return converted;
}

bool DSMoviePlayer::CopySampleRows(const dshow::SampleView& sample)
{
    // Packed YUV rows are taken in whole pairs, an odd width's last one too.
    const std::int64_t sampleBytes = PixelConversion::IsYuv(m_frame->GetPixelKind())
                                         ? (std::int64_t(sample.width) + 1) / 2 * 4
                                         : std::int64_t(sample.width) * m_frame->GetBytesPerPixel();
    const std::size_t rowBytes =
        std::size_t(std::min<std::int64_t>({m_frame->GetBytesPerRow(), sampleBytes, sample.stride}));
    const std::int32_t sampleRows = std::min(sample.height, m_frame->GetHeight());
    if (rowBytes == 0 || sampleRows <= 0 || sample.size < rowBytes)
        return false;
    const std::size_t held = (sample.size - rowBytes) / std::size_t(sample.stride) + 1;
    const std::int32_t rows = std::int32_t(std::min<std::size_t>(std::size_t(sampleRows), held));
    const bool bottomUp = m_frame->GetPixelKind() == PixelKindBgr24;
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::uint8_t* from = sample.data + std::size_t(i) * std::size_t(sample.stride);
        std::memcpy(m_frame->GetRow(bottomUp ? sampleRows - 1 - i : i), from, rowBytes);
    }
    if (m_uploadFrame)
        PixelConversion::ConvertYuv(*m_frame, *m_uploadFrame, MatrixOf(sample, m_graph->GetHeight()));
    return true;
}

bool DSMoviePlayer::SeekAndGrab(double position, int waitMs)
{
    if (!m_graph)
        return false;
    if (GetPlayState() == PlayStatePaused) {
        PlaybackState state = PlaybackState::Stopped;
        m_graph->GetState(kPausedWaitMs, state);
        if (state != PlaybackState::Paused)
            m_graph->Pause();
    }
    // The place of a seek whose picture is still coming is not sought
    // again: the wait for its picture goes on.
    const bool there = position == m_currentTime.load() && !m_firstFramePending;
    if (there && !m_seekPicturePending.load())
        return true;
    if (!there) {
        dshow::GraphResult result = m_graph->SeekTo(position);
        if (result != kGraphOk)
            result = m_graph->SeekBy(position - m_graph->GetPosition());
        if (result != kGraphOk) {
            TraceDebug(L"Failed to set DS movie position");
            m_seekPicturePending.store(false);
            m_currentTime.store(position);
            return false;
        }
    }
    // A decoder slower than the wait delivers the picture later.
    const dshow::GraphResult grab = Grab(waitMs);
    if (grab != kGraphOk)
        TraceDebug(L"Failed to grab frame (%x)", std::uint32_t(grab));
    m_seekPicturePending.store(grab == dshow::kGraphNoSample);
    m_currentTime.store(position);
    return grab == kGraphOk;
}

void DSMoviePlayer::ShowFrameAt(double position)
{
    int waitMs = kPlayingWaitMs;
    if (GetPlayState() == PlayStatePaused)
        waitMs = m_firstFramePending ? kFirstFrameWaitMs : kPausedWaitMs;
    // A stepped clock waits for no one: each step's frame is worth the wait.
    if (m_stepped)
        waitMs = kFirstFrameWaitMs;
    SeekAndGrab(position, waitMs);
    // Paused past the pictures that the data holds (a file cut short loses
    // its last ones with its end), the seek's stream ends without one; a
    // stream error says nothing of where the pictures end.
    std::wstring error;
    if (m_graph && GetPlayState() == PlayStatePaused && m_seekPicturePending.load() &&
        m_graph->GetStreamEnd(error) == dshow::StreamEnd::Ended)
        ShowLastPictureBefore(position, waitMs);
}

void DSMoviePlayer::ShowLastPictureBefore(double position, int waitMs)
{
    // The pictures end before the position: the graph lands on the last.
    m_graph->SetLength(std::min(position, m_graph->GetDuration()));
    if (m_graph->SeekTo(position) != kGraphOk)
        return;
    const dshow::GraphResult grab = Grab(waitMs);
    m_seekPicturePending.store(grab == dshow::kGraphNoSample && !StreamStopped());
}

void DSMoviePlayer::ShowFrameAtOrMeetEnd(double position)
{
    ShowFrameAt(position);
    // A seek into data that is no longer there (a file cut under the deck)
    // stops the stream without a picture: the movie ends there, the picture
    // shown before stays, and the next steps play within the new end instead
    // of waiting for a picture that does not come.
    if (m_seekPicturePending.load() && MeetStreamEnd())
        m_seekPicturePending.store(false);
}

bool DSMoviePlayer::StreamStopped() const
{
    std::wstring error;
    return m_graph->GetStreamEnd(error) != dshow::StreamEnd::None;
}

void DSMoviePlayer::UpdatePosition()
{
    if (!m_graph)
        return;
    const double position = m_graph->GetPosition();
    if (std::fabs(position - m_currentTime.load()) > 0.0001)
        m_currentTime.store(position);
}

void DSMoviePlayer::TurnAt(double end)
{
    SetDirection(-GetDirection());
    m_graph->SeekTo(end);
    ApplyRate(float(GetDirection()) * m_speed.load());
}

bool DSMoviePlayer::MeetStreamEnd()
{
    std::wstring error;
    const dshow::StreamEnd end = m_graph->GetStreamEnd(error);
    if (end == dshow::StreamEnd::None)
        return false;
    CheckMovieFile();
    if (end == dshow::StreamEnd::Failed && !m_streamErrorLogged) {
        TraceLog(L"DirectShow: the stream of %ls stopped: %ls", GetMediaPath(), error);
        m_streamErrorLogged = true;
    }
    double reached = m_graph->GetSampleEnd();
    if (reached < 0)
        reached = m_currentTime.load();
    if (reached > 0 && reached < GetDuration()) {
        SetDuration(reached);
        SetRange(std::min(GetIn(), reached), std::min(GetOut(), reached));
    }
    return true;
}

bool DSMoviePlayer::ApplyRange(double& a)
{
    const double in = GetIn(), out = GetOut();
    const PlayMode mode = GetPlayMode();
    if (out >= in) {
        if (a >= out) {
            MeetPassEnd();
            if (mode == PlayModeOnce) {
                a = out;
                SetEndReached(true);
            } else if (mode == PlayModeLoop) {
                a = WrapIntoRange(a - (out - in));
                m_graph->SeekTo(a);
            } else {
                a = out;
                TurnAt(out);
            }
        }
        if (a < in && !HasReachedEnd()) {
            MeetPassEnd();
            if (mode == PlayModeOnce) {
                a = in;
                SetEndReached(true);
            } else if (mode == PlayModeLoop) {
                a = WrapIntoRange(a + (out - in));
                m_graph->SeekTo(a);
            } else {
                a = in;
                TurnAt(in);
            }
        }
        return HasReachedEnd();
    }
    // A range with in above out excludes the stretch between them.
    const bool forward = double(GetDirection()) * m_speed.load() > 0;
    if (forward && a > GetDuration()) {
        CheckMovieFile();
        a = 0;
        m_graph->SeekTo(a);
    } else if (!forward && a < 0) {
        CheckMovieFile();
        a = GetDuration();
        m_graph->SeekTo(a);
    } else if (a > out && a < in) {
        MeetPassEnd();
        if (mode == PlayModeOnce) {
            a = forward ? out : in;
            m_graph->SeekTo(a);
            SetEndReached(true);
        } else if (mode == PlayModeLoop) {
            a = forward ? a + (in - out) : a - (in - out);
            m_graph->SeekTo(a);
        } else {
            a = forward ? out : in;
            TurnAt(a);
        }
    }
    return HasReachedEnd();
}

void DSMoviePlayer::Advance(const double& now)
{
    if (!m_graph)
        return;
    try {
        if (m_firstFramePending) {
            UpdateFrame(kFirstStepWaitMs);
            m_firstFramePending = false;
        }
        // Playing takes the graph's picture below; standing still, a seek's
        // picture that came after its wait is taken here, without waiting.
        if (m_seekPicturePending.load() && GetPlayState() != PlayStatePlaying) {
            const dshow::GraphResult late = Grab(0);
            if (late != dshow::kGraphNoSample) {
                m_seekPicturePending.store(false);
                if (late != kGraphOk)
                    TraceDebug(L"Failed to grab frame (%x)", std::uint32_t(late));
            }
        }
        bool stepped = true;
        bool streamEnded = false;
        if (HasReachedEnd()) {
            stepped = false;
        } else if (GetPlayState() == PlayStatePlaying) {
            if (m_lastStepTime == -1) {
                m_lastStepTime = now;
                NotifyObservers();
                return;
            }
            // A stopped graph stands still at its last position: the clock
            // goes on from there to the movie's end, now where it stopped.
            streamEnded = !m_reverse && !m_stepped && MeetStreamEnd();
            double a = m_currentTime.load() + double(GetDirection()) * m_speed.load() * (now - m_lastStepTime);
            if (ApplyRange(a))
                stepped = false;
            else if (m_reverse || m_stepped)
                ShowFrameAtOrMeetEnd(a);
            else if (streamEnded)
                m_currentTime.store(a);
            else
                UpdateFrame(0);
        }
        if (stepped) {
            if (!streamEnded)
                UpdatePosition();
            m_lastStepTime = now;
        } else {
            // The end was met: GetFrame is asked, and gives none.
            std::lock_guard<std::mutex> lock(m_frameLock);
            m_frameReady = true;
        }
        NotifyObservers();
    } catch (...) {
        TraceDebug(L"Exception catched in DSMoviePlayer Trigger");
    }
}

bool DSMoviePlayer::FindDecoder(dshow::DecoderIdentity& decoder)
{
    try {
        m_decoderFound = m_graph && m_graph->GetDecoder(decoder);
        if (m_decoderFound)
            m_decoderOutput = decoder.outputFormat;
        return m_decoderFound;
    } catch (...) {
        TraceDebug(L"Exception trapped finding decompressor filter");
    }
    return false;
}

bool DSMoviePlayer::GetCodecInfos(CodecInfo& info)
{
    try {
        info = CodecInfo();
        info.framework = L"Microsoft DirectShow";
        if (!m_graph)
            return true;
        dshow::DecoderIdentity decoder;
        if (!FindDecoder(decoder))
            return false;
        info.fourCC = decoder.fourCC;
        info.codecFile = decoder.file;
        info.version = decoder.version;
        return true;
    } catch (...) {
        TraceDebug(L"Trapped exception in DSMoviePlayer GetCodecInfos");
    }
    return false;
}

PixelBuffer* DSMoviePlayer::GetThumbnailFrame()
{
    if (PixelBuffer* kept = GetKeptThumbnailFrame())
        return kept;
    if (GetPlayState() != PlayStateStopped) {
        // A playing movie keeps its place: its current picture serves.
        std::lock_guard<std::mutex> lock(m_frameLock);
        return m_frame && !HasReachedEnd() ? KeepThumbnailOf(*m_frame) : nullptr;
    }
    if (!Acquire(true))
        return nullptr;
    SetPlayState(PlayStatePaused);
    PixelBuffer* thumbnail = nullptr;
    {
        // No worker command runs beside the grab.
        WorkerPin pin(*this);
        if (pin.GetState() != WorkerPin::kStopping) {
            if (pin.GetState() == WorkerPin::kSend)
                pin.Worker()->TakeSlot();
            if (!SeekAndGrab(GetDuration() / 2, kThumbnailWaitMs))
                SeekAndGrab(0, kThumbnailWaitMs);
            m_firstFramePending = false;
            {
                std::lock_guard<std::mutex> lock(m_frameLock);
                if (PixelBuffer* frame = GetFrame())
                    thumbnail = KeepThumbnailOf(*frame);
            }
            if (pin.GetState() == WorkerPin::kSend)
                pin.Worker()->GiveBackSlot();
        }
    }
    Release();
    return thumbnail;
}
