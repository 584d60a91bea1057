// Decodes still pictures with wxWidgets' image handlers through the
// installed resources service, so that files and archive entries load alike.
// The handlers themselves are installed by the platform start-up.
//
// Decoding runs under a wxLogNull: a damaged picture, possibly decoded on the
// render thread stepping a folder, gives one debug trace line and never a
// toolkit message. Any thread.
#pragma once

#include "core/Singleton.h"

class ImageSource;
class Path;

class WXWImageAdapter : public T_Singleton<WXWImageAdapter> {
public:
    // Fills the source's frame from the picture at the path, sized by the
    // source's still-image sizer (wxWidgets' normal-quality rescale); false
    // when the picture cannot be decoded or the frame cannot be made.
    bool LoadPicture(ImageSource* source, Path& path);

private:
    friend class T_Singleton<WXWImageAdapter>;
    WXWImageAdapter() = default;
};
