/*
 * Shows each rendered frame in the full-screen output, when there is one, and in up to three
 * preview windows fed by read-back converters. PresentPictures takes pictures that may still be
 * undrawn, decides where each is drawn and passes textures on to Present, except when the mix can
 * go straight to the back buffer. Present fills the back buffer, runs DrawPreview for each stream
 * and presents. One index ties a stream's converter, window and pair of targets together: 0 is the
 * master, 1 deck A, 2 deck B. Read-backs finish late, so HandOverPreviews flushes those under way,
 * and the destructor needs it before the converters go.
 */
#include "gpu/display/DisplayerD3D.h"

#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/display/MonitorService.h"
#include "gpu/display/PointwisePicture.h"
#include "gpu/Renderer.h"
#include "gpu/textures/Texture.h"
#include "gpu/textures/TextureToBitmapConverter.h"

#include <cstring>
#include <utility>

DisplayerD3D::DisplayerD3D(GPU::Renderer* owner, std::shared_ptr<PreviewWindow> master,
                           std::shared_ptr<PreviewWindow> deckA, std::shared_ptr<PreviewWindow> deckB)
    : Displayer(owner, std::move(master), std::move(deckA), std::move(deckB))
{
    masterHandle = masterWindow ? masterWindow->GetNativeWindow() : 0;
    deckAHandle = deckAWindow ? deckAWindow->GetNativeWindow() : 0;
    deckBHandle = deckBWindow ? deckBWindow->GetNativeWindow() : 0;
    // Each deck's preview is read at its own window's size, as the master's.
    const bool fullScreen = renderer->GetDisplayProperties().outputWindow;
    const PreviewWindow* decks[2] = {deckAWindow.get(), deckBWindow.get()};
    // The master, and a deck without a window, keep previewSize; only decks with a window get a
    // size of their own below.
    IntSize sizes[3] = {previewSize, previewSize, previewSize};
    for (int deck = 0; deck < 2; ++deck)
        if (decks[deck]) {
            const IntSize client = decks[deck]->GetClientSize();
            sizes[deck + 1] = fullScreen ? GPUEnginePreferencesService::GetInstance()->GetPreviewSize(client) : client;
        }
    // A failed converter does not end the loop: the error is flagged once at the end, and IsUsable
    // then keeps the failed stream out of the read-backs.
    bool made = true;
    for (int i = 0; i < 3; ++i) {
        // A converter cannot be made for an empty size; previews of a window
        // without a client area are drawn black.
        const IntSize size(sizes[i].width > 0 ? sizes[i].width : 1, sizes[i].height > 0 ? sizes[i].height : 1);
        converters[i] = GPU::CreateTextureToBitmapConverter(renderer, size);
        made = made && converters[i];
    }
    blackPicture = PixelBuffer::Create(1, 1, PixelKindBgra32, true);
    // One pixel of 32 bits is the whole picture, hence 4 bytes.
    if (blackPicture)
        std::memset(blackPicture->GetData(), 0, 4);
    if (!made || !blackPicture)
        SetError(GPU::kErrCreation);
}

DisplayerD3D::~DisplayerD3D()
{
    // Must come before the deletes, since it flushes through the converters. Its code is dropped
    // because a destructor has nobody to return it to.
    HandOverPreviews();
    for (GPU::TextureToBitmapConverter*& converter : converters)
        delete converter;
    delete blackPicture;
}

bool DisplayerD3D::IsUsable(int stream) const
{
    return converters[stream] && !converters[stream]->errorFlag;
}

GPU::ErrorCode DisplayerD3D::HandOverPreviews()
{
    PreviewWindow* windows[] = {masterWindow.get(), deckAWindow.get(), deckBWindow.get()};
    GPU::ErrorCode firstFailure = GPU::kSuccess;
    for (int i = 0; i < 3; ++i) {
        if (!IsUsable(i))
            continue;
        PixelBuffer* picture = nullptr;
        const GPU::ErrorCode result = converters[i]->Flush(i, &picture);
        // A lost device ends the round at once, leaving later streams unflushed; any other failure
        // is only remembered, the first one winning, so that the remaining previews still get
        // their pictures.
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
    GPU::TextureToBitmapConverter* converter = converters[stream];
    // IsUsable is also false for a null converter, so below this block the converter can be used
    // without a check. Dropping the stream first keeps a picture still under way from replacing
    // the black one later.
    if (!texture || previewsDisabled || !IsUsable(stream)) {
        if (converter)
            converter->Drop(stream);
        if (blackPicture)
            window->Post(*blackPicture);
        return GPU::kSuccess;
    }
    PixelBuffer* picture = nullptr;
    // The picture handed back belongs to an earlier frame than the texture passed in, and stays
    // null when there is none to show yet.
    const GPU::ErrorCode result = converter->ConvertLate(stream, texture, &picture);
    if (picture)
        window->Post(*picture);
    return result;
}

GPU::Texture2D* DisplayerD3D::PreviewTexture(int stream, const GPU::Picture& picture)
{
    GPU::PointwiseNode* node = picture.Pending();
    if (!node || !IsUsable(stream) || !node->GetTarget())
        return picture.Draw();
    // The size test lets neither side be larger and wants at least one smaller. For a 1920 by 1080
    // target, a 480 by 270 preview gets its own pass, while 1920 by 1080 or 400 by 1200 takes the
    // full-size drawing.
    const IntSize size = converters[stream]->size;
    const IntSize natural = node->GetTarget()->size;
    // Smaller previews only: a larger one costs less scaled from its pass.
    if (size.width > natural.width || size.height > natural.height ||
        (size.width == natural.width && size.height == natural.height))
        return node->Draw();
    // Targets are made on first use and kept for later frames.
    std::unique_ptr<GPU::RenderTarget2D>& target = m_previewTargets[stream][m_nextTarget[stream]];
    if (!target) {
        target.reset(GPU::CreateRenderTarget2D(renderer, size, GPU::kFormatARGB32, L"Preview"));
        // A target with its error flag set is thrown away, so the slot stays empty: this frame
        // falls back to the full-size drawing and the next one tries again.
        if (target && target->errorFlag)
            target.reset();
    }
    if (!target)
        return node->Draw();
    // Flips between 0 and 1, and only once a target exists, so a failed creation retries the same
    // slot.
    m_nextTarget[stream] ^= 1;
    node->DrawInto(target.get(), true);
    return target.get();
}

bool DisplayerD3D::OutputCoversPreviews() const
{
    // The stored answer exists only while PresentPictures runs; a bare Present or an outside call
    // to ShowsPreview asks afresh.
    return m_coversThisFrame ? *m_coversThisFrame : AskOutputCoversPreviews();
}

bool DisplayerD3D::AskOutputCoversPreviews() const
{
    const DisplayProperties& p = renderer->GetDisplayProperties();
    MonitorService* monitors = MonitorService::Get();
    // The window lookup comes last, so a windowed renderer never pays for it.
    return p.outputWindow && monitors && monitors->GetAdapterForWindow(masterHandle) == p.adapter;
}

bool DisplayerD3D::ShowsPreview(int deck) const
{
    const PreviewWindow* window = deck == 0 ? deckAWindow.get() : deckBWindow.get();
    return window && !previewsDisabled && IsUsable(deck + 1) && !OutputCoversPreviews();
}

GPU::ErrorCode DisplayerD3D::PresentPictures(const GPU::Picture& main, const GPU::Picture& deckA,
                                             const GPU::Picture& deckB)
{
    // Clears the answer on every return path, including the early one, so that it cannot leak into
    // a later bare Present.
    struct ForgetAtTheEnd {
        std::optional<bool>& answer;
        ~ForgetAtTheEnd() { answer.reset(); }
    } forget{m_coversThisFrame};
    // The counter starts at 0, so the first call always asks before m_lastCovers is used. With a
    // period of 4, for example, it runs 0, 1, 2, 3, 0 and an overlapped renderer asks at every
    // fourth call.
    if (!renderer->IsPresentationOverlapped() || m_picturesSinceAsked == 0)
        m_lastCovers = AskOutputCoversPreviews();
    m_picturesSinceAsked = (m_picturesSinceAsked + 1) % GPU::Renderer::kWindowCheckPeriod;
    // Has to be set before the calls to OutputCoversPreviews and ShowsPreview below, which all
    // read this one answer.
    m_coversThisFrame = m_lastCovers;
    GPU::PointwiseNode* mix = main.Pending();
    const IntSize backBuffer = renderer->GetBackBufferSize();
    if (mix && renderer->GetDisplayProperties().outputWindow && mix->GetTarget() &&
        mix->GetTarget()->size.width == backBuffer.width && mix->GetTarget()->size.height == backBuffer.height &&
        OutputCoversPreviews()) {
        // This path bypasses Present and its scaling surface, which is why the sizes had to match,
        // and why the converters are dropped here as well.
        mix->DrawInto(nullptr, false);
        for (int i = 0; i < 3; ++i)
            if (converters[i])
                converters[i]->Drop(i);
        return renderer->Present();
    }
    // The main output also goes to the back buffer at full screen; in a
    // window it is only the master preview.
    GPU::Texture2D* mainTexture = renderer->GetDisplayProperties().outputWindow ? main.Draw() : PreviewTexture(0, main);
    // A deck that is not shown is never drawn here; its null texture makes DrawPreview turn the
    // window black.
    return Present(mainTexture, ShowsPreview(0) ? PreviewTexture(1, deckA) : nullptr,
                   ShowsPreview(1) ? PreviewTexture(2, deckB) : nullptr);
}

GPU::ErrorCode DisplayerD3D::Present(GPU::Texture2D* mainTexture, GPU::Texture2D* deckATexture,
                                     GPU::Texture2D* deckBTexture)
{
    const DisplayProperties& p = renderer->GetDisplayProperties();
    if (p.outputWindow) {
        renderer->BeginSceneOnBackBuffer();
        GPU::GPUSurface* surface = GetSurface();
        if (mainTexture && surface) {
            // A main output of the back buffer's size is copied texel for
            // texel: the nearest texel is what the linear filter gives there.
            const IntSize backBuffer = renderer->GetBackBufferSize();
            const bool exact = mainTexture->size.width == backBuffer.width && mainTexture->size.height == backBuffer.height;
            const std::int32_t filter = exact ? GPU::kFilterPoint : GPU::kFilterLinear;
            if (GPU::Mapping* mapping = surface->GetMapping())
                mapping->SetFiltering(0, GPU::Filtering(filter, filter));
            surface->SetTexture(0, mainTexture);
            surface->Draw();
        } else {
            renderer->ClearColor(GPU::Color(0, 0, 0, 0));
        }
        renderer->EndScene();
        // Returns before the preview loop, so covered windows are not even posted a black picture.
        if (OutputCoversPreviews()) {
            // Previews that come back later start afresh, not with a stale frame.
            for (int i = 0; i < 3; ++i)
                if (converters[i])
                    converters[i]->Drop(i);
            return renderer->Present();
        }
    }

    GPU::ErrorCode firstFailure = GPU::kSuccess;
    GPU::Texture2D* textures[] = {mainTexture, deckATexture, deckBTexture};
    PreviewWindow* windows[] = {masterWindow.get(), deckAWindow.get(), deckBWindow.get()};
    for (int i = 0; i < 3; ++i) {
        const GPU::ErrorCode result = DrawPreview(i, textures[i], windows[i]);
        if (result == GPU::kErrDeviceLost)
            return result;
        if (result != GPU::kSuccess && firstFailure == GPU::kSuccess)
            firstFailure = result;
    }

    if (p.outputWindow) {
        const GPU::ErrorCode presented = renderer->Present();
        // A failed presentation outranks a preview's failure, which is reported only when the
        // frame itself was presented.
        if (presented != GPU::kSuccess)
            return presented;
    }
    return firstFailure;
}
