/*
 * Draws, scales and converts pixel buffers by checking the arguments and passing the pixel work to
 * the PixelConversion loops. Images and the window bitmap are wrapped as Rgb24 views over their
 * own memory, so those loops read or write them in place. A call with unusable arguments returns
 * silently and leaves its destination as it was. The one state kept between calls is the window
 * bitmap, reused while the client size stays the same.
 */
#include "core/pixels/W32BlitterService.h"

#include "core/pixels/PixelConversion.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/rawbmp.h>
#include <wx/thread.h>
#include <wx/window.h>

#include <limits>

using namespace PixelConversion;

namespace {

// Describes an image's or a bitmap's red, green, blue rows as a pixel buffer
// that does not own them. False when the size does not fit a buffer.
bool DescribeRgbRows(PixelBuffer& view, int width, int height, unsigned char* data, std::int64_t bytesPerRow)
{
    // The product is taken in 64 bits so that a huge width cannot wrap before the comparison. A
    // width of 5 needs at least 15 bytes a row: a stride of 16 passes, while 14 or a negative
    // stride fails.
    if (!data || width <= 0 || height <= 0 || bytesPerRow < std::int64_t(width) * 3 ||
        bytesPerRow > std::numeric_limits<std::int32_t>::max())
        return false;
    view.Set(width, height, data, PixelKindRgb24, std::int32_t(bytesPerRow), false);
    return true;
}

// Fills an RGB view from any picture kind the blitter can read.
bool FillRgb(const PixelBuffer& src, PixelBuffer& view)
{
    // YUV has to be split off here because StretchRgb returns false for it.
    return IsYuv(src.GetPixelKind()) ? ScaleYuv(src, view) : StretchRgb(src, view);
}

} // namespace

void W32BlitterService::CopyRect(const PixelBuffer* src, std::int32_t srcX, std::int32_t srcY,
                                 std::int32_t srcWidth, std::int32_t srcHeight, PixelBuffer* dst, std::int32_t dstX,
                                 std::int32_t dstY, std::int32_t dstWidth, std::int32_t dstHeight)
{
    // The destination sizes are divisors in the scaling steps, so zero must stop here.
    if (!src || !dst || dstWidth <= 0 || dstHeight <= 0)
        return;
    if (!HasPixels(*src) || !HasPixels(*dst) || src->GetBytesPerPixel() != 4 || dst->GetBytesPerPixel() != 4)
        return;
    // The qualifier is needed: the bare name would find this member function instead.
    PixelConversion::CopyRect(*src, srcX, srcY, srcWidth, srcHeight, *dst, dstX, dstY, dstWidth, dstHeight);
}

void W32BlitterService::FromImage(const wxImage& image, PixelBuffer* dst)
{
    if (!dst || !image.IsOk() || !HasPixels(*dst))
        return;
    const PixelKind kind = dst->GetPixelKind();
    if (kind != PixelKindBgr24 && kind != PixelKindBgra32 && kind != PixelKindRgb24)
        return;
    PixelBuffer view;
    if (!DescribeRgbRows(view, image.GetWidth(), image.GetHeight(), image.GetData(),
                         std::int64_t(image.GetWidth()) * 3))
        return;
    // The sizes may differ: an image 100 wide into a buffer 50 wide gives a step of 2.0, so pixel
    // j reads image column 2j.
    StretchRgb(view, *dst);
}

// The image must already have its size, which sets the scale.
void W32BlitterService::ToImage(const PixelBuffer* src, wxImage& image)
{
    if (!src || !image.IsOk() || !HasPixels(*src))
        return;
    PixelBuffer view;
    if (!DescribeRgbRows(view, image.GetWidth(), image.GetHeight(), image.GetData(),
                         std::int64_t(image.GetWidth()) * 3))
        return;
    FillRgb(*src, view);
}

void W32BlitterService::ToWindow(const PixelBuffer* src, wxWindow* window)
{
    wxCHECK_RET(wxIsMainThread(), "BlitterService::ToWindow runs on the user-interface thread only");
    if (!src || !window || !HasPixels(*src))
        return;
    const wxSize client = window->GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return;
    if (!m_windowBitmap.IsOk() || m_windowBitmap.GetSize() != client) {
        // Dropping the old bitmap first means a failed Create leaves none of the wrong size, and
        // the next call tries again.
        m_windowBitmap = wxBitmap();
        if (!m_windowBitmap.Create(client, 24))
            return;
    }
    {
        // The native layout here is red, green, blue bytes with a row stride.
        static_assert(wxNativePixelFormat::RED == 0 && wxNativePixelFormat::GREEN == 1 &&
                      wxNativePixelFormat::BLUE == 2 && wxNativePixelFormat::SizePixel == 3);
        // The raw access must end with this block, before the bitmap is drawn.
        wxNativePixelData pixels(m_windowBitmap);
        if (!pixels)
            return;
        wxNativePixelData::Iterator first(pixels);
        PixelBuffer view;
        if (!DescribeRgbRows(view, client.x, client.y, &first.Red(), pixels.GetRowStride()))
            return;
        if (!FillRgb(*src, view))
            return;
    }
    wxClientDC dc(window);
    dc.DrawBitmap(m_windowBitmap, 0, 0, false);
}

void W32BlitterService::Convert(const PixelBuffer* src, PixelBuffer* dst)
{
    if (!src || !dst || !HasPixels(*src) || !HasPixels(*dst))
        return;
    // Same-kind YUV is copied only here; at unequal sizes YUV goes to Bgra32 or nowhere.
    if (src->GetWidth() == dst->GetWidth() && src->GetHeight() == dst->GetHeight()) {
        ConvertEqualSize(*src, *dst);
        return;
    }
    if (IsYuv(src->GetPixelKind())) {
        if (dst->GetPixelKind() == PixelKindBgra32)
            ScaleYuv(*src, *dst);
        return;
    }
    StretchRgb(*src, *dst);
}
