/*
 * Sets up enough of the engine to run effect processors without a window, and reads their output
 * back. Open installs services, picks a level and builds the renderer, then the objects made on
 * it; Close takes these down and is also the way out of a failed Open. Textures and targets handed
 * out stay owned here until Close. Reading back takes two conversions, one for the colours and one
 * for the alpha drawn as grey, which are then merged.
 */
#include "effects/offscreen/OffscreenHarness.h"

#include "core/Memory.h"
#include "core/files/Path.h"
#include "core/pixels/PixelBuffer.h"
#include "core/text/StringService.h"
#include "core/files/VexWxResourcesService.h"
#include "core/pixels/W32BlitterService.h"
#include "core/files/WXWSysFileSystem.h"
#include "effects/Processor.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/GPULevelService.h"
#include "gpu/GPUResourceService.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/targets/RenderTargetPool.h"
#include "gpu/Renderer.h"
#include "gpu/Service.h"
#include "gpu/textures/TextureToBitmapConverter.h"

#include <new>

namespace {

// Gives null for a surface that is not sound, so Open need only test the pointers.
std::unique_ptr<GPU::GPUSurface> PlainSurface(GPU::Renderer* renderer)
{
    std::unique_ptr<GPU::GPUSurface> surface(new (std::nothrow) GPU::GPUSurface(
        renderer, 1, GPU::MeshArraysConfiguration(true, false, {2}), Vector2(1, 1)));
    if (!GPU::IsSound(surface.get()))
        return nullptr;
    return surface;
}

// Maps each byte to 0 to 1: 0xFF800000 becomes red 128 / 255, about 0.5, green and blue 0, and
// alpha 1.
GPU::Color Unpack(std::uint32_t argb)
{
    return GPU::Color(float(argb >> 16 & 0xFF) / 255.0f, float(argb >> 8 & 0xFF) / 255.0f,
                      float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f);
}

} // namespace

// Installs an Implementation of the interface unless one is installed; true
// when it did.
template <class Interface, class Implementation> bool InstallMissing()
{
    // A service that is already there belongs to someone else. The false keeps its flag down, so
    // Uninstall leaves it in place.
    if (Interface::Get())
        return false;
    Interface::Install(new Implementation);
    return true;
}

OffscreenHarness::OffscreenHarness() = default;

OffscreenHarness::~OffscreenHarness()
{
    Close();
}

// Each flag is set as soon as its service is in, so after a failure part way Close can undo just
// what was done.
bool OffscreenHarness::Install(const HarnessOptions& options, std::string& error)
{
    m_installedMemory = InstallMissing<Memory, WXWMemory>();
    m_installedBlitter = InstallMissing<BlitterService, W32BlitterService>();
    m_installedStrings = InstallMissing<StringService, W32StringService>();
    m_installedFiles = InstallMissing<SysFileSystem, WXWSysFileSystem>();
    m_installedResources = InstallMissing<VexResourcesService, VexWxResourcesService>();
    // The empty wide literal joins with the macro's literal, making the folder name a wide string.
    const std::wstring folder = options.resourceFolder.empty() ? std::wstring(L"" PAVO_RESOURCE_FOLDER)
                                                               : options.resourceFolder;
    // Set on each Open, even when the resource service was already installed, so the folder asked
    // for applies.
    Path::SetAlias(L"res", folder);
    Path::SetAlias(L"shaders", folder + L"/Shaders/HLSL");
    // The GPU service comes from a function, not a class to construct, so InstallMissing does not
    // fit. The flag goes up before the error test, so that a service which reports an error is
    // still uninstalled by Close.
    if (!GPU::Service::Get()) {
        GPU::InstallServiceD3D();
        m_installedGpu = true;
    }
    if (!GPU::Service::Get() || GPU::Service::Get()->errorFlag) {
        error = "no GPU service";
        return false;
    }
    return true;
}

// Runs in the reverse order of Install, with the memory service last because the others may still
// return memory while they go. Clearing the flags makes a second call do nothing, which matters as
// Close runs at the start of Open and again in the destructor.
void OffscreenHarness::Uninstall()
{
    if (m_installedGpu)
        GPU::Service::Uninstall();
    if (m_installedResources)
        VexResourcesService::Uninstall();
    if (m_installedFiles)
        SysFileSystem::Uninstall();
    if (m_installedStrings)
        StringService::Uninstall();
    if (m_installedBlitter)
        BlitterService::Uninstall();
    if (m_installedMemory)
        Memory::Uninstall();
    m_installedGpu = m_installedResources = m_installedFiles = m_installedStrings = false;
    m_installedBlitter = m_installedMemory = false;
}

bool OffscreenHarness::Open(const HarnessOptions& options, std::string& error)
{
    // Opening twice is allowed: the first session's objects and services go before new ones are
    // made.
    Close();
    m_size = options.size;
    // Nothing is installed yet at this point, so this exit needs no Close.
    if (m_size.width <= 0 || m_size.height <= 0) {
        error = "the engine size must be at least 1 by 1";
        return false;
    }
    if (!Install(options, error)) {
        Close();
        return false;
    }
    GPULevelService* level = GPULevelService::GetInstance();
    if (!level || !level->DetectLevel(nullptr)) {
        error = "no usable GPU level";
        Close();
        return false;
    }
    // Detection has to come first, as forcing replaces its result; a negative option keeps the
    // detected level.
    if (options.level >= 0)
        level->ForceLevel(options.level);

    // The engine size, the display and the renderer all get the same size, which the converter and
    // the alpha target below share too.
    GPUEnginePreferencesService::GetInstance()->SetEngineSize(m_size);
    DisplayProperties display;
    display.width = m_size.width;
    display.height = m_size.height;
    m_renderer.reset(GPU::Service::Get()->CreateRenderer(display, m_size, GPU::RendererOptions()));
    if (!m_renderer) {
        error = "no off-screen renderer";
        Close();
        return false;
    }
    // The shared resources and the pool are made on the renderer, so they have to wait for it.
    GPUResourceService* resources = GPUResourceService::GetInstance();
    if (!resources->BuildColorTables() || !resources->CreateGpuResources(m_renderer.get())) {
        error = "the shared GPU resources could not be made";
        Close();
        return false;
    }
    RenderTargetPool::GetInstance()->Init(m_renderer.get(), m_size);

    m_converter.reset(GPU::CreateTextureToBitmapConverter(m_renderer.get(), m_size));
    m_alphaTarget.reset(GPU::CreateRenderTarget2D(m_renderer.get(), m_size, GPU::kFormatARGB32, L"Harness alpha"));
    m_alphaSurface = PlainSurface(m_renderer.get());
    m_copySurface = PlainSurface(m_renderer.get());
    if (!m_converter || m_converter->errorFlag || !m_alphaTarget || m_alphaTarget->errorFlag || !m_alphaSurface ||
        !m_copySurface) {
        error = "the read-back objects could not be made";
        Close();
        return false;
    }
    // Writes the texture's alpha into red, green and blue alike, so an alpha of 128 reads back as
    // the grey 0x808080.
    m_alphaSurface->GetMapping()->SetColorOperation(
        0, GPU::ColorOperation(GPU::kColorSelectArg1, GPU::kColorArgTextureAlpha, 0, 0));
    // Point filtering keeps neighbouring alpha values from being blended together.
    m_alphaSurface->GetMapping()->SetFiltering(0, GPU::Filtering(GPU::kFilterPoint, GPU::kFilterPoint));
    // The reference copy keeps the input's alpha too.
    m_copySurface->GetMapping()->SetAlphaOperation(
        0, GPU::AlphaOperation(GPU::kAlphaSelectArg1, GPU::kAlphaArgTexture, 0, 0));
    return true;
}

// The order matters: what was made on the renderer goes before it, and the renderer goes before
// the services. The null tests let this run after an Open that stopped early, or with no Open at
// all.
void OffscreenHarness::Close()
{
    if (RenderTargetPool* pool = RenderTargetPool::PeekInstance())
        pool->ReleaseAll();
    // The tables go too: a picture's memory returns through the memory
    // service, which Uninstall may take away before the singletons go.
    if (GPUResourceService* resources = GPUResourceService::PeekInstance()) {
        resources->ReleaseGpuResources();
        resources->ReleaseColorTables();
    }
    m_alphaSurface.reset();
    m_copySurface.reset();
    m_alphaTarget.reset();
    m_converter.reset();
    m_targets.clear();
    // Textures go before the pixel buffers they were made from.
    m_textures.clear();
    m_pictures.clear();
    m_renderer.reset();
    Uninstall();
}

// Gives -1 when there is no level service yet.
std::int32_t OffscreenHarness::GetLevel() const
{
    GPULevelService* level = GPULevelService::PeekInstance();
    return level ? level->GetLevel() : -1;
}

// The buffer is kept beside the texture, which was created from a pointer to it. Moving the owners
// into the vectors does not move the objects, so pointers returned earlier stay valid as more are
// added, until Close.
GPU::BitmapTexture2D* OffscreenHarness::AddTexture(const HarnessPicture& picture)
{
    if (!m_renderer)
        return nullptr;
    std::unique_ptr<PixelBuffer> buffer(PixelBuffer::Create(picture.width, picture.height, PixelKindBgra32, true));
    if (!buffer)
        return nullptr;
    CopyToPixelBuffer(picture, *buffer);
    std::unique_ptr<GPU::BitmapTexture2D> texture(GPU::CreateBitmapTexture2D(m_renderer.get(), buffer.get()));
    if (!texture)
        return nullptr;
    m_pictures.push_back(std::move(buffer));
    m_textures.push_back(std::move(texture));
    return m_textures.back().get();
}

GPU::RenderTarget2D* OffscreenHarness::AddTarget(std::uint32_t clear)
{
    if (!m_renderer)
        return nullptr;
    std::unique_ptr<GPU::RenderTarget2D> target(
        GPU::CreateRenderTarget2D(m_renderer.get(), m_size, GPU::kFormatARGB32, L"Harness target"));
    // A target that fails its first clear is dropped here and never reaches the list.
    if (!target || target->errorFlag || !Clear(target.get(), clear))
        return nullptr;
    m_targets.push_back(std::move(target));
    return m_targets.back().get();
}

bool OffscreenHarness::Clear(GPU::Texture2D* target, std::uint32_t argb)
{
    // A failed begin can still leave a scene open, which is ended here so that the next one can
    // start. The renderer is tested again because the first condition also holds when it is null.
    if (!m_renderer || m_renderer->BeginSceneOnTexture(target) != GPU::kSuccess) {
        if (m_renderer && m_renderer->IsInsideScene())
            m_renderer->EndScene();
        return false;
    }
    // The result is stored first so that the scene is ended even when the clear failed.
    const GPU::ErrorCode cleared = m_renderer->ClearColor(Unpack(argb));
    return m_renderer->EndScene() == GPU::kSuccess && cleared == GPU::kSuccess;
}

// Needs a successful Open before it. The closing calls run whether or not the processor drew, so a
// failed frame does not leave the next one inside an unfinished frame; the pool ends its frame
// last, after the renderer.
bool OffscreenHarness::RunFrame(Processor& processor, double time, GPU::Texture2D* output, GPU::Texture2D* input,
                                int parameterCount, const float* parameters)
{
    m_renderer->BeginFrame();
    processor.SetTimeForward(time);
    const bool drawn = processor.ProcessWithRenderer(output, input, parameterCount, parameters);
    processor.EndFrameForward();
    m_renderer->EndFrame();
    RenderTargetPool::GetInstance()->EndFrame();
    return drawn;
}

bool OffscreenHarness::CopyFrame(GPU::Texture2D* output, GPU::Texture2D* input)
{
    if (!m_renderer || m_renderer->BeginSceneOnTexture(output) != GPU::kSuccess) {
        if (m_renderer && m_renderer->IsInsideScene())
            m_renderer->EndScene();
        return false;
    }
    m_copySurface->SetTexture(0, input);
    m_copySurface->Draw();
    return m_renderer->EndScene() == GPU::kSuccess;
}

// The picture gets its own copy of the pixels, and is left alone when the conversion fails.
bool OffscreenHarness::Convert(GPU::Texture2D* texture, HarnessPicture& picture)
{
    PixelBuffer* buffer = nullptr;
    if (m_converter->Convert(texture, &buffer) != GPU::kSuccess || !buffer)
        return false;
    picture = CopyFromPixelBuffer(*buffer);
    return true;
}

// The texture must have the engine size, because the converter and the alpha target were made for
// it. The colours are written to the picture before the alpha pass, so its content counts only
// when the result is true.
bool OffscreenHarness::ReadBack(GPU::Texture2D* texture, HarnessPicture& picture)
{
    if (!m_renderer || !texture || texture->size.width != m_size.width || texture->size.height != m_size.height)
        return false;
    HarnessPicture alpha;
    if (!Convert(texture, picture))
        return false;
    if (m_renderer->BeginSceneOnTexture(m_alphaTarget.get()) != GPU::kSuccess) {
        m_renderer->EndScene();
        return false;
    }
    // With blending on, the grey would be mixed with what the target already holds.
    m_renderer->Enable(GPU::kStateAlphaBlending, false);
    m_alphaSurface->SetTexture(0, texture);
    m_alphaSurface->Draw();
    // Keeps the surface from pointing at the caller's texture after this call.
    m_alphaSurface->SetTexture(0, nullptr);
    // The scene has to end before its target is converted.
    if (m_renderer->EndScene() != GPU::kSuccess || !Convert(m_alphaTarget.get(), alpha))
        return false;
    // Both pictures have the same size, so one index serves both. The grey's low byte becomes the
    // top byte: colours 0xFF102030 with grey 0xFF808080 give 0x80102030.
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = (picture.pixels[i] & 0x00FFFFFFu) | (alpha.pixels[i] & 0xFFu) << 24;
    return true;
}
