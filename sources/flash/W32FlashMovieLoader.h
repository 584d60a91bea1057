// The loader of Flash movies through the Flash control (W32FlashMoviePlayer).
// Init checks that a recent enough control is installed and starts the
// hosting module; Exit ends the module only when Init started it. Without a
// control Init logs and answers false, and the players' opens fail when they
// create the control, so the service goes on to the next loader.
#pragma once

#include "sources/VisualHandler.h"

#include <cstdint>

class W32FlashMovieLoader : public MovieLoader {
public:
    // Makes sure the Flash threader exists, so that it is made on the
    // user-interface thread while the loaders are built.
    W32FlashMovieLoader();

    bool Init(int argument) override;
    void Exit() override;
    // A new player on the resolved path, with this loader as its loader.
    VisualSource* CreateSource(Path& path) override;
    bool Accepts(MediaKind kind) override { return kind == MediaFlash; }

private:
    bool m_moduleStarted = false;
};

// The major version of the installed Flash control: 0 and the version, or -1
// when no control is registered.
int GetFlashControlVersion(std::int32_t& version);
