/*
 * Supplies the textures that passes read and draw into: render targets, pictures or movies from
 * files, and shared audio textures. CreateGPUResources turns a description into GPU objects and
 * sets texture, a pointer that owns nothing. Pooled render targets make nothing there; they get
 * their target from Borrow before a frame and return it with GiveBack afterwards.
 */
#include "effects/shader/FXTexture.h"

#include "core/pixels/PixelBuffer.h"
#include "core/system/TimeService.h"
#include "core/Trace.h"
#include "effects/shader/FXAudioTextures.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/textures/BitmapTexture3D.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/targets/RenderTargetPool.h"
#include "gpu/Renderer.h"
#include "sources/VisualSource.h"
#include "sources/VisualSourceService.h"

#include <algorithm>
#include <utility>

namespace {

const std::uint32_t kFormatAlpha8 = 1;
const float kAudioTextureWidth = 512.0f;

// A target of the size, cleared to transparent black; null when it cannot
// be made.
std::unique_ptr<GPU::RenderTarget2D> MakeClearedTarget(GPU::Renderer* renderer, IntSize size, const wchar_t* name)
{
    std::unique_ptr<GPU::RenderTarget2D> target(GPU::CreateRenderTarget2D(renderer, size, GPU::kFormatARGB32, name));
    if (!target || target->errorFlag)
        return nullptr;
    // New contents are undefined. Processors are made between scenes; inside
    // one no other scene can begin, and the target stays as the device made it.
    if (!renderer->IsInsideScene()) {
        renderer->BeginSceneOnTexture(target.get());
        renderer->ClearColor(GPU::Color(0, 0, 0, 0));
        renderer->EndScene();
    }
    return target;
}

} // namespace

// inUse and texture keep their defaults instead of being copied. Otherwise the destructor of an
// audio copy would release a share it never took.
FXTexture::FXTexture(const FXTexture& other)
    : ShaderFXComponent(other),
      name(other.name),
      dimension(other.dimension),
      relativeSize(other.relativeSize),
      format(other.format),
      m_kind(other.m_kind)
{
    std::copy(std::begin(other.size), std::end(other.size), std::begin(size));
}

FXTexture_RenderTarget::FXTexture_RenderTarget(const FXTexture_RenderTarget& other)
    : FXTexture(other), doubleBuffered(other.doubleBuffered), privateTarget(other.privateTarget)
{
}

FXTexture_RenderTarget::~FXTexture_RenderTarget()
{
    // Returns a target that is still on loan; private targets are freed by their unique_ptr
    // members.
    GiveBack();
}

std::unique_ptr<FXTexture> FXTexture_RenderTarget::Clone() const
{
    return std::make_unique<FXTexture_RenderTarget>(*this);
}

int FXTexture_RenderTarget::CreateGPUResources(GPU::Renderer* renderer, int outputWidth, int outputHeight)
{
    // For a pooled target 0 means only that nothing had to be made; texture stays null until
    // Borrow.
    if (!IsPrivate())
        return 0;
    IntSize size;
    GetTargetSize(outputWidth, outputHeight, size.width, size.height);
    // Refused by name rather than left to the device, which would shrink it.
    if (const std::int32_t limit = renderer->GetCaps().TextureSizeMax;
        limit > 0 && (size.width > limit || size.height > limit)) {
        TraceLog(L"Render Target \"%ls\" of %dx%d is larger than the GPU allows (%dx%d)", name, size.width,
                 size.height, limit, limit);
        SetFailed();
        return -1;
    }
    m_front = MakeClearedTarget(renderer, size, L"FX Render texture");
    if (m_front && doubleBuffered)
        m_second = MakeClearedTarget(renderer, size, L"FX Render Target");
    // A double-buffered target needs both halves, so when one fails the other is dropped too.
    if (!m_front || (doubleBuffered && !m_second)) {
        m_front.reset();
        m_second.reset();
        SetFailed();
        return -1;
    }
    texture = m_front.get();
    // With a single buffer, samplers read the same target that passes draw into. With two,
    // samplers read m_front while passes draw into m_second, until Swap exchanges the roles.
    m_back = doubleBuffered ? m_second.get() : m_front.get();
    inUse = true;
    return 0;
}

// Pair each call with GiveBack, since m_back can remember only one loan.
void FXTexture_RenderTarget::Borrow()
{
    if (IsPrivate())
        return;
    RenderTargetPool* pool = RenderTargetPool::PeekInstance();
    m_back = pool ? pool->Acquire(L"Shader FX") : nullptr;
    texture = m_back;
}

void FXTexture_RenderTarget::GiveBack()
{
    // The test for m_back makes repeated calls harmless. IsPrivate must answer as it did in
    // Borrow, so the size and the flags must not change during a loan.
    if (IsPrivate() || !m_back)
        return;
    if (RenderTargetPool* pool = RenderTargetPool::PeekInstance())
        pool->Release(m_back);
    m_back = nullptr;
    texture = nullptr;
}

// Exchanges the two pointers and copies no pixels. Ownership stays with m_front and m_second, so
// after one swap texture points to m_second, and after two to m_front again.
void FXTexture_RenderTarget::Swap()
{
    if (!IsPrivate() || !doubleBuffered || !m_back)
        return;
    GPU::RenderTarget2D* front = m_back;
    m_back = static_cast<GPU::RenderTarget2D*>(texture);
    texture = front;
}

bool FXTexture_RenderTarget::IsPrivate() const
{
    if (privateTarget || doubleBuffered)
        return true;
    // Covering the whole output is written as 1 by 1 for a relative size and 0 by 0 for an
    // absolute one. A relative 0.5 by 1 is therefore private, and so is an absolute 256 by 0.
    if (relativeSize)
        return size[0] != 1.0f || size[1] != 1.0f;
    return size[0] != 0.0f || size[1] != 0.0f;
}

void FXTexture_RenderTarget::GetTargetSize(int width, int height, int& targetWidth, int& targetHeight) const
{
    // Fractions of a pixel are cut off and the result never exceeds the output: 0.5 of 1023 gives
    // 511, and 1.5 of 1000 is held at 1000.
    if (relativeSize) {
        targetWidth = std::min(width, static_cast<int>(size[0] * static_cast<float>(width)));
        targetHeight = std::min(height, static_cast<int>(size[1] * static_cast<float>(height)));
        return;
    }
    // A side of 0 takes the output's: 256 by 0 on a 1920 by 1080 output gives 256 by 1080.
    // Absolute sizes are not held to the output.
    targetWidth = size[0] == 0.0f ? width : static_cast<int>(size[0]);
    targetHeight = size[1] == 0.0f ? height : static_cast<int>(size[1]);
}

FXTexture_FromFile::FXTexture_FromFile(const FXTexture_FromFile& other) : FXTexture(other), path(other.path) {}

FXTexture_FromFile::~FXTexture_FromFile()
{
    Free();
}

std::unique_ptr<FXTexture> FXTexture_FromFile::Clone() const
{
    return std::make_unique<FXTexture_FromFile>(*this);
}

void FXTexture_FromFile::Free()
{
    // The upload shows the source's frame: it goes first.
    m_upload.reset();
    texture = nullptr;
    if (m_source) {
        // Only this texture uses the source; a failed first use counts none.
        if (m_source->GetReferenceCount() > 0)
            m_source->Release();
        m_source->CloseIfOpen();
        delete m_source;
        m_source = nullptr;
    }
    inUse = false;
}

int FXTexture_FromFile::CreateGPUResources(GPU::Renderer* renderer, int, int)
{
    // Starting from nothing lets a repeated call replace the earlier source and upload without
    // leaking them.
    Free();
    // Kept for GetTexture, which needs a renderer to fetch the frames of a movie.
    m_renderer = renderer;
    Path file(path);
    // At the picture's own size, without touching the sizers that other
    // threads' opens read.
    m_source = VisualSourceService::GetInstance()->CreateSource(file, false);
    if (!m_source)
        return -1;
    const bool acquired = m_source->Acquire(true);
    // The lock is held until the upload has been made from the frame.
    m_source->LockFrame();
    PixelBuffer* frame = acquired ? m_source->GetFrame() : nullptr;
    // Without a frame, or with a dimension other than 2 or 3, m_upload stays null and the check
    // after the unlock reports the failure.
    if (frame && dimension == 2) {
        m_upload.reset(GPU::CreateBitmapTexture2DWithFormat(renderer, frame, GPU::kFormatRGB32));
    } else if (frame && dimension == 3) {
        const IntSize3 volume(static_cast<std::int32_t>(size[0]), static_cast<std::int32_t>(size[1]),
                              static_cast<std::int32_t>(size[2]));
        m_upload.reset(GPU::CreateBitmapTexture3D(renderer, frame, volume, GPU::kFormatRGB32, 0));
    }
    m_source->UnlockFrame();
    if (!m_upload || m_upload->errorFlag) {
        Free();
        SetFailed();
        return -1;
    }
    texture = m_upload.get();
    inUse = true;
    return 0;
}

GPU::Texture* FXTexture_FromFile::GetTexture()
{
    // After a failed open there is no source, and texture is null as well. Still pictures return
    // the upload made once in CreateGPUResources.
    if (!m_source || (m_source->GetKind() != VisualKindMovie && m_source->GetKind() != VisualKindFlash))
        return texture;
    TimeService* time = TimeService::GetInstance();
    // One lock spans the tick and the fetch, so the texture is taken for the time just set.
    m_source->LockFrame();
    m_source->Tick(time->GetTime(), false);
    GPU::Texture* frame = m_source->GetTexture(m_renderer);
    m_source->UnlockFrame();
    return frame;
}

// The name given here is the one passes use to refer to the texture.
FXTexture_Audio::FXTexture_Audio(Kind kind, const wchar_t* textureName) : FXTexture(kind)
{
    name = textureName;
    size[0] = kAudioTextureWidth;
    size[1] = 1.0f;
    format = kFormatAlpha8;
}

FXTexture_Audio::~FXTexture_Audio()
{
    // inUse marks a share actually taken, so an instance that never acquired one, such as a fresh
    // clone, releases nothing.
    if (inUse)
        ReleaseAudioTexture(GetKind());
}

int FXTexture_Audio::CreateGPUResources(GPU::Renderer* renderer, int, int)
{
    // Each instance holds at most one share. A second acquire would raise the user count twice,
    // while the destructor lowers it only once.
    if (inUse)
        return 0;
    texture = AcquireAudioTexture(GetKind(), renderer);
    if (!texture) {
        SetFailed();
        return -1;
    }
    inUse = true;
    return 0;
}

std::unique_ptr<FXTexture> FXTexture_WaveForm::Clone() const
{
    return std::make_unique<FXTexture_WaveForm>(*this);
}

std::unique_ptr<FXTexture> FXTexture_Spectrum::Clone() const
{
    return std::make_unique<FXTexture_Spectrum>(*this);
}

FXTextureList::FXTextureList()
{
    // Constructing the two entries fills in descriptions only; the shared audio textures are
    // acquired later, in CreateGPUResources.
    Add(std::make_unique<FXTexture_WaveForm>());
    Add(std::make_unique<FXTexture_Spectrum>());
}
