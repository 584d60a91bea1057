/*
 * Keeps one PreviewWindow for each of the three slots and shares them with each DisplayerD3D it
 * makes.
 */
#include "gpu/display/DisplayerService.h"

#include "gpu/display/DisplayerD3D.h"

#include <new>

DisplayerService::~DisplayerService()
{
    for (std::shared_ptr<PreviewWindow>& preview : m_previews)
        if (preview)
            preview->Detach();
}

void DisplayerService::SetPreviewWindows(wxWindow* master, wxWindow* deckA, wxWindow* deckB)
{
    wxWindow* windows[] = {master, deckA, deckB};
    for (int i = 0; i < 3; ++i) {
        // A displayer may still share the old preview, so replacing the pointer alone would not
        // cut it off from its window.
        if (m_previews[i])
            m_previews[i]->Detach();
        m_windows[i] = windows[i];
        m_previews[i] = PreviewWindow::Create(windows[i]);
    }
}

void DisplayerService::TakeNativeWindows()
{
    for (std::shared_ptr<PreviewWindow>& preview : m_previews)
        if (preview)
            preview->TakeNativeWindow();
}

Displayer* DisplayerService::CreateDisplayer(GPU::Renderer* renderer)
{
    if (!renderer)
        return nullptr;
    if (m_factory)
        return m_factory(renderer);
    // Only a failed allocation gives null here; failures inside the constructor show in the
    // displayer's error flag.
    return new (std::nothrow) DisplayerD3D(renderer, m_previews[0], m_previews[1], m_previews[2]);
}
