#include "ui/PictureWait.h"

#include "sources/stills/ImageSource.h"

#include <wx/app.h>

bool PictureWait::Ready(VisualSource* visual, std::function<void()> then)
{
    auto* still = dynamic_cast<ImageSource*>(visual);
    if (!still) {
        Cancel();
        return true;
    }
    // Drawn again while it waits: the call asked for first still comes.
    if (m_pending && m_visual == visual && still->IsDecodingAside())
        return false;
    Cancel();
    auto pending = std::make_shared<Pending>();
    pending->owner = this;
    pending->then = std::move(then);
    std::weak_ptr<Pending> weak = pending;
    // Runs on the decoding thread: it only queues the call for the window's thread.
    const bool waiting = still->WhenDecoded([weak] {
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->CallAfter([weak] {
                // A wait that lives is on this thread, since it is only
                // let go here. It is done before the call, which may wait again.
                if (std::shared_ptr<Pending> kept = weak.lock()) {
                    std::function<void()> then = std::move(kept->then);
                    kept->owner->Cancel();
                    then();
                }
            });
    });
    if (!waiting)
        return true;
    m_pending = std::move(pending);
    m_visual = visual;
    return false;
}

void PictureWait::Cancel()
{
    m_pending.reset();
    m_visual = nullptr;
}
