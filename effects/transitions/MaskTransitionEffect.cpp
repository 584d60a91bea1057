#include "effects/transitions/MaskTransitionEffect.h"

#include "core/pixels/BlitterService.h"
#include "core/files/Path.h"
#include "core/pixels/PixelBuffer.h"
#include "core/system/TimeService.h"
#include "core/Trace.h"
#include "effects/ProcessorTools.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/GPULevelService.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/Renderer.h"
#include "sources/VisualSource.h"
#include "sources/VisualSourceService.h"

#include <cmath>
#include <new>

namespace {

struct MaskTable {
    const wchar_t* name;
    const wchar_t* file;
    double k;
    double c;
};

const MaskTable kMasks[] = {
    {L"Circular Mask", L"res:bitmaps/transition/circle_mask.jpg", 10, 0.22},
    {L"Smooth Circular Mask", L"res:bitmaps/transition/smooth_circle_mask.jpg", 10, 0.27},
    {L"Rectangular Mask", L"res:bitmaps/transition/rectangle_mask.jpg", 6, 0.05},
    {L"Smooth Rectangular Mask", L"res:bitmaps/transition/smooth_rectangle_mask.jpg", 6, 0.085},
};

const MaskTable& Mask(std::uint32_t kind)
{
    return kMasks[kind <= MaskSmoothRectangular ? kind : MaskCircular];
}

// The first frame of a still: acquired, stepped once to the program time.
PixelBuffer* FirstFrame(VisualSource& source)
{
    source.Acquire(true);
    TimeService* time = TimeService::GetInstance();
    source.Tick(time ? time->GetTime() : 0.0, true);
    return source.GetFrame();
}

// Each side as the card takes textures.
IntSize TextureSize(const PixelBuffer& frame)
{
    GPULevelService* level = GPULevelService::GetInstance();
    if (!level)
        return IntSize(frame.GetWidth(), frame.GetHeight());
    return IntSize(level->ClampTextureSize(frame.GetWidth()), level->ClampTextureSize(frame.GetHeight()));
}

} // namespace

MaskTransitionEffect::MaskTransitionEffect(std::uint32_t kind)
    : TransitionEffect(TranslatedName(Mask(kind).name), 0), m_kind(kind <= MaskSmoothRectangular ? kind : MaskCircular)
{
}

MaskTransitionEffect::~MaskTransitionEffect() = default;

const wchar_t* MaskTransitionEffect::GetMaskFile() const
{
    return Mask(m_kind).file;
}

float MaskTransitionEffect::MaskOffset(std::uint32_t kind, float x)
{
    const MaskTable& mask = Mask(kind);
    return float(mask.c - std::exp(mask.k * (0.5 - double(x))));
}

bool MaskTransitionEffect::ReadMask(GPU::Renderer* renderer)
{
    Path path(GetMaskFile(), true);
    VisualSourceService* service = VisualSourceService::GetInstance();
    VisualSource* source = service ? service->CreateSource(path, false) : nullptr;
    if (!source) {
        TraceDebug(L"Transition mask %ls cannot be opened\n", GetMaskFile());
        return false;
    }
    const PixelBuffer* frame = FirstFrame(*source);
    const wchar_t* problem = nullptr;
    std::unique_ptr<PixelBuffer> scaled;
    if (!frame) {
        problem = L"has no frame";
    } else if (frame->GetBytesPerPixel() != 4) {
        problem = L"does not have 4-byte pixels";
    } else {
        const IntSize size = TextureSize(*frame);
        scaled.reset(PixelBuffer::Create(size.width, size.height, frame->GetPixelKind(), true));
        m_maskPicture.reset(scaled ? PixelBuffer::Create(size.width, size.height, PixelKindGray8, true) : nullptr);
        BlitterService* blitter = BlitterService::Get();
        if (!scaled || !m_maskPicture || !blitter) {
            problem = L"cannot be copied into a buffer";
        } else {
            blitter->Convert(frame, scaled.get());
            for (std::int32_t y = 0; y < size.height; ++y) {
                const std::uint8_t* in = scaled->GetRow(y);
                std::uint8_t* out = m_maskPicture->GetRow(y);
                for (std::int32_t x = 0; x < size.width; ++x)
                    out[x] = in[4 * x + 2];
            }
        }
    }
    source->Release();
    source->CloseIfOpen();
    delete source;
    if (problem) {
        m_maskPicture.reset();
        TraceDebug(L"Transition mask %ls %ls\n", GetMaskFile(), problem);
        return false;
    }
    m_maskTexture.reset(GPU::CreateBitmapTexture2D(renderer, m_maskPicture.get()));
    return true;
}

// The mask surface takes its alpha from the mask on stage 0, clamped so that
// the mask's edge repeats beyond it, and its colour from the mix on stage 1.
bool MaskTransitionEffect::CreateSurfaces(GPU::Renderer* renderer)
{
    m_plainSurface = CreateFullTargetSurface(renderer, false);
    m_maskSurface.reset(new (std::nothrow) GPU::GPUSurface(
        renderer, 2, GPU::MeshArraysConfiguration(false, false, {2, 2}), Vector2(1, 1)));
    if (!m_plainSurface || !GPU::IsSound(m_maskSurface.get()))
        return false;
    GPU::Mapping* mapping = m_maskSurface->GetMapping();
    mapping->SetAlphaOperation(0, GPU::AlphaOperation(GPU::kAlphaSelectArg1, GPU::kAlphaArgTexture, 0, 0));
    mapping->SetAddressing(0, GPU::Addressing(GPU::kAddressClamp, GPU::kAddressClamp, GPU::kAddressClamp));
    mapping->SetAlphaOperation(1, GPU::AlphaOperation(GPU::kAlphaSelectArg1, GPU::kAlphaArgCurrent, 0, 0));
    mapping->SetColorOperation(1, kTextureColor);
    return true;
}

bool MaskTransitionEffect::CreateGPUResources(GPU::Renderer* renderer)
{
    if (!ReadMask(renderer))
        return false;
    if (!CreateSurfaces(renderer))
        return false;
    m_mixTarget = CreateWorkTarget(renderer, L"Transition render target");
    if (!m_mixTarget)
        return false;
    m_lastPosition = -1;
    return true;
}

void MaskTransitionEffect::ReleaseGPUResources()
{
    m_maskTexture.reset();
    m_maskPicture.reset();
    m_plainSurface.reset();
    m_maskSurface.reset();
    m_mixTarget.reset();
}

// The surface's corners carry the coordinates (0,0), (0,1), (1,0), (1,1):
// each 0 becomes v and each 1 becomes 1 − v.
void MaskTransitionEffect::WriteMaskCoordinates(float v)
{
    static const float kCorners[8] = {0, 0, 0, 1, 1, 0, 1, 1};
    GPU::Mesh* mesh = m_maskSurface->GetMesh();
    float* coordinates = mesh->GetTextureCoordinates(0);
    for (int i = 0; i < 8; ++i)
        coordinates[i] = kCorners[i] == 0 ? v : 1 - v;
    mesh->UpdateTextureCoordinates(0);
}

bool MaskTransitionEffect::Render(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* a,
                                  GPU::Texture2D* b, float position, Vector2, Vector2)
{
    // Not set up: the engine does not start then, so there is nothing to draw.
    if (!m_maskSurface || !m_plainSurface || !m_mixTarget)
        return true;
    if (position != m_lastPosition) {
        if (position != 1.0f)
            WriteMaskCoordinates(MaskOffset(m_kind, position));
        m_lastPosition = position;
    }
    if (position == 1.0f) {
        DrawCrossFade(renderer, output, a, b, 0, 1);
        return true;
    }
    DrawCrossFade(renderer, m_mixTarget.get(), a, b, 0, 1);
    renderer->BeginSceneOnTexture(output);
    renderer->Enable(GPU::kStateDepthTest, false);
    if (a) {
        renderer->SetBlending(kReplaceBlending);
        DrawTexture(*m_plainSurface, a);
    } else {
        renderer->ClearColor(GPU::Color(0, 0, 0, 1));
    }
    renderer->SetBlending(kOverBlending);
    m_maskSurface->SetTexture(0, m_maskTexture.get());
    m_maskSurface->SetTexture(1, m_mixTarget.get());
    m_maskSurface->Draw();
    renderer->EndScene();
    return true;
}
