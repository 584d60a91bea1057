// What every reader of still pictures does before the toolkit decodes one:
// the handler is chosen once, as the toolkit would choose it, and the size
// the picture claims is read from its header (core/pixels/PictureHeader.h),
// so that a picture larger than the largest side a texture takes, or of more
// pixels than its file could hold, is refused before its decoder allocates
// anything of that size.
#pragma once

#include <wx/gdicmn.h>

#include <cstdint>
#include <string>

class wxInputStream;

struct PictureCheck {
    // The handler's type: the one given, or when that was wxBITMAP_TYPE_ANY
    // the first handler that takes the stream (still wxBITMAP_TYPE_ANY when
    // none does).
    wxBitmapType type = wxBITMAP_TYPE_ANY;
    // The picture claims too much; refusal says so ("is 20000 x 20000
    // pixels, larger than the 16384 a side the graphics card takes").
    bool tooLarge = false;
    // Why the picture is not to be decoded (too large, or no size in its
    // header: damaged); empty when it may be.
    std::wstring refusal;
    // The size the header gives; 0 x 0 when it gives none (or no handler
    // takes the stream).
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Checks the picture at the stream's position, which it is left at; the
// stream must be able to go back (files and memory). largestSide is the
// measured card's, or 0 until one is measured (kLargestUnmeasuredSide).
PictureCheck CheckPicture(wxInputStream& stream, wxBitmapType type, std::int32_t largestSide);
