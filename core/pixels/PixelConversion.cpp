#include "core/pixels/PixelConversion.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PixelConversion {
namespace {

// ---- YUV decoding ---------------------------------------------------------

// Byte offsets inside one 4-byte group of two pixels.
struct UyvyLayout {
    static constexpr int u = 0, y0 = 1, v = 2, y1 = 3;
};
struct Yuy2Layout {
    static constexpr int y0 = 0, u = 1, y1 = 2, v = 3;
};

// The colour terms a pair shares, scaled by 256 (U drives blue, V red).
struct Chroma {
    int blue, green, red;
};

inline Chroma MakeChroma(const YuvMatrix& m, int u, int v)
{
    u -= 128;
    v -= 128;
    return {m.blueU * u, m.greenU * u + m.greenV * v, m.redV * v};
}

inline int Luma(const YuvMatrix& m, int y) { return m.luma * y - m.black; }

// 0 below 0, 255 above 65535, else the top byte of 16 bits (branch-free).
inline std::uint8_t Clamp(int x)
{
    return std::uint8_t(std::clamp(x, 0, 65535) >> 8);
}

struct YuvPair {
    int y0, y1;
    Chroma chroma;
};

// The pair starting at the even pixel. The last pixel of an odd row has its
// Y and U in the row but not its V, which would lie past the row: it takes
// the V of the pair before it (neutral for a row one pixel wide), and its Y
// serves both halves.
template <class L>
inline YuvPair ReadPair(const YuvMatrix& m, const std::uint8_t* row, std::int32_t pixel, std::int32_t width)
{
    const std::uint8_t* p = row + std::int64_t(pixel) * 2;
    if (pixel + 1 < width)
        return {p[L::y0], p[L::y1], MakeChroma(m, p[L::u], p[L::v])};
    const int v = pixel >= 2 ? p[L::v - 4] : 128;
    return {p[L::y0], p[L::y0], MakeChroma(m, p[L::u], v)};
}

struct Bgra32Out {
    static constexpr int size = 4;
    static void Put(std::uint8_t* d, int t, const Chroma& c)
    {
        d[0] = Clamp(t + c.blue);
        d[1] = Clamp(t + c.green);
        d[2] = Clamp(t + c.red);
        d[3] = 0;
    }
};
struct Rgb24Out {
    static constexpr int size = 3;
    static void Put(std::uint8_t* d, int t, const Chroma& c)
    {
        d[0] = Clamp(t + c.red);
        d[1] = Clamp(t + c.green);
        d[2] = Clamp(t + c.blue);
    }
};

// Written as one flat loop over independent pairs so that the compiler can
// vectorise it.
template <class L, class Out>
void YuvRow(YuvMatrix m, const std::uint8_t* __restrict src, std::int32_t width, std::uint8_t* __restrict dst,
            bool wholeLastPair = false)
{
    const std::int32_t pairs = width / 2;
    for (std::int32_t j = 0; j < pairs; ++j) {
        const std::uint8_t* s = src + 4 * j;
        const Chroma c = MakeChroma(m, s[L::u], s[L::v]);
        Out::Put(dst + 2 * Out::size * j, Luma(m, s[L::y0]), c);
        Out::Put(dst + 2 * Out::size * j + Out::size, Luma(m, s[L::y1]), c);
    }
    if (width & 1) {
        // A row that holds the odd pixel's whole pair gives it its own V.
        const std::uint8_t* s = src + 4 * pairs;
        const YuvPair last = wholeLastPair ? YuvPair{s[L::y0], s[L::y0], MakeChroma(m, s[L::u], s[L::v])}
                                           : ReadPair<L>(m, src, width - 1, width);
        Out::Put(dst + 2 * Out::size * pairs, Luma(m, last.y0), last.chroma);
    }
}

// Destination pair j reads the source pair holding source pixel
// (j x column step) / 65536, rounded down to an even pixel; the column step is
// 16.16 source pixels per destination pair.
template <class L, class Out>
void YuvRowScaled(YuvMatrix m, const std::uint8_t* src, std::int32_t srcWidth, std::uint8_t* dst, std::int32_t dstWidth,
                  std::int64_t columnStep)
{
    std::int64_t position = 0;
    const std::int32_t pairs = dstWidth / 2;
    for (std::int32_t j = 0; j < pairs; ++j, dst += 2 * Out::size) {
        const YuvPair pair = ReadPair<L>(m, src, std::int32_t(position >> 16) & ~1, srcWidth);
        position += columnStep;
        Out::Put(dst, Luma(m, pair.y0), pair.chroma);
        Out::Put(dst + Out::size, Luma(m, pair.y1), pair.chroma);
    }
    // An odd destination's last pixel continues the same walk.
    if (dstWidth & 1) {
        const YuvPair pair = ReadPair<L>(m, src, std::int32_t(position >> 16) & ~1, srcWidth);
        Out::Put(dst, Luma(m, pair.y0), pair.chroma);
    }
}

template <class L, class Out>
void ScaleYuvRows(YuvMatrix m, const PixelBuffer& src, PixelBuffer& dst, bool wholeLastPair = false)
{
    const std::int32_t width = dst.GetWidth(), height = dst.GetHeight();
    const std::int64_t rowStep = std::int64_t(src.GetHeight()) * 65536 / height;
    const std::int64_t columnStep = std::int64_t(src.GetWidth()) * 131072 / width;
    const bool sameWidth = src.GetWidth() == width;
    std::int64_t position = 0;
    for (std::int32_t i = 0; i < height; ++i, position += rowStep) {
        const std::uint8_t* s = src.GetRow(std::int32_t(position >> 16));
        if (sameWidth)
            YuvRow<L, Out>(m, s, width, dst.GetRow(i), wholeLastPair);
        else
            YuvRowScaled<L, Out>(m, s, src.GetWidth(), dst.GetRow(i), width, columnStep);
    }
}

template <class Out> bool ScaleYuvTo(YuvMatrix m, const PixelBuffer& src, PixelBuffer& dst, bool wholeLastPair = false)
{
    if (src.GetPixelKind() == PixelKindUyvy)
        ScaleYuvRows<UyvyLayout, Out>(m, src, dst, wholeLastPair);
    else if (src.GetPixelKind() == PixelKindYuy2)
        ScaleYuvRows<Yuy2Layout, Out>(m, src, dst, wholeLastPair);
    else
        return false;
    return true;
}

// Full-range (JPEG) codes rounded into video range: luma 0-255 to 16-235,
// chroma 0-255 about 128 to 16-240. Integer division by a constant, so the
// row loops stay vectorisable.
template <bool Full> inline int VideoLuma(int y)
{
    return Full ? 16 + (y * 438 + 255) / 510 : y;
}
template <bool Full> inline int VideoChroma(int c)
{
    // Rounded half away from 128 on either side.
    return Full ? 128 + (c >= 128 ? ((c - 128) * 448 + 255) / 510 : -(((128 - c) * 448 + 255) / 510)) : c;
}

// Pixels from (even) to width of one row.
template <bool Full>
void PlanarRow(YuvMatrix m, const std::uint8_t* __restrict y, const std::uint8_t* __restrict u,
               const std::uint8_t* __restrict v, std::int32_t from, std::int32_t width, std::uint8_t* __restrict dst)
{
    const std::int32_t pairs = width / 2;
    for (std::int32_t j = from / 2; j < pairs; ++j) {
        const Chroma c = MakeChroma(m, VideoChroma<Full>(u[j]), VideoChroma<Full>(v[j]));
        Bgra32Out::Put(dst + 8 * j, Luma(m, VideoLuma<Full>(y[2 * j])), c);
        Bgra32Out::Put(dst + 8 * j + 4, Luma(m, VideoLuma<Full>(y[2 * j + 1])), c);
    }
    // An odd row's last pixel has a chroma sample of its own.
    if (width & 1) {
        const Chroma c = MakeChroma(m, VideoChroma<Full>(u[pairs]), VideoChroma<Full>(v[pairs]));
        Bgra32Out::Put(dst + 8 * pairs, Luma(m, VideoLuma<Full>(y[width - 1])), c);
    }
}

#if defined(__SSE2__)
// The same row, sixteen pixels at a time, in 16-bit lanes: every sum the
// plain loop forms is formed here as a sum of 16-bit products in 32 bits
// (pmaddwd), shifted down by 8 bits and saturated to a byte, which is the
// plain loop's clamp to 0-65535 before its shift. The pixels left over go
// through the plain loop.
struct PlanarVectors {
    __m128i lumaBlue, lumaRed, lumaAlone, greens;
    __m128i blueOffset, greenOffset, redOffset;

    explicit PlanarVectors(const YuvMatrix& m)
        : lumaBlue(Pairs(m.luma, m.blueU)), lumaRed(Pairs(m.luma, m.redV)), lumaAlone(Pairs(m.luma, 0)),
          greens(Pairs(m.greenU, m.greenV)), blueOffset(_mm_set1_epi32(-m.black - 128 * m.blueU)),
          greenOffset(_mm_set1_epi32(-m.black - 128 * (m.greenU + m.greenV))),
          redOffset(_mm_set1_epi32(-m.black - 128 * m.redV))
    {
    }
    static __m128i Pairs(int a, int b)
    {
        return _mm_set1_epi32(int((std::uint32_t(std::uint16_t(b)) << 16) | std::uint16_t(a)));
    }
};

// m / 255 for any 16-bit m, as (m x 0x8081) >> 23.
inline __m128i Div255(__m128i m)
{
    return _mm_srli_epi16(_mm_mulhi_epu16(m, _mm_set1_epi16(short(0x8081))), 7);
}

// VideoLuma<true>: (438y + 255) / 510 is (219y + 127) / 255, the numerator being odd.
inline __m128i VideoLumaFull(__m128i y)
{
    const __m128i scaled = _mm_add_epi16(_mm_mullo_epi16(y, _mm_set1_epi16(219)), _mm_set1_epi16(127));
    return _mm_add_epi16(Div255(scaled), _mm_set1_epi16(16));
}

// VideoChroma<true>: 128 plus or minus (224d + 127) / 255 for d = |c - 128|.
inline __m128i VideoChromaFull(__m128i c)
{
    const __m128i centred = _mm_sub_epi16(c, _mm_set1_epi16(128));
    const __m128i below = _mm_srai_epi16(centred, 15);
    const __m128i distance = _mm_sub_epi16(_mm_xor_si128(centred, below), below);
    const __m128i moved =
        Div255(_mm_add_epi16(_mm_mullo_epi16(distance, _mm_set1_epi16(224)), _mm_set1_epi16(127)));
    return _mm_add_epi16(_mm_set1_epi16(128), _mm_sub_epi16(_mm_xor_si128(moved, below), below));
}

// One channel of four pixels: the pmaddwd sums plus the offset, down 8 bits.
inline __m128i Channel(__m128i sum, __m128i offset)
{
    return _mm_srai_epi32(_mm_add_epi32(sum, offset), 8);
}

// Eight pixels of 16-bit Y, U and V (chroma already one per pixel) to 32
// bytes of BGRA with a fourth byte 0.
inline void PutEight(const PlanarVectors& k, __m128i y, __m128i u, __m128i v, std::uint8_t* dst)
{
    const __m128i yu[2] = {_mm_unpacklo_epi16(y, u), _mm_unpackhi_epi16(y, u)};
    const __m128i yv[2] = {_mm_unpacklo_epi16(y, v), _mm_unpackhi_epi16(y, v)};
    const __m128i uv[2] = {_mm_unpacklo_epi16(u, v), _mm_unpackhi_epi16(u, v)};
    __m128i blue[2], green[2], red[2];
    for (int h = 0; h < 2; ++h) {
        blue[h] = Channel(_mm_madd_epi16(yu[h], k.lumaBlue), k.blueOffset);
        green[h] = Channel(_mm_add_epi32(_mm_madd_epi16(yu[h], k.lumaAlone), _mm_madd_epi16(uv[h], k.greens)),
                           k.greenOffset);
        red[h] = Channel(_mm_madd_epi16(yv[h], k.lumaRed), k.redOffset);
    }
    const __m128i b = _mm_packs_epi32(blue[0], blue[1]), g = _mm_packs_epi32(green[0], green[1]),
                  r = _mm_packs_epi32(red[0], red[1]);
    const __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b, b), _mm_packus_epi16(g, g));
    const __m128i r0 = _mm_unpacklo_epi8(_mm_packus_epi16(r, r), _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi16(bg, r0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_unpackhi_epi16(bg, r0));
}

template <bool Full>
void PlanarRowVectors(const YuvMatrix& m, const PlanarVectors& k, const std::uint8_t* y, const std::uint8_t* u,
                      const std::uint8_t* v, std::int32_t width, std::uint8_t* dst)
{
    const __m128i zero = _mm_setzero_si128();
    std::int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        __m128i y0 = _mm_unpacklo_epi8(luma, zero), y1 = _mm_unpackhi_epi8(luma, zero);
        __m128i us = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)), zero);
        __m128i vs = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)), zero);
        if (Full) {
            y0 = VideoLumaFull(y0);
            y1 = VideoLumaFull(y1);
            us = VideoChromaFull(us);
            vs = VideoChromaFull(vs);
        }
        // Each chroma sample twice, once for each pixel of its pair.
        PutEight(k, y0, _mm_unpacklo_epi16(us, us), _mm_unpacklo_epi16(vs, vs), dst + 4 * x);
        PutEight(k, y1, _mm_unpackhi_epi16(us, us), _mm_unpackhi_epi16(vs, vs), dst + 4 * x + 32);
    }
    PlanarRow<Full>(m, y, u, v, x, width, dst);
}
#endif

template <bool Full>
void PlanarRows(const YuvMatrix& m, const PlanarYuv& src, PixelBuffer& dst, [[maybe_unused]] RowCode code)
{
    const int shift = src.halfHeightChroma ? 1 : 0;
#if defined(__SSE2__)
    const PlanarVectors vectors(m);
#endif
    for (std::int32_t i = 0; i < src.height; ++i) {
        const std::int64_t chromaRow = i >> shift;
        const std::uint8_t* y = src.planes[0] + std::int64_t(i) * src.strides[0];
        const std::uint8_t* u = src.planes[1] + chromaRow * src.strides[1];
        const std::uint8_t* v = src.planes[2] + chromaRow * src.strides[2];
#if defined(__SSE2__)
        if (code == RowCode::Fastest) {
            PlanarRowVectors<Full>(m, vectors, y, u, v, src.width, dst.GetRow(i));
            continue;
        }
#endif
        PlanarRow<Full>(m, y, u, v, 0, src.width, dst.GetRow(i));
    }
}

// Any other planar layout (chroma at the full width, or samples of more
// than 8 bits in 16-bit little-endian words) through the same formula at the
// samples' own depth: the black, the chroma centre and the clamp scaled up
// with them and the last shift longer, so that nothing is rounded before it.
template <class Sample, bool Full>
void DeepPlanarRows(const YuvMatrix& m, const PlanarYuv& src, PixelBuffer& dst)
{
    const int extra = src.depth - 8;
    const int black = m.black << extra, centre = 128 << extra, top = (65536 << extra) - 1, shift = 8 + extra;
    const int columnShift = src.fullWidthChroma ? 0 : 1, rowShift = src.halfHeightChroma ? 1 : 0;
    const auto read = [](const std::uint8_t* plane, std::int32_t x) {
        Sample value;
        std::memcpy(&value, plane + std::size_t(x) * sizeof(Sample), sizeof(Sample));
        return int(value);
    };
    const auto put = [&](int x) { return std::uint8_t(std::clamp(x, 0, top) >> shift); };
    for (std::int32_t i = 0; i < src.height; ++i) {
        const std::int64_t chromaRow = i >> rowShift;
        const std::uint8_t* y = src.planes[0] + std::int64_t(i) * src.strides[0];
        const std::uint8_t* u = src.planes[1] + chromaRow * src.strides[1];
        const std::uint8_t* v = src.planes[2] + chromaRow * src.strides[2];
        std::uint8_t* out = dst.GetRow(i);
        for (std::int32_t x = 0; x < src.width; ++x, out += 4) {
            const std::int32_t c = x >> columnShift;
            const int t = m.luma * VideoLuma<Full>(read(y, x)) - black;
            const int du = VideoChroma<Full>(read(u, c)) - centre, dv = VideoChroma<Full>(read(v, c)) - centre;
            out[0] = put(t + m.blueU * du);
            out[1] = put(t + m.greenU * du + m.greenV * dv);
            out[2] = put(t + m.redV * dv);
            out[3] = 0;
        }
    }
}

// ---- RGB pixels -------------------------------------------------------------

struct Bgra {
    std::uint8_t b, g, r, a;
};

struct Bgr24Pixel {
    static constexpr int size = 3;
    static Bgra Read(const std::uint8_t* s) { return {s[0], s[1], s[2], 255}; }
    static void Write(std::uint8_t* d, Bgra p)
    {
        d[0] = p.b;
        d[1] = p.g;
        d[2] = p.r;
    }
};
struct Bgra32Pixel {
    static constexpr int size = 4;
    static Bgra Read(const std::uint8_t* s) { return {s[0], s[1], s[2], s[3]}; }
    static void Write(std::uint8_t* d, Bgra p)
    {
        d[0] = p.b;
        d[1] = p.g;
        d[2] = p.r;
        d[3] = p.a;
    }
};
struct Rgb24Pixel {
    static constexpr int size = 3;
    static Bgra Read(const std::uint8_t* s) { return {s[2], s[1], s[0], 255}; }
    static void Write(std::uint8_t* d, Bgra p)
    {
        d[0] = p.r;
        d[1] = p.g;
        d[2] = p.b;
    }
};

// Copies bytes as they are, for a stretch between two buffers of one kind.
template <int N> struct SameKind {
    static void Copy(const std::uint8_t* s, std::uint8_t* d) { std::memcpy(d, s, N); }
};
template <class In, class Out> struct Reorder {
    static void Copy(const std::uint8_t* s, std::uint8_t* d) { Out::Write(d, In::Read(s)); }
};

template <class Copy, int InSize, int OutSize> void StretchRows(const PixelBuffer& src, PixelBuffer& dst)
{
    const std::int32_t width = dst.GetWidth(), height = dst.GetHeight();
    const std::int64_t rowStep = std::int64_t(src.GetHeight()) * 65536 / height;
    const std::int64_t columnStep = std::int64_t(src.GetWidth()) * 65536 / width;
    std::int64_t row = 0;
    for (std::int32_t i = 0; i < height; ++i, row += rowStep) {
        const std::uint8_t* s = src.GetRow(std::int32_t(row >> 16));
        std::uint8_t* d = dst.GetRow(i);
        std::int64_t column = 0;
        for (std::int32_t j = 0; j < width; ++j, column += columnStep, d += OutSize)
            Copy::Copy(s + (column >> 16) * InSize, d);
    }
}

template <class In> bool StretchFrom(const PixelBuffer& src, PixelBuffer& dst)
{
    switch (dst.GetPixelKind()) {
    case PixelKindBgr24:
        StretchRows<Reorder<In, Bgr24Pixel>, In::size, 3>(src, dst);
        return true;
    case PixelKindBgra32:
        StretchRows<Reorder<In, Bgra32Pixel>, In::size, 4>(src, dst);
        return true;
    case PixelKindRgb24:
        StretchRows<Reorder<In, Rgb24Pixel>, In::size, 3>(src, dst);
        return true;
    default:
        return false;
    }
}

} // namespace

bool ConvertEqualSize(const PixelBuffer& src, PixelBuffer& dst)
{
    const std::int32_t width = src.GetWidth(), height = src.GetHeight();
    const PixelKind from = src.GetPixelKind(), to = dst.GetPixelKind();
    if (from == to) {
        const std::int64_t rowBytes = std::int64_t(width) * src.GetBytesPerPixel();
        if (src.GetBytesPerRow() == dst.GetBytesPerRow() && src.GetBytesPerRow() >= rowBytes) {
            std::memcpy(dst.GetData(), src.GetData(), std::size_t(src.GetByteCount()));
            return true;
        }
        for (std::int32_t i = 0; i < height; ++i)
            std::memcpy(dst.GetRow(i), src.GetRow(i), std::size_t(rowBytes));
        return true;
    }
    if (from == PixelKindBgr24 && to == PixelKindBgra32) {
        for (std::int32_t i = 0; i < height; ++i) {
            const std::uint8_t* s = src.GetRow(i);
            std::uint8_t* d = dst.GetRow(i);
            for (std::int32_t j = 0; j < width; ++j, s += 3, d += 4)
                Bgra32Pixel::Write(d, Bgr24Pixel::Read(s));
        }
        return true;
    }
    if (from == PixelKindBgra32 && to == PixelKindBgr24) {
        for (std::int32_t i = 0; i < height; ++i) {
            const std::uint8_t* s = src.GetRow(i);
            std::uint8_t* d = dst.GetRow(i);
            for (std::int32_t j = 0; j < width; ++j, s += 4, d += 3)
                std::memcpy(d, s, 3);
        }
        return true;
    }
    if (IsYuv(from) && to == PixelKindBgra32)
        return ScaleYuvTo<Bgra32Out>(kBt601, src, dst);
    return false;
}

bool ConvertYuv(const PixelBuffer& src, PixelBuffer& dst, const YuvMatrix& matrix)
{
    if (src.GetWidth() != dst.GetWidth() || src.GetHeight() != dst.GetHeight() ||
        dst.GetPixelKind() != PixelKindBgra32)
        return false;
    // An odd width's last pair is whole when the rows have room for it.
    const bool wholeLastPair = (src.GetWidth() & 1) && src.GetBytesPerRow() >= (src.GetWidth() + 1) * 2;
    return ScaleYuvTo<Bgra32Out>(matrix, src, dst, wholeLastPair);
}

bool ConvertPlanarYuv(const PlanarYuv& src, PixelBuffer& dst, const YuvMatrix& matrix, RowCode code)
{
    if (src.width != dst.GetWidth() || src.height != dst.GetHeight() || dst.GetPixelKind() != PixelKindBgra32 ||
        !src.planes[0] || !src.planes[1] || !src.planes[2])
        return false;
    if (src.depth < 8 || src.depth > 16 || (src.depth > 8 && src.fullRange) ||
        (src.fullWidthChroma && src.halfHeightChroma))
        return false;
    if (src.depth > 8)
        DeepPlanarRows<std::uint16_t, false>(matrix, src, dst);
    else if (src.fullWidthChroma && src.fullRange)
        DeepPlanarRows<std::uint8_t, true>(matrix, src, dst);
    else if (src.fullWidthChroma)
        DeepPlanarRows<std::uint8_t, false>(matrix, src, dst);
    else if (src.fullRange)
        PlanarRows<true>(matrix, src, dst, code);
    else
        PlanarRows<false>(matrix, src, dst, code);
    return true;
}

const YuvMatrix& ChooseYuvMatrix(YuvColours tagged, std::int32_t height)
{
    if (tagged == YuvColours::Unknown)
        tagged = height > kLargestStandardHeight ? YuvColours::Bt709 : YuvColours::Bt601;
    return tagged == YuvColours::Bt709 ? kBt709 : kBt601;
}

bool ScaleYuv(const PixelBuffer& src, PixelBuffer& dst)
{
    switch (dst.GetPixelKind()) {
    case PixelKindBgra32:
        return ScaleYuvTo<Bgra32Out>(kBt601, src, dst);
    case PixelKindRgb24:
        return ScaleYuvTo<Rgb24Out>(kBt601, src, dst);
    default:
        return false;
    }
}

bool StretchRgb(const PixelBuffer& src, PixelBuffer& dst)
{
    if (src.GetPixelKind() == dst.GetPixelKind()) {
        switch (src.GetBytesPerPixel()) {
        case 1:
            StretchRows<SameKind<1>, 1, 1>(src, dst);
            return true;
        case 2:
            // Packed YUV pairs cannot be split pixel by pixel.
            if (IsYuv(src.GetPixelKind()))
                return false;
            StretchRows<SameKind<2>, 2, 2>(src, dst);
            return true;
        case 3:
            StretchRows<SameKind<3>, 3, 3>(src, dst);
            return true;
        case 4:
            StretchRows<SameKind<4>, 4, 4>(src, dst);
            return true;
        default:
            return false;
        }
    }
    switch (src.GetPixelKind()) {
    case PixelKindBgr24:
        return StretchFrom<Bgr24Pixel>(src, dst);
    case PixelKindBgra32:
        return StretchFrom<Bgra32Pixel>(src, dst);
    case PixelKindRgb24:
        return StretchFrom<Rgb24Pixel>(src, dst);
    default:
        return false;
    }
}

void CopyRect(const PixelBuffer& src, std::int32_t srcX, std::int32_t srcY, std::int32_t srcWidth,
              std::int32_t srcHeight, PixelBuffer& dst, std::int32_t dstX, std::int32_t dstY, std::int32_t dstWidth,
              std::int32_t dstHeight)
{
    const std::int64_t rowStep = std::int64_t(srcHeight) * 65536 / dstHeight;
    const std::int64_t columnStep = std::int64_t(srcWidth) * 65536 / dstWidth;
    // Only the part of the rectangle that lies inside the destination is walked.
    const std::int64_t firstRow = std::max<std::int64_t>(0, -std::int64_t(dstY));
    const std::int64_t endRow = std::min<std::int64_t>(dstHeight, std::int64_t(dst.GetHeight()) - dstY);
    const std::int64_t firstColumn = std::max<std::int64_t>(0, -std::int64_t(dstX));
    const std::int64_t endColumn = std::min<std::int64_t>(dstWidth, std::int64_t(dst.GetWidth()) - dstX);
    for (std::int64_t i = firstRow; i < endRow; ++i) {
        const std::int64_t sy = srcY + ((i * rowStep) >> 16);
        if (sy < 0 || sy >= src.GetHeight())
            continue;
        const std::uint8_t* s = src.GetRow(std::int32_t(sy));
        std::uint8_t* d = dst.GetRow(std::int32_t(dstY + i));
        for (std::int64_t j = firstColumn; j < endColumn; ++j) {
            const std::int64_t sx = srcX + ((j * columnStep) >> 16);
            if (sx >= 0 && sx < src.GetWidth())
                std::memcpy(d + (dstX + j) * 4, s + sx * 4, 4);
        }
    }
}

} // namespace PixelConversion
