// Knows the three preview windows of the main window and makes the
// render thread's displayer for them.
//
// Contract: SetPreviewWindows runs on the user-interface thread before the
// engine first starts (and again only while no displayer exists); the
// render thread calls CreateDisplayer. The service is deleted with the
// other singletons at exit, on the user-interface thread.
#pragma once

#include "core/Singleton.h"
#include "gpu/display/PreviewWindow.h"

#include <functional>
#include <memory>
#include <utility>

class Displayer;
class wxWindow;

namespace GPU {
class Renderer;
}

class DisplayerService : public T_Singleton<DisplayerService> {
public:
    // Makes the displayer for a renderer in place of the real one; the result
    // is owned by the caller like CreateDisplayer's.
    using DisplayerFactory = std::function<Displayer*(GPU::Renderer* renderer)>;

    // The windows are not owned; any may be null.
    void SetPreviewWindows(wxWindow* master, wxWindow* deckA, wxWindow* deckB);
    // On the user-interface thread before an engine start: the windows take
    // their X windows, made since they were set (the displayer finds the
    // master preview's monitor by it).
    void TakeNativeWindows();
    // A new displayer for the renderer and the stored windows, owned by the
    // caller (check its error flag), or null when it cannot be allocated.
    Displayer* CreateDisplayer(GPU::Renderer* renderer);
    // Used by CreateDisplayer from then on; null restores the real
    // displayer. Set only while no render thread runs.
    void SetDisplayerFactory(DisplayerFactory factory) { m_factory = std::move(factory); }

    wxWindow* GetMasterWindow() const { return m_windows[0]; }
    wxWindow* GetDeckAWindow() const { return m_windows[1]; }
    wxWindow* GetDeckBWindow() const { return m_windows[2]; }
    const std::shared_ptr<PreviewWindow>& GetPreview(int index) const { return m_previews[index]; }

private:
    friend class T_Singleton<DisplayerService>;
    DisplayerService() = default;
    ~DisplayerService() override;

    wxWindow* m_windows[3] = {};
    std::shared_ptr<PreviewWindow> m_previews[3];
    DisplayerFactory m_factory;
};
