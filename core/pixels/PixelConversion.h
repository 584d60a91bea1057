// The pixel loops behind the blitter: kind conversions at equal sizes, the
// scaled YUV conversion, nearest-pixel stretching between RGB kinds and the
// rectangle copy. Integer arithmetic only: 16.16 accumulators for scaling,
// products shifted by 8 bits for colour. Each returns false, leaving the
// destination unchanged, for a kind pair it does not handle; callers check
// sizes and data pointers first.
#pragma once

#include "core/pixels/PixelBuffer.h"

#include <cstdint>

namespace PixelConversion {

// One integer YUV decoding: t = luma x Y - black, then blue = t + blueU x
// (U - 128), green = t + greenU x (U - 128) + greenV x (V - 128) and
// red = t + redV x (V - 128), each clamped and shifted down by 8 bits.
struct YuvMatrix {
    int luma, black, blueU, greenU, greenV, redV;
};

// The blitter's own decoding, of BT.601 video-range codes.
inline constexpr YuvMatrix kBt601{285, 4560, 516, -100, -208, 409};
// BT.709 video-range codes in the same form: the same luma, so that greys
// look alike under both, and BT.709's colour terms.
inline constexpr YuvMatrix kBt709{285, 4560, 541, -55, -136, 459};

// What a movie says of its colours.
enum class YuvColours { Unknown, Bt601, Bt709 };
// Taller than this, a movie that does not say is taken for BT.709.
inline constexpr std::int32_t kLargestStandardHeight = 576;
// The matrix of a movie's video-range YUV codes: the tagged one, else
// BT.709 for pictures taller than standard definition, else BT.601.
const YuvMatrix& ChooseYuvMatrix(YuvColours tagged, std::int32_t height);

inline bool IsYuv(PixelKind kind) { return kind == PixelKindUyvy || kind == PixelKindYuy2; }

// True when the buffer has pixel data and a positive size.
inline bool HasPixels(const PixelBuffer& buffer)
{
    return buffer.GetData() && buffer.GetWidth() > 0 && buffer.GetHeight() > 0;
}

// Equal sizes: same kind, Bgr24 -> Bgra32, Bgra32 -> Bgr24, UYVY or YUY2 -> Bgra32.
bool ConvertEqualSize(const PixelBuffer& src, PixelBuffer& dst);

// Equal sizes, UYVY or YUY2 to Bgra32 (fourth byte 0) with the matrix; with
// kBt601 the bytes are ConvertEqualSize's, except that the last pixel of an
// odd width whose rows have room for its whole pair takes that pair's V.
// False for any other kind pair or size.
bool ConvertYuv(const PixelBuffer& src, PixelBuffer& dst, const YuvMatrix& matrix);

// Planar YUV as decoders give it: a luma plane and two chroma planes at half
// the width (rounded up), and at half the height too for 4:2:0, or at the
// full size for 4:4:4; samples of 8 bits, or of up to 16 in 16-bit
// little-endian words.
struct PlanarYuv {
    const std::uint8_t* planes[3] = {};
    std::int32_t strides[3] = {};
    std::int32_t width = 0, height = 0;
    bool halfHeightChroma = true;  // 4:2:0; false for 4:2:2 and 4:4:4
    bool fullWidthChroma = false;  // 4:4:4
    bool fullRange = false;        // JPEG codes (0-255), brought into video range first; 8 bits only
    int depth = 8;                 // bits a sample
};

// Which code converts the rows: the vector code where the processor has it
// (SSE2, on every x86-64), or the plain loops, which give the same bytes.
enum class RowCode { Fastest, Plain };

// Planar YUV to Bgra32 (fourth byte 0) of the same size in one pass, with the
// matrix. Each pixel takes the chroma sample that covers it, as the pixels of
// a packed pair share theirs, so a 4:2:0 picture gives ConvertYuv's bytes for
// its UYVY packing, odd last columns and rows included. Full-range codes are
// first rounded into video range. Deeper samples go through the same
// formula at their own depth, rounded only at its end. False for another
// size or kind, for full-range samples deeper than 8 bits, and for 4:4:4
// chroma at half the height.
bool ConvertPlanarYuv(const PlanarYuv& src, PixelBuffer& dst, const YuvMatrix& matrix,
                      RowCode code = RowCode::Fastest);

// UYVY or YUY2 to Bgra32 (fourth byte 0) or Rgb24, scaled to the destination:
// each destination pair of pixels takes the source pair holding the source
// pixel it maps to, decoded once.
bool ScaleYuv(const PixelBuffer& src, PixelBuffer& dst);

// Nearest-pixel stretch: same kind to same kind (bytes copied as they are),
// or between Bgr24, Bgra32 and Rgb24 with channels reordered (a fourth byte
// that the source lacks becomes 255).
bool StretchRgb(const PixelBuffer& src, PixelBuffer& dst);

// Scaled copy of 4-byte pixels between two rectangles; pixels whose source or
// destination lies outside its buffer are skipped.
void CopyRect(const PixelBuffer& src, std::int32_t srcX, std::int32_t srcY, std::int32_t srcWidth,
              std::int32_t srcHeight, PixelBuffer& dst, std::int32_t dstX, std::int32_t dstY, std::int32_t dstWidth,
              std::int32_t dstHeight);

} // namespace PixelConversion
