// What the Video for Windows player asks of the AVIFile interface, over
// FFmpeg's AVI demuxer only (other files do not open): a file's first video
// stream with its length in frames, bitmap header and handler code, times
// turned into frame numbers, a frame decoder that gives a packed bitmap
// (header, then bottom-up 24- or 32-bit rows) for a frame number, and the
// nearest-pixel stretch of such a bitmap into a 32-bit top-down picture.
//
// Threads: one file, its streams and its decoders belong to one thread at a
// time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vfw {

using Result = std::int32_t;
constexpr Result kOk = 0;
constexpr Result kFileOpenError = static_cast<Result>(0x80044067);
constexpr Result kNoData = static_cast<Result>(0x80044071);
constexpr Result kBadFormat = static_cast<Result>(0x80044066);
constexpr Result kBufferTooSmall = static_cast<Result>(0x8004406C);

// Four characters, the first in the lowest byte.
constexpr std::uint32_t MakeCode(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}
constexpr std::uint32_t kStreamTypeVideo = MakeCode("vids");
constexpr std::uint32_t kCompressionRgb = 0;

#pragma pack(push, 1)
struct BitmapInfoHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;  // positive: bottom-up rows; negative: top-down
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(BitmapInfoHeader) == 40);

struct StreamInfo {
    std::uint32_t type = 0;
    std::uint32_t handler = 0;
    std::uint32_t scale = 0;
    std::uint32_t rate = 0;
    std::int32_t start = 0;
    std::int32_t length = 0;
};

struct FileInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t streams = 0;
    std::int32_t length = 0;  // frames of the first video stream
};

void FileInit();
void FileExit();

struct Demuxer;
class Stream;

class File {
public:
    ~File();
    // kFileOpenError when the path names no AVI file that can be read.
    static Result Open(const std::string& utf8Path, std::unique_ptr<File>& file);
    // The index-th stream of the type; kNoData when there is none.
    Result GetStream(std::unique_ptr<Stream>& stream, std::uint32_t type, std::int32_t index);
    Result GetInfo(FileInfo& info);

private:
    File() = default;
    std::shared_ptr<Demuxer> m_demuxer;
};

class Stream {
public:
    ~Stream();
    std::int32_t Start() const { return 0; }
    std::int32_t Length() const;
    // The size of the format at a position, then the format itself (a
    // bitmap header for video); kBufferTooSmall when size is short.
    Result ReadFormatSize(std::int32_t position, std::int32_t& size);
    Result ReadFormat(std::int32_t position, void* format, std::int32_t& size);
    Result Info(StreamInfo& info);
    // The frame shown at a time in milliseconds, within the stream.
    std::int32_t TimeToSample(std::int32_t milliseconds) const;
    std::int32_t SampleToTime(std::int32_t sample) const;
    Result BeginStreaming(std::int32_t start, std::int32_t end, std::int32_t rate);
    Result EndStreaming();
    bool IsStreaming() const { return m_streaming; }

private:
    friend class File;
    friend class FrameDecoder;
    Stream() = default;
    std::shared_ptr<Demuxer> m_demuxer;
    int m_index = -1;
    bool m_streaming = false;
};

class FrameDecoder {
public:
    ~FrameDecoder();
    // Null when no decoder plays the stream's format. The decoder chooses
    // the output: 32 bits for pictures with alpha, 24 otherwise.
    static std::unique_ptr<FrameDecoder> Open(Stream& stream);
    // The packed bitmap of a frame, valid until the next call; null past
    // the end or when the frame cannot be decoded.
    const BitmapInfoHeader* GetFrame(std::int32_t sample);
    int GetDecodedCount() const { return m_decoded; }

private:
    FrameDecoder() = default;
    struct State;
    std::unique_ptr<State> m_state;
    int m_decoded = 0;
};

// Stretch modes: colour-on-colour deletes the lines it drops (nearest pixel).
enum class StretchMode { kColorOnColor };

// Stretches a whole packed bitmap (24 or 32 bits, bottom-up or top-down) over
// a 32-bit top-down picture of width x height (rows rowBytes apart), upright.
// The fourth byte is 255. Nothing for another bit depth.
void StretchBitmap(std::uint8_t* destination, std::int32_t width, std::int32_t height, std::int32_t rowBytes,
                   const BitmapInfoHeader& source, const void* bits, StretchMode mode);

} // namespace vfw
