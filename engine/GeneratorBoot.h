// How the start-up that the program and the off-screen engine share reaches
// the generators, which lie above the engine: StartLibraries starts them and
// StopLibraries stops them through the installed implementation
// (generators/GeneratorLibraryBoot.h), which whoever boots installs before
// and uninstalls after. With none installed there are no generators.
//
// Contract: user-interface thread, during start-up or exit, while the engine
// is stopped.
#pragma once

#include "core/Singleton.h"

class GeneratorBoot : public T_Installable<GeneratorBoot> {
public:
    // Reads the generators of "gen:" that the GPU level allows and installs
    // the ways the visual library and the render thread reach them. Once the
    // GPU level is known and "gen:" is set.
    virtual void Start() = 0;
    // Takes those ways down again; the generators go with the singletons.
    virtual void Stop() = 0;
};
