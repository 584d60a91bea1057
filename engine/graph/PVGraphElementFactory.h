// Makes the elements of the mixing graph. The graph asks it for each of its
// thirteen elements when it is built; the default makes the real ones, and
// tests hand the graph a factory of recording elements derived from them.
//
// Contract: called on the thread that builds the graph (the user-interface
// thread), after the control room's set-up, which the elements read. Every
// element returned is new and belongs to the caller.
#pragma once

#include <cstdint>

class PVBlenderElement;
class PVFXElement;
class PVMainOutElement;
class PVMasterFXElement;
class PVPreviewElement;
class PVSourceElement;
class PVSwitcher;

class PVGraphElementFactory {
public:
    virtual ~PVGraphElementFactory() = default;

    virtual PVMainOutElement* CreateMainOut();
    // 0 deck A, 1 deck B, 2 the background.
    virtual PVSourceElement* CreateSource(std::int32_t index);
    // 0 deck A, 1 deck B, 3 the final effect.
    virtual PVFXElement* CreateEffect(std::int32_t index);
    virtual PVMasterFXElement* CreateMasterEffect();
    // 0 deck A over the background, 1 the crossfade.
    virtual PVBlenderElement* CreateBlender(std::int32_t index);
    virtual PVPreviewElement* CreatePreview();
    virtual PVSwitcher* CreateSwitcher();
};
