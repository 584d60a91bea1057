// Decodes still pictures with wxWidgets' image handlers through the
// installed resources service, so that files and archive entries load alike.
// The handlers themselves are installed by the platform start-up.
//
// Decoding runs with the toolkit's log silenced: a damaged picture, possibly
// decoded on the render thread stepping a folder, gives one debug trace line
// and never a toolkit message. Any thread.
#pragma once

#include "core/Singleton.h"

#include <cstdint>

class ImageSource;
class Path;
class PixelBuffer;
class VisualSizer;

class WXWImageAdapter : public T_Singleton<WXWImageAdapter> {
public:
    // Fills the source's frame from the picture at the path, sized by the
    // source's still-image sizer; false when the picture cannot be decoded or
    // the frame cannot be made.
    bool LoadPicture(ImageSource* source, Path& path);
    // The picture at the path as a new 32-bit frame (the caller owns it),
    // sized by the sizer when there is one (wxWidgets' normal-quality
    // rescale); null, with a debug trace line, when it cannot be had.
    PixelBuffer* DecodePicture(Path& path, VisualSizer* sizer);
    // The checks of the picture's header that come before its decoding
    // (its size against the largest side, a header that gives one): false,
    // with the trace line and the refusal noted, for a picture that would
    // be refused undecoded. Cheap: a few reads of the file's start. The size
    // the header gives (before any sizer) goes to width and height, 0 x 0
    // when it gives none.
    bool CheckPicture(Path& path, std::int32_t& width, std::int32_t& height);

private:
    friend class T_Singleton<WXWImageAdapter>;
    WXWImageAdapter() = default;
};
