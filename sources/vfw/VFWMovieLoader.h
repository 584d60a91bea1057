// The last movie loader: AVI and MPEG-family files that every other loader
// declined, played through Video for Windows.
#pragma once

#include "sources/VisualHandler.h"

class VFWMovieLoader : public MovieLoader {
public:
    VFWMovieLoader();

    VisualSource* CreateSource(Path& path) override;
    bool Accepts(MediaKind kind) override;
};
