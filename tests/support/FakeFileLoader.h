// A loader that opens any existing file as a fake visual: AVI files give a
// movie (which can be deinterlaced), everything else a still. A missing file
// gives nothing, as a real loader's failed open does. It joins the visual
// source services that exist when it is made, which then own it.
#pragma once

#include "core/files/Path.h"
#include "sources/VisualHandler.h"
#include "tests/support/FakeVisualSource.h"

class FakeFileLoader : public VisualHandler {
public:
    FakeFileLoader() : VisualHandler(MakeFourCC("FAKE"), L"fake file loader") {}

    VisualSource* CreateSource(Path& path) override
    {
        if (!path.IsFile())
            return nullptr;
        ++created;
        return new FakeVisualSource(path.GetKind() == MediaAvi ? VisualKindMovie : VisualKindStill);
    }
    bool Accepts(MediaKind kind) override { return kind != MediaNone && kind != MediaFolder && kind != MediaCamera; }

    int created = 0;
};
