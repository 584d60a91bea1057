/*
 * Holds what displayers share: the preview windows, the preview size, the surface for the main
 * output and the default step from pictures to textures. PresentPictures draws the pictures that
 * are to be shown and passes their textures to the derived class's Present.
 */
#include "gpu/display/Displayer.h"

#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/Renderer.h"

#include <new>
#include <utility>

Displayer::Displayer(GPU::Renderer* owner, std::shared_ptr<PreviewWindow> master, std::shared_ptr<PreviewWindow> deckA,
                     std::shared_ptr<PreviewWindow> deckB)
    : Object(L"Displayer"), renderer(owner), masterWindow(std::move(master)), deckAWindow(std::move(deckA)),
      deckBWindow(std::move(deckB))
{
    const IntSize client = masterWindow ? masterWindow->GetClientSize() : IntSize(0, 0);
    // The renderer must not be null. A size of 1 by 1 switches the previews off in this branch
    // alone; a client area that small does not.
    if (renderer->GetDisplayProperties().outputWindow) {
        previewSize = GPUEnginePreferencesService::GetInstance()->GetPreviewSize(client);
        previewsDisabled = previewSize.width == 1 && previewSize.height == 1;
    } else {
        previewSize = client;
    }
    // One set of two-dimensional texture coordinates, no colours, no normals.
    const GPU::MeshArraysConfiguration configuration(false, false, std::vector<std::int32_t>{2});
    m_surface.reset(new (std::nothrow) GPU::GPUSurface(renderer, 1, configuration, Vector2(1.0f, 1.0f)));
    if (!m_surface)
        SetError(GPU::kErrCreation);
}

// Here, where the surface's class is whole.
Displayer::~Displayer() = default;

GPU::ErrorCode Displayer::PresentPictures(const GPU::Picture& main, const GPU::Picture& deckA,
                                          const GPU::Picture& deckB)
{
    // A hidden deck is never drawn and reaches Present as null. C++ leaves the order of these
    // draws open, so none may depend on another.
    return Present(main.Draw(), ShowsPreview(0) ? deckA.Draw() : nullptr, ShowsPreview(1) ? deckB.Draw() : nullptr);
}

// By default both decks are shown; an override returning false also saves drawing that deck.
bool Displayer::ShowsPreview(int) const
{
    return true;
}
