// The loader of "#camera:" paths: the camera of that name from the installed
// camera enumerator.
#pragma once

#include "sources/VisualHandler.h"

class CameraHandler : public VisualHandler {
public:
    CameraHandler();

    VisualSource* CreateSource(Path& path) override;
    bool Accepts(MediaKind kind) override { return kind == MediaCamera; }
};
