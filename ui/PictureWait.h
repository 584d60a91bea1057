// A still picture opened on the user-interface thread is decoded on a thread
// of its own (sources/stills/ImageSource.h): until that ends it has no
// thumbnail, and asking for one there would hold the window for the whole
// decoding. A window that shows a visual's thumbnail keeps a PictureWait:
// Ready tells it whether the thumbnail may be asked now, and when it may not,
// the call it gave runs on the user-interface thread once the decoding has
// ended, posted through the application.
//
// A call posted for a wait that is gone (destroyed, or Cancel since) does
// nothing, so a window destroyed before the decoding ends is never touched.
// The call is given nothing of the visual: the window looks up what it shows
// again, since the visual may have left it meanwhile.
//
// Contract: user-interface thread only; the decoding thread only posts.
#pragma once

#include <functional>
#include <memory>

class VisualSource;

class PictureWait {
public:
    PictureWait() = default;
    ~PictureWait() { Cancel(); }
    PictureWait(const PictureWait&) = delete;
    PictureWait& operator=(const PictureWait&) = delete;

    // True when the visual's thumbnail may be asked at once (no visual, no
    // still, or a still whose decoding has ended). Otherwise false, and
    // then runs once the decoding has ended, unless this wait is cancelled,
    // destroyed or given another visual first; asked again for the visual
    // it waits for, it keeps the call it has. One wait waits for one
    // visual; the calls of several waits on one visual all run.
    bool Ready(VisualSource* visual, std::function<void()> then);
    // Waits no more; the call to come does nothing.
    void Cancel();
    // True while a call of this wait is to come.
    bool IsWaiting() const { return m_pending != nullptr; }

private:
    // What the posted call holds weakly: only the wait keeps it, so it goes
    // with the wait, its Cancel or the next Ready.
    struct Pending {
        PictureWait* owner = nullptr;
        std::function<void()> then;
    };
    std::shared_ptr<Pending> m_pending;
    // What m_pending waits for; compared, never followed.
    const VisualSource* m_visual = nullptr;
};
