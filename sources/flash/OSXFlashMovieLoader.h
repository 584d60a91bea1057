// The loader of Flash movies through the browser plug-in host
// (MozillaHost::OSXFlashMoviePlayer), tried before the loader of the Flash
// control.
//
// Its constructor, on the user-interface thread at start-up, hands the
// plug-in library search the folder that the settings store names, then
// opens and starts a black one-frame movie ("bitmap:blackframe.swf") that
// keeps the plug-in library loaded and the plug-in thread running before any
// cell needs Flash. Exit lets that movie go (released and deleted), so that
// no plug-in instance outlives the plug-in thread; the thread's end does the
// same when Exit was never called.
#pragma once

#include "sources/VisualHandler.h"

#include <memory>

namespace MozillaHost {
class OSXFlashMoviePlayer;
}

class OSXFlashMovieLoader : public MovieLoader {
public:
    OSXFlashMovieLoader();
    ~OSXFlashMovieLoader() override;

    void Exit() override;
    // A new, unopened player on the path's portable text; no loader is
    // recorded in it.
    VisualSource* CreateSource(Path& path) override;
    bool Accepts(MediaKind kind) override { return kind == MediaFlash; }

    // The boot movie while it is held; null once Exit let it go (or it never opened).
    MozillaHost::OSXFlashMoviePlayer* GetBootPlayer() const { return m_bootPlayer.get(); }

    static constexpr const wchar_t* kBootMovie = L"bitmap:blackframe.swf";

private:
    void StartBootMovie();

    std::unique_ptr<MozillaHost::OSXFlashMoviePlayer> m_bootPlayer;
    bool m_bootAcquired = false;
};
