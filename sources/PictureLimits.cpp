#include "sources/PictureLimits.h"

#include "platform/dshow/FFmpegDemuxer.h"

#include "core/pixels/PictureHeader.h"
#include "core/text/TextConversions.h"
#include "core/Trace.h"
#include "core/text/WideFormat.h"
#include "gpu/GPULevelService.h"
#include "sources/FFmpegLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace {

// The first picture is looked for among this many video packets.
constexpr int kPacketsForFirstPicture = 64;
// Verdicts kept, forgotten all at once when there are more.
constexpr std::size_t kKeptVerdicts = 256;

// What FFmpeg reads of a movie's pictures.
enum class Pictures { Fit, TooLarge, None };

struct Verdict {
    off_t size = 0;
    struct timespec changed = {};
    Pictures pictures = Pictures::Fit;
    std::int32_t width = 0, height = 0;  // what a movie that does not fit claimed
};

std::mutex s_verdictsLock;
std::map<std::string, Verdict> s_verdicts;
// Why a file's pictures were last refused, by path.
std::map<std::wstring, std::wstring> s_refusals;

// The decoders' picture allocation, held to the largest side.
int AllocateWithinLimit(AVCodecContext* decoder, AVFrame* picture, int flags)
{
    const std::int32_t largest = GetLargestPictureSide();
    if (picture->width > largest || picture->height > largest) {
        NoteRefusedPictureSize(unsigned(picture->width), unsigned(picture->height));
        return AVERROR(EINVAL);
    }
    return avcodec_default_get_buffer2(decoder, picture, flags);
}

// What FFmpeg reads of the file: TooLarge with the claimed size when the
// container or the first picture claims more than the limit, None when its
// video stream holds no data to the end of the file; Fit otherwise.
Pictures ReadPictures(const std::string& utf8, std::int32_t largest, std::int32_t& width, std::int32_t& height)
{
    dshow::FFmpegDemuxer demuxer;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&demuxer.context, ("file:" + utf8).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0 || !demuxer.packet || !demuxer.picture)
        return Pictures::Fit;
    // A container that names its streams only as it is read is probed, its
    // probing held to the limit as far as the streams already named go.
    if ((demuxer.context->nb_streams == 0 || (demuxer.context->ctx_flags & AVFMTCTX_NOHEADER)) &&
        avformat_find_stream_info(demuxer.context, nullptr) < 0)
        return Pictures::Fit;
    const int video = av_find_best_stream(demuxer.context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        return Pictures::Fit;
    const AVCodecParameters* parameters = demuxer.context->streams[video]->codecpar;
    if (parameters->width > largest || parameters->height > largest) {
        width = parameters->width;
        height = parameters->height;
        return Pictures::TooLarge;
    }
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    demuxer.decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!demuxer.decoder || avcodec_parameters_to_context(demuxer.decoder, parameters) < 0)
        return Pictures::Fit;
    demuxer.decoder->thread_count = 1;
    LimitDecoderPictures(demuxer.decoder);
    if (avcodec_open2(demuxer.decoder, codec, nullptr) < 0)
        return Pictures::Fit;
    RefusedPictureSizeCatcher refused;
    unsigned claimedWidth = 0, claimedHeight = 0;
    for (int packets = 0; packets < kPacketsForFirstPicture;) {
        const int read = av_read_frame(demuxer.context, demuxer.packet);
        // A video stream that the whole file gives no data for (an AVI made
        // with no frames) has no picture to show on any back end.
        if (read == AVERROR_EOF && packets == 0)
            return Pictures::None;
        if (read < 0)
            break;
        if (demuxer.packet->stream_index == video && demuxer.packet->size > 0) {
            std::int32_t jpegWidth = 0, jpegHeight = 0;
            if (parameters->codec_id == AV_CODEC_ID_MJPEG &&
                ReadJpegSize(demuxer.packet->data, std::size_t(demuxer.packet->size), jpegWidth, jpegHeight) &&
                (jpegWidth > largest || jpegHeight > largest)) {
                width = jpegWidth;
                height = jpegHeight;
                av_packet_unref(demuxer.packet);
                return Pictures::TooLarge;
            }
            ++packets;
            avcodec_send_packet(demuxer.decoder, demuxer.packet);
        }
        av_packet_unref(demuxer.packet);
        if (refused.Caught(claimedWidth, claimedHeight))
            break;
        if (avcodec_receive_frame(demuxer.decoder, demuxer.picture) == 0)
            return Pictures::Fit;
    }
    if (!refused.Caught(claimedWidth, claimedHeight))
        return Pictures::Fit;
    width = std::int32_t(std::min<unsigned>(claimedWidth, INT32_MAX));
    height = std::int32_t(std::min<unsigned>(claimedHeight, INT32_MAX));
    return Pictures::TooLarge;
}

} // namespace

std::int32_t GetMeasuredPictureSide()
{
    const GPULevelService* level = GPULevelService::PeekInstance();
    return level ? std::max(level->GetCaps().TextureSizeMax, 0) : 0;
}

std::int32_t GetLargestPictureSide()
{
    const std::int32_t measured = GetMeasuredPictureSide();
    return measured > 0 ? measured : kLargestUnmeasuredSide;
}

bool CheckPictureSize(const wchar_t* player, const std::wstring& path, std::int32_t width, std::int32_t height)
{
    const std::int32_t largest = GetLargestPictureSide();
    if (width <= largest && height <= largest)
        return true;
    const std::wstring limit = LargestSideText(GetMeasuredPictureSide());
    TraceLog(L"%ls: movie %ls is %d x %d pixels, larger than %ls: not opened", player, path, width, height, limit);
    NotePictureRefusal(path, FormatWideString(L"the movie is %d x %d pixels, larger than %ls", width, height, limit));
    return false;
}

bool CheckMoviePictures(const wchar_t* player, const std::wstring& path)
{
    std::string utf8;
    struct stat status = {};
    if (!WideToUtf8(path, utf8) || stat(utf8.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return true;
    const std::int32_t largest = GetLargestPictureSide();
    Verdict verdict;
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(s_verdictsLock);
        const auto found = s_verdicts.find(utf8);
        known = found != s_verdicts.end() && found->second.size == status.st_size &&
                found->second.changed.tv_sec == status.st_mtim.tv_sec &&
                found->second.changed.tv_nsec == status.st_mtim.tv_nsec;
        if (known)
            verdict = found->second;
    }
    if (!known) {
        verdict.size = status.st_size;
        verdict.changed = status.st_mtim;
        verdict.pictures = ReadPictures(utf8, largest, verdict.width, verdict.height);
        {
            std::lock_guard<std::mutex> lock(s_verdictsLock);
            if (s_verdicts.size() >= kKeptVerdicts)
                s_verdicts.clear();
            s_verdicts[utf8] = verdict;
        }
        // Said once, by the first back end that asks; the others refuse it
        // without a word.
        if (verdict.pictures == Pictures::None) {
            TraceLog(L"%ls: movie %ls holds no picture: not opened", player, path);
            NotePictureRefusal(path, L"the movie holds no picture");
        }
    }
    switch (verdict.pictures) {
    case Pictures::Fit: return true;
    case Pictures::TooLarge: return CheckPictureSize(player, path, verdict.width, verdict.height);
    case Pictures::None: return false;
    }
    return false;
}

void LimitDecoderPictures(AVCodecContext* decoder)
{
    const std::int64_t largest = GetLargestPictureSide();
    decoder->max_pixels = largest * largest;
    decoder->get_buffer2 = AllocateWithinLimit;
    // The limit may be called from any thread, but FFmpeg warns of every
    // allocation of ours under frame threads: these decoders have one thread.
    decoder->thread_type = FF_THREAD_SLICE;
}

void NotePictureRefusal(const std::wstring& path, const std::wstring& reason)
{
    std::lock_guard<std::mutex> lock(s_verdictsLock);
    if (s_refusals.size() >= kKeptVerdicts)
        s_refusals.clear();
    s_refusals[path] = reason;
}

std::wstring GetPictureRefusal(const std::wstring& path)
{
    std::lock_guard<std::mutex> lock(s_verdictsLock);
    const auto found = s_refusals.find(path);
    return found == s_refusals.end() ? std::wstring() : found->second;
}
