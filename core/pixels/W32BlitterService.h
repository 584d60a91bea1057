// The installed blitter: its own pixel loops for every operation and a
// wxBitmap for drawing onto windows.
#pragma once

#include "core/pixels/BlitterService.h"

#include <wx/bitmap.h>

class W32BlitterService : public BlitterService {
public:
    void CopyRect(const PixelBuffer* src, std::int32_t srcX, std::int32_t srcY, std::int32_t srcWidth,
                  std::int32_t srcHeight, PixelBuffer* dst, std::int32_t dstX, std::int32_t dstY,
                  std::int32_t dstWidth, std::int32_t dstHeight) override;
    void FromImage(const wxImage& image, PixelBuffer* dst) override;
    void ToImage(const PixelBuffer* src, wxImage& image) override;
    void ToWindow(const PixelBuffer* src, wxWindow* window) override;
    void Convert(const PixelBuffer* src, PixelBuffer* dst) override;

private:
    // The picture ToWindow last drew, kept so that drawing the previews at an
    // unchanged size allocates nothing. Touched on the user-interface thread only.
    wxBitmap m_windowBitmap;
};
