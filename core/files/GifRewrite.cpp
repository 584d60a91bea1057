#include "core/files/GifRewrite.h"

#include "core/text/WideFormat.h"

#include <algorithm>
#include <array>
#include <new>

namespace {

constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImage = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kGraphicControl = 0xF9;
constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;

// The bytes of the file, read front to back; every read checks the end.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Has(std::size_t n) const { return m_size - m_at >= n; }
    bool AtEnd() const { return m_at == m_size; }
    std::uint8_t Peek() const { return m_data[m_at]; }
    std::uint8_t Byte() { return m_data[m_at++]; }
    unsigned Word()
    {
        const unsigned low = m_data[m_at];
        const unsigned high = m_data[m_at + 1];
        m_at += 2;
        return low | (high << 8);
    }
    const std::uint8_t* Take(std::size_t n)
    {
        const std::uint8_t* start = m_data + m_at;
        m_at += n;
        return start;
    }
    // A chain of data blocks (a length byte, then that many bytes) up to the
    // empty block, appended to out when given; false when the file ends first.
    bool Blocks(std::vector<std::uint8_t>* out)
    {
        while (Has(1)) {
            const std::size_t length = Byte();
            if (length == 0)
                return true;
            const std::size_t available = std::min(length, m_size - m_at);
            if (out)
                out->insert(out->end(), m_data + m_at, m_data + m_at + available);
            m_at += available;
            if (available < length)
                return false;
        }
        return false;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The LZW codes of a picture, least significant bit first, as the format
// packs them; a code cut off by the end of the data is no code.
class CodeReader {
public:
    explicit CodeReader(const std::vector<std::uint8_t>& data) : m_data(data) {}
    bool Next(int width, unsigned& code)
    {
        while (m_bits < width) {
            if (m_at == m_data.size())
                return false;
            m_buffer |= static_cast<std::uint32_t>(m_data[m_at++]) << m_bits;
            m_bits += 8;
        }
        code = m_buffer & ((1u << width) - 1);
        m_buffer >>= width;
        m_bits -= width;
        return true;
    }

private:
    const std::vector<std::uint8_t>& m_data;
    std::size_t m_at = 0;
    std::uint32_t m_buffer = 0;
    int m_bits = 0;
};

// Decodes the codes into pixels (at most pixels.size()); the count written.
// Stops at the end code, at the end of the data, at a code the table does not
// hold yet, and once every pixel is there.
std::size_t DecodeLzw(const std::vector<std::uint8_t>& data, int codeSize, std::vector<std::uint8_t>& pixels)
{
    const unsigned clear = 1u << codeSize;
    const unsigned end = clear + 1;
    std::array<std::uint16_t, kTableSize> prefix{};
    std::array<std::uint8_t, kTableSize> suffix{};
    std::array<std::uint8_t, kTableSize> first{};
    std::array<std::uint8_t, kTableSize> stack{};
    for (unsigned c = 0; c < clear; ++c) {
        suffix[c] = static_cast<std::uint8_t>(c);
        first[c] = static_cast<std::uint8_t>(c);
    }
    CodeReader codes(data);
    int width = codeSize + 1;
    unsigned next = clear + 2;
    bool havePrevious = false;
    unsigned previous = 0;
    std::size_t written = 0;
    unsigned code;
    while (written < pixels.size() && codes.Next(width, code)) {
        if (code == clear) {
            width = codeSize + 1;
            next = clear + 2;
            havePrevious = false;
            continue;
        }
        if (code == end)
            break;
        if (!havePrevious) {
            if (code >= clear)
                break; // only a pixel value can follow a clear code
            pixels[written++] = static_cast<std::uint8_t>(code);
            previous = code;
            havePrevious = true;
            continue;
        }
        if (code > next || (code == next && next >= static_cast<unsigned>(kTableSize)))
            break;
        // The new entry is the previous string and the first pixel of this
        // one; for the code that is being defined, that is the previous one's.
        const std::uint8_t head = code == next ? first[previous] : first[code];
        if (next < static_cast<unsigned>(kTableSize)) {
            prefix[next] = static_cast<std::uint16_t>(previous);
            suffix[next] = head;
            first[next] = first[previous];
            ++next;
            if (next == (1u << width) && width < kMaxCodeBits)
                ++width;
        }
        std::size_t depth = 0;
        for (unsigned c = code; depth < stack.size(); c = prefix[c]) {
            stack[depth++] = suffix[c];
            if (c < clear)
                break;
        }
        while (depth > 0 && written < pixels.size())
            pixels[written++] = stack[--depth];
        previous = code;
    }
    return written;
}

// Codes the pixels with a clear code before every few of them, so that the
// table never grows past the first code width: larger than the best coding,
// but read the same by every decoder.
void EncodeLzw(const std::vector<std::uint8_t>& pixels, int codeSize, std::vector<std::uint8_t>& out)
{
    const unsigned clear = 1u << codeSize;
    const int width = codeSize + 1;
    // After a clear code the table holds clear + 2 entries and each pixel
    // but the first adds one; clear - 3 pixels keep it below 2 * clear - 1.
    const std::size_t run = clear - 3;
    std::vector<std::uint8_t> packed;
    packed.reserve(pixels.size() * static_cast<std::size_t>(width) / 8 + 16);
    std::uint32_t buffer = 0;
    int bits = 0;
    auto put = [&](unsigned code) {
        buffer |= code << bits;
        bits += width;
        while (bits >= 8) {
            packed.push_back(static_cast<std::uint8_t>(buffer & 0xFF));
            buffer >>= 8;
            bits -= 8;
        }
    };
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (i % run == 0)
            put(clear);
        put(pixels[i]);
    }
    put(clear + 1);
    if (bits > 0)
        packed.push_back(static_cast<std::uint8_t>(buffer & 0xFF));
    out.push_back(static_cast<std::uint8_t>(codeSize));
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, packed.size() - at);
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                   packed.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    out.push_back(0);
}

GifRewrite Refuse(const std::wstring& reason)
{
    GifRewrite result;
    result.reason = reason;
    return result;
}

std::size_t ColourTableBytes(std::uint8_t packed)
{
    return (packed & 0x80) ? 3u * (2u << (packed & 7)) : 0u;
}

} // namespace

GifRewrite RewriteGif(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out)
{
    out.clear();
    Reader in(data, size);
    if (!in.Has(13) || data[0] != 'G' || data[1] != 'I' || data[2] != 'F')
        return Refuse(L"no GIF header");
    const std::uint8_t* header = in.Take(13);
    const std::size_t globalTable = ColourTableBytes(header[10]);
    if (!in.Has(globalTable))
        return Refuse(L"the file ends inside its colour table");
    in.Take(globalTable);

    const std::uint8_t* control = nullptr; // the graphic control block before the picture
    for (;;) {
        if (in.AtEnd())
            return Refuse(L"the file ends before its first picture");
        const std::uint8_t introducer = in.Byte();
        if (introducer == kTrailer)
            return Refuse(L"the file holds no picture");
        if (introducer == kExtension) {
            if (!in.Has(1))
                return Refuse(L"the file ends before its first picture");
            const std::uint8_t label = in.Byte();
            if (label == kGraphicControl && in.Has(5) && in.Peek() == 4)
                control = in.Take(0) + 1;
            if (!in.Blocks(nullptr))
                return Refuse(L"the file ends before its first picture");
            continue;
        }
        if (introducer == kImage)
            break;
        // Stray bytes between blocks are passed over, as decoders do.
    }

    if (!in.Has(9))
        return Refuse(L"the file ends inside its picture descriptor");
    const std::uint8_t* descriptor = in.Take(9);
    const unsigned width = descriptor[4] | (descriptor[5] << 8);
    const unsigned height = descriptor[6] | (descriptor[7] << 8);
    if (width == 0 || height == 0)
        return Refuse(FormatWideString(L"a picture of %u x %u pixels", width, height));
    const std::uint64_t pixelCount = std::uint64_t(width) * height;
    if (pixelCount > kMaxGifPixels)
        return Refuse(FormatWideString(L"a picture of %u x %u pixels, more than the %llu pixels taken", width, height,
                                       static_cast<unsigned long long>(kMaxGifPixels)));
    const std::size_t localTable = ColourTableBytes(descriptor[8]);
    if (!in.Has(localTable + 1))
        return Refuse(L"the file ends inside its picture's colour table");
    const std::uint8_t* localColours = in.Take(localTable);
    const int codeSize = in.Byte();
    if (codeSize < 1 || codeSize > kMaxCodeBits - 1)
        return Refuse(FormatWideString(L"an LZW code size of %d, outside 1-11", codeSize));

    GifRewrite result;
    try {
        std::vector<std::uint8_t> coded;
        in.Blocks(&coded); // a cut chain still gives the pixels it holds
        // The format's smallest code size is 2; pixels of size 1 fit it.
        const int outCodeSize = std::max(codeSize, 2);
        // A picture's missing pixels are transparent when it has a
        // transparent colour that its codes can hold, the first colour otherwise.
        const bool transparent = control && (control[0] & 1) && control[3] < (1u << outCodeSize);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pixelCount), transparent ? control[3] : 0);
        result.pixels = pixels.size();
        result.pixelsRead = DecodeLzw(coded, codeSize, pixels);
        result.outcome = result.pixelsRead == pixels.size() ? GifRewrite::Whole : GifRewrite::Partial;

        out.reserve(13 + globalTable + 8 + 10 + localTable + pixels.size() * 10 / 8 + 64);
        out.insert(out.end(), header, header + 13 + globalTable);
        if (control) {
            const std::uint8_t block[] = {kExtension, kGraphicControl, 4, control[0], control[1], control[2], control[3], 0};
            out.insert(out.end(), block, block + sizeof block);
        }
        out.push_back(kImage);
        out.insert(out.end(), descriptor, descriptor + 9);
        out.insert(out.end(), localColours, localColours + localTable);
        EncodeLzw(pixels, outCodeSize, out);
        out.push_back(kTrailer);
    } catch (const std::bad_alloc&) {
        out.clear();
        return Refuse(L"not enough memory to read it");
    }
    return result;
}
