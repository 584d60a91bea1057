// Small pictures for the blitter tests, drawn as character maps: one letter
// per pixel, rows separated by '/'. R, G, B, W and K are pure red, green,
// blue, white and black; packed YUV pictures take their BT.601 codes, the
// RGB kinds the values that those codes decode to. Reading a picture back
// gives the letter of the reference colour within 1 of each channel, '.'
// for a pixel still holding the fill bytes and '?' for anything else.
#pragma once

#include "core/pixels/PixelBuffer.h"

#include <wx/image.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace TestPictures {

constexpr std::uint8_t kFill = 0xCD;
constexpr std::uint8_t kSourceAlpha = 0x80;

struct Reference {
    char letter;
    int y, u, v;       // BT.601 studio-range code of the colour
    int r, g, b;       // what the code decodes to
};

// The decoded values carry the luma gain of the conversion (white is 243/244).
inline const std::vector<Reference>& References()
{
    static const std::vector<Reference> table = {
        {'R', 81, 90, 240, 251, 0, 0},   {'G', 145, 54, 34, 0, 249, 0},      {'B', 41, 240, 110, 0, 0, 254},
        {'W', 235, 128, 128, 244, 244, 244}, {'K', 16, 128, 128, 0, 0, 0},
    };
    return table;
}

inline const Reference& Find(char letter)
{
    for (const Reference& r : References())
        if (r.letter == letter)
            return r;
    throw std::invalid_argument(std::string("no reference colour ") + letter);
}

inline std::vector<std::string> SplitRows(const std::string& map)
{
    std::vector<std::string> rows(1);
    for (char c : map) {
        if (c == '/')
            rows.emplace_back();
        else
            rows.back() += c;
    }
    return rows;
}

inline char Classify(int r, int g, int b)
{
    if (r == kFill && g == kFill && b == kFill)
        return '.';
    for (const Reference& ref : References())
        if (std::abs(r - ref.r) <= 1 && std::abs(g - ref.g) <= 1 && std::abs(b - ref.b) <= 1)
            return ref.letter;
    return '?';
}

// Pixels in a vector of exactly the picture's rows (plus any row padding),
// so that the address sanitizer catches a read or write past the last row.
// A guarded picture has fill bytes before and after its rows instead, so
// that any test run sees a stray write there.
class Picture {
public:
    static constexpr std::size_t kGuardBytes = 256;

    Picture(PixelKind kind, int width, int height, int padding = 0, bool guarded = false)
        : m_bytesPerRow(width * PixelBuffer::GetBytesPerPixel(kind) + padding),
          m_guard(guarded ? kGuardBytes : 0),
          m_bytes(std::size_t(m_bytesPerRow) * height + 2 * m_guard, kFill),
          m_buffer(std::make_unique<PixelBuffer>())
    {
        m_buffer->Set(width, height, m_bytes.data() + m_guard, kind, m_bytesPerRow, false);
    }

    bool GuardsIntact() const
    {
        for (std::size_t i = 0; i < m_guard; ++i)
            if (m_bytes[i] != kFill || m_bytes[m_bytes.size() - 1 - i] != kFill)
                return false;
        return true;
    }

    // A picture of the kind drawn from a map; YUV pairs take the chroma of
    // their first letter (so pair letters must share chroma, as W and K do).
    static Picture From(PixelKind kind, const std::string& map, int padding = 0)
    {
        const std::vector<std::string> rows = SplitRows(map);
        Picture p(kind, int(rows[0].size()), int(rows.size()), padding);
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x)
                p.Put(x, y, rows[y][x], rows[y][x & ~1]);
        return p;
    }

    PixelBuffer* Buffer() const { return m_buffer.get(); }
    int Width() const { return m_buffer->GetWidth(); }
    int Height() const { return m_buffer->GetHeight(); }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::uint8_t* At(int x, int y)
    {
        return m_bytes.data() + m_guard + std::size_t(y) * m_bytesPerRow +
               std::size_t(x) * m_buffer->GetBytesPerPixel();
    }

    // The map of an RGB picture as it now reads.
    std::string Map()
    {
        std::string map;
        for (int y = 0; y < Height(); ++y) {
            if (y)
                map += '/';
            for (int x = 0; x < Width(); ++x) {
                const std::uint8_t* p = At(x, y);
                if (m_buffer->GetPixelKind() == PixelKindRgb24)
                    map += Classify(p[0], p[1], p[2]);
                else
                    map += Classify(p[2], p[1], p[0]);
            }
        }
        return map;
    }

private:
    void Put(int x, int y, char letter, char pairLetter)
    {
        const Reference& ref = Find(letter);
        std::uint8_t* p = At(x, y);
        switch (m_buffer->GetPixelKind()) {
        case PixelKindBgra32:
            p[3] = kSourceAlpha;
            [[fallthrough]];
        case PixelKindBgr24:
            p[0] = std::uint8_t(ref.b), p[1] = std::uint8_t(ref.g), p[2] = std::uint8_t(ref.r);
            break;
        case PixelKindRgb24:
            p[0] = std::uint8_t(ref.r), p[1] = std::uint8_t(ref.g), p[2] = std::uint8_t(ref.b);
            break;
        case PixelKindUyvy:
        case PixelKindYuy2: {
            const Reference& chroma = Find(pairLetter);
            const bool uyvy = m_buffer->GetPixelKind() == PixelKindUyvy;
            const bool first = (x & 1) == 0;
            p[uyvy ? 1 : 0] = std::uint8_t(ref.y);
            p[uyvy ? 0 : 1] = std::uint8_t(first ? chroma.u : chroma.v);
            break;
        }
        case PixelKindGray8:
        case PixelKindGray16:
            for (int i = 0; i < m_buffer->GetBytesPerPixel(); ++i)
                p[i] = std::uint8_t(ref.y);
            break;
        case PixelKindNone:
            break;
        }
    }

    int m_bytesPerRow;
    std::size_t m_guard;
    std::vector<std::uint8_t> m_bytes;
    std::unique_ptr<PixelBuffer> m_buffer;
};

// An image filled with the fill bytes.
inline wxImage FilledImage(int width, int height)
{
    wxImage image(width, height, false);
    std::fill(image.GetData(), image.GetData() + std::size_t(width) * height * 3, kFill);
    return image;
}

inline wxImage ImageFrom(const std::string& map)
{
    const std::vector<std::string> rows = SplitRows(map);
    wxImage image(int(rows[0].size()), int(rows.size()), false);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const Reference& ref = Find(rows[y][x]);
            image.SetRGB(x, y, std::uint8_t(ref.r), std::uint8_t(ref.g), std::uint8_t(ref.b));
        }
    return image;
}

inline std::string MapOf(const wxImage& image)
{
    std::string map;
    for (int y = 0; y < image.GetHeight(); ++y) {
        if (y)
            map += '/';
        for (int x = 0; x < image.GetWidth(); ++x)
            map += Classify(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
    return map;
}

} // namespace TestPictures
