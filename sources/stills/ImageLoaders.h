// The loaders of still pictures, one per format. JPEG and BMP come first;
// GIF and PNG come after the movie loaders, so that a movie player that
// plays animated GIFs gets them before the still-image loader.
#pragma once

#include "core/FourCC.h"
#include "sources/VisualHandler.h"

// A loader of one picture format: an ImageSource of that type for the path,
// with the loader stored as its loader.
class StillImageLoader : public ImageLoader {
public:
    StillImageLoader(FourCC id, const wchar_t* name, MediaKind kind);

    VisualSource* CreateSource(Path& path) override;
    bool Accepts(MediaKind kind) override { return kind == m_kind; }

private:
    MediaKind m_kind;
};

class JPEGLoader : public StillImageLoader {
public:
    JPEGLoader() : StillImageLoader(MakeFourCC("JPEG"), L"JPEG Loader", MediaJpeg) {}
};

class BMPLoader : public StillImageLoader {
public:
    BMPLoader() : StillImageLoader(MakeFourCC("BMP "), L"BMP Loader", MediaBmp) {}
};

class GIFLoader : public StillImageLoader {
public:
    GIFLoader() : StillImageLoader(MakeFourCC("GIF "), L"GIF Loader", MediaGif) {}
};

class PNGLoader : public StillImageLoader {
public:
    PNGLoader() : StillImageLoader(MakeFourCC("PNG "), L"PNG Loader", MediaPng) {}
};
