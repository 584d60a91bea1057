// A loader: a device that says which media kinds it takes and creates, without
// opening, a source for a path. A loader joins every visual source service
// that exists when it is constructed, so the order of construction is the
// order in which the service tries the loaders.
#pragma once

#include "core/Device.h"
#include "core/files/SysFileSystem.h"

class Path;
class VisualSource;

class VisualHandler : public Device {
public:
    VisualHandler(FourCC id, const wchar_t* name);

    bool Init(int) override { return true; }
    void Exit() override {}
    bool IsReady() override { return true; }
    void Refresh() override {}

    // A new, unopened source for the path, or null. Who owns it is the
    // loader's to say: cameras stay with the camera enumerator.
    virtual VisualSource* CreateSource(Path& path) = 0;
    virtual bool Accepts(MediaKind kind) = 0;
};

// The movie loaders and the still-image loaders.
class MovieLoader : public VisualHandler {
public:
    using VisualHandler::VisualHandler;
};

class ImageLoader : public VisualHandler {
public:
    using VisualHandler::VisualHandler;
};
