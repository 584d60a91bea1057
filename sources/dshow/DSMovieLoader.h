// The loader of the AVI, MPEG-family and Windows Media files played through
// a playback graph: what the FFmpeg loader before it declines.
#pragma once

#include "sources/VisualHandler.h"

class DSMovieLoader : public MovieLoader {
public:
    DSMovieLoader();

    VisualSource* CreateSource(Path& path) override;
    bool Accepts(MediaKind kind) override;
};
