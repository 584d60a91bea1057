/*
 * Shows finished textures, either on the back buffer of an output window or as bitmaps posted to
 * up to three preview windows. Present picks the way; DrawPreview hands a texture to the
 * converter, which may have no picture ready in that call, and HandOverPreviews collects what is
 * still waiting. Streams 0, 1 and 2 stand for master, deck A and deck B throughout, so the arrays
 * of windows and textures must keep that order.
 */
#include "gpu/DisplayerD3D.h"

#include "gpu/GPUSurface.h"
#include "gpu/MonitorService.h"
#include "gpu/Renderer.h"
#include "gpu/Texture.h"
#include "gpu/TextureToBitmapConverter.h"

#include <cstring>
#include <utility>

DisplayerD3D::DisplayerD3D(GPU::Renderer* owner, std::shared_ptr<PreviewWindow> master,
                           std::shared_ptr<PreviewWindow> deckA, std::shared_ptr<PreviewWindow> deckB)
    : Displayer(owner, std::move(master), std::move(deckA), std::move(deckB))
{
    // The parameters were moved into the base, so the handles are taken from the members. A
    // missing window gives 0.
    masterHandle = masterWindow ? masterWindow->GetNativeWindow() : 0;
    deckAHandle = deckAWindow ? deckAWindow->GetNativeWindow() : 0;
    deckBHandle = deckBWindow ? deckBWindow->GetNativeWindow() : 0;
    // A converter cannot be made for an empty size; previews of a window
    // without a client area are drawn black.
    const IntSize size(previewSize.width > 0 ? previewSize.width : 1, previewSize.height > 0 ? previewSize.height : 1);
    converter = GPU::CreateTextureToBitmapConverter(renderer, size);
    blackPicture = PixelBuffer::Create(1, 1, PixelKindBgra32, true);
    if (blackPicture)
        std::memset(blackPicture->GetData(), 0, 4);
    // The object stays usable after this error: the methods below check the converter and the
    // black picture before using them.
    if (!converter || !blackPicture)
        SetError(GPU::kErrCreation);
}

DisplayerD3D::~DisplayerD3D()
{
    // Must come before the deletes, since the flush needs the converter. Its result has nowhere to
    // go here.
    HandOverPreviews();
    delete converter;
    delete blackPicture;
}

GPU::ErrorCode DisplayerD3D::HandOverPreviews()
{
    if (!converter || converter->errorFlag)
        return GPU::kSuccess;
    PreviewWindow* windows[] = {masterWindow.get(), deckAWindow.get(), deckBWindow.get()};
    GPU::ErrorCode firstFailure = GPU::kSuccess;
    // An ordinary failure does not stop the loop, so the other windows still get their pictures
    // and the first failure is returned. A lost device ends it at once, as the remaining streams
    // depend on the same device.
    for (int i = 0; i < 3; ++i) {
        PixelBuffer* picture = nullptr;
        const GPU::ErrorCode result = converter->Flush(i, &picture);
        if (result == GPU::kErrDeviceLost)
            return result;
        if (result != GPU::kSuccess && firstFailure == GPU::kSuccess)
            firstFailure = result;
        if (picture && windows[i])
            windows[i]->Post(*picture);
    }
    return firstFailure;
}

GPU::ErrorCode DisplayerD3D::DrawPreview(int stream, GPU::Texture2D* texture, PreviewWindow* window)
{
    if (!window)
        return GPU::kSuccess;
    if (!texture || previewsDisabled || !converter || converter->errorFlag) {
        // A conversion still waiting is dropped, or its old picture could follow the black one.
        if (converter)
            converter->Drop(stream);
        if (blackPicture)
            window->Post(*blackPicture);
        return GPU::kSuccess;
    }
    PixelBuffer* picture = nullptr;
    const GPU::ErrorCode result = converter->ConvertLate(stream, texture, &picture);
    // Without a picture the window is not posted to, which is no error in itself; the converter's
    // result is returned either way.
    if (picture)
        window->Post(*picture);
    return result;
}

// With the output window on its own adapter, only the back buffer is shown and the previews are
// skipped. If the window lies on another adapter, the previews are drawn as well and the back
// buffer is presented after them. Without an output window there are only previews.
GPU::ErrorCode DisplayerD3D::Present(GPU::Texture2D* mainTexture, GPU::Texture2D* deckATexture,
                                     GPU::Texture2D* deckBTexture)
{
    const DisplayProperties& p = renderer->GetDisplayProperties();
    if (p.outputWindow) {
        renderer->BeginSceneOnBackBuffer();
        if (mainTexture && surface) {
            surface->SetTexture(0, mainTexture);
            surface->Draw();
        } else {
            // With nothing to draw, the back buffer is cleared to black so that no earlier content
            // is presented.
            renderer->ClearColor(GPU::Color(0, 0, 0, 0));
        }
        renderer->EndScene();
        MonitorService* monitors = MonitorService::Get();
        if (monitors && monitors->GetAdapterForWindow(masterHandle) == p.adapter) {
            // Previews that come back later start afresh, not with a stale frame.
            for (int i = 0; converter && i < GPU::TextureToBitmapConverter::kStreams; ++i)
                converter->Drop(i);
            return renderer->Present();
        }
    }

    GPU::ErrorCode firstFailure = GPU::kSuccess;
    GPU::Texture2D* textures[] = {mainTexture, deckATexture, deckBTexture};
    PreviewWindow* windows[] = {masterWindow.get(), deckAWindow.get(), deckBWindow.get()};
    for (int i = 0; i < 3; ++i) {
        const GPU::ErrorCode result = DrawPreview(i, textures[i], windows[i]);
        // Returning here also skips the presentation below, and the caller learns of the lost
        // device first.
        if (result == GPU::kErrDeviceLost)
            return result;
        if (result != GPU::kSuccess && firstFailure == GPU::kSuccess)
            firstFailure = result;
    }

    if (p.outputWindow) {
        const GPU::ErrorCode presented = renderer->Present();
        // A failed presentation outranks a failed preview; the preview's failure is returned only
        // when the presentation succeeded or there was none.
        if (presented != GPU::kSuccess)
            return presented;
    }
    return firstFailure;
}
