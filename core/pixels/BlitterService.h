// The one service that copies pictures between pixel buffers, wx images and
// windows: converting pixel kinds (packed YUV to 32-bit, 24-bit to 32-bit and
// back) and scaling between sizes with nearest-pixel sampling.
//
// Kinds: PixelKindBgr24 and PixelKindBgra32 hold blue, green, red (and a
// fourth byte); PixelKindRgb24 holds red, green, blue; PixelKindUyvy and
// PixelKindYuy2 hold pairs of pixels sharing chroma, decoded with the BT.601
// integer matrix. Unsupported kind pairs leave the destination unchanged;
// nothing is logged. Every row is addressed through its buffer's own row
// pitch, so views with padded or doubled pitches work.
//
// The buffer operations keep no state and may run on any thread at once as
// long as two calls do not write the same buffer. ToWindow draws with the
// UI toolkit and runs on the user-interface thread only.
#pragma once

#include "core/pixels/PixelBuffer.h"
#include "core/Singleton.h"

#include <cstdint>

class wxImage;
class wxWindow;

class BlitterService : public T_Installable<BlitterService> {
public:
    // Copies a rectangle of 4-byte pixels, nearest-pixel scaled from the
    // source rectangle to the destination rectangle. Pixels whose source or
    // destination falls outside its buffer are skipped. Nothing when the
    // destination width or height is 0 or either buffer is not 4-byte.
    virtual void CopyRect(const PixelBuffer* src, std::int32_t srcX, std::int32_t srcY, std::int32_t srcWidth,
                          std::int32_t srcHeight, PixelBuffer* dst, std::int32_t dstX, std::int32_t dstY,
                          std::int32_t dstWidth, std::int32_t dstHeight) = 0;
    // Scales the image's RGB pixels to the whole destination, written in the
    // destination's channel order (a fourth byte 255). Destinations of other
    // than 24- or 32-bit RGB kinds are left unchanged.
    virtual void FromImage(const wxImage& image, PixelBuffer* dst) = 0;
    // Fills the whole image from the buffer, scaled to the image's size.
    virtual void ToImage(const PixelBuffer* src, wxImage& image) = 0;
    // Draws the picture over the window's client area from its top-left
    // corner, scaled to the client size when the sizes differ.
    virtual void ToWindow(const PixelBuffer* src, wxWindow* window) = 0;
    // Fills the destination from the source, converting the kind and scaling
    // when the sizes differ. Nothing when either buffer has no pixels.
    //   equal sizes: same kind, 24 -> 32 (fourth byte 255), 32 -> 24, and
    //     UYVY or YUY2 -> 32 (fourth byte 0);
    //   other sizes: UYVY or YUY2 -> 32, a kind other than packed YUV to
    //     itself, and any pair of the 24- and 32-bit RGB kinds (channels
    //     reordered as their kinds say; a missing fourth byte becomes 255).
    // A destination of odd width gets its last column too.
    virtual void Convert(const PixelBuffer* src, PixelBuffer* dst) = 0;
};
