// The loader of movies played through QuickTime: GIF, AVI, QuickTime and
// MPEG-family files that the loaders before it declined. A GIF with a single
// picture is left to the still-image loader after it.
#pragma once

#include "sources/VisualHandler.h"

class QTMovieLoader : public MovieLoader {
public:
    // Makes sure the QuickTime service exists.
    QTMovieLoader();

    VisualSource* CreateSource(Path& path) override;
    bool Accepts(MediaKind kind) override;
};
