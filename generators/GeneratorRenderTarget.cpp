/*
 * Gives a generator a texture to draw into, in one of two ways. A private target gets its texture
 * in Start and keeps it until Stop; a shared one borrows from the pool between AcquireShared and
 * ReleaseShared, and its Start does nothing. Parse decides which kind it is. A private texture may
 * itself come from the pool, so a flag records whether Stop gives it back or deletes it.
 */
#include "generators/GeneratorRenderTarget.h"

#include "core/Trace.h"
#include "core/xml/XmlNode.h"
#include "generators/NumberList.h"

#include "gpu/GPULevelService.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/targets/RenderTargetPool.h"
#include "gpu/Renderer.h"
#include "gpu/display/VisualSizer.h"
#include "sources/VisualSource.h"
#include "sources/VisualSourceService.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// A percentage of an output side, without overflow: a file may ask for
// "2147483647%".
std::int32_t PercentOf(std::int32_t side, std::int32_t percent)
{
    // The division drops the fraction: 50 percent of 1081 is 540. 1920 at 2147483647 percent comes
    // to 41231686022, which is then clamped to 2147483647.
    const std::int64_t value = std::int64_t(side) * std::int64_t(percent) / 100;
    return std::int32_t(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

} // namespace

GeneratorRenderTarget::GeneratorRenderTarget(std::wstring name) : GeneratorTexture2D(std::move(name))
{
    m_size = IntSize(100, 100);
}

bool GeneratorRenderTarget::Parse(const XmlElement* element)
{
    const wchar_t* name = element->Attribute(L"name");
    if (!name) {
        TraceLog(L"GENERATORS : no \"name\" attribute found");
        return false;
    }
    m_name = name;

    const wchar_t* sizeText = element->Attribute(L"size");
    const std::wstring size = sizeText ? sizeText : L"100%,100%";
    std::int32_t width = 0, height = 0;
    // Percentages are tried before pixels, and both sides must use the same form. "50%,25%" with a
    // 1920 by 1080 back buffer later becomes 960 by 270, before clamping and the sizer.
    if (ReadInts(size, {&width, &height}, L"%") == 2) {
        m_inPercent = true;
    } else if (ReadInts(size, {&width, &height}) == 2) {
        m_inPercent = false;
    } else {
        TraceLog(L"GENERATORS : size expression isn't correct");
        return false;
    }
    m_size = IntSize(width, height);

    m_isPrivate = false;
    if (const wchar_t* isPrivate = element->Attribute(L"private")) {
        const std::wstring text = isPrivate;
        if (text == L"true") {
            m_isPrivate = true;
        } else if (text != L"false") {
            TraceLog(L"GENERATORS : private expression isn't correct");
            return false;
        }
    }
    // Only a target of the full output size can be shared; any other size makes it private, even
    // when the file says private="false".
    if (!m_inPercent || width != 100 || height != 100)
        m_isPrivate = true;
    return true;
}

GeneratorRenderTarget::~GeneratorRenderTarget()
{
    GeneratorRenderTarget::Stop();
}

GPU::RenderTarget2D* GeneratorRenderTarget::GetRenderTarget() const
{
    // Only render targets are ever stored here.
    return static_cast<GPU::RenderTarget2D*>(m_texture);
}

IntSize GeneratorRenderTarget::ComputePixelSize() const
{
    IntSize size = m_size;
    // Without a renderer a percentage would pass through as if it were pixels, so StartBytes and
    // Start test m_renderer before calling.
    if (m_inPercent && m_renderer) {
        const IntSize output = m_renderer->GetBackBufferSize();
        size = IntSize(PercentOf(output.width, m_size.width), PercentOf(output.height, m_size.height));
    }
    const GPULevelService* level = GPULevelService::GetInstance();
    size = IntSize(level->ClampTextureSize(size.width), level->ClampTextureSize(size.height));
    // The sizer works on the clamped size and changes it in place; the result is what Start
    // creates and StartBytes counts.
    if (VisualSizer* sizer = VisualSourceService::GetInstance()->GetSizer(VisualKindGenerated))
        sizer->Adjust(size.width, size.height);
    return size;
}

namespace {

// Four bytes a pixel; sides of up to 2^31 keep the product far inside 64
// bits, and so does a sum of a few of them.
std::int64_t BytesOf(IntSize size)
{
    if (size.width <= 0 || size.height <= 0)
        return 0;
    // 1920 by 1080 gives 8294400. The cap on the pixel count keeps the result at or below 2^52.
    return 4 * std::min<std::int64_t>(std::int64_t(size.width) * size.height, std::int64_t(1) << 50);
}

} // namespace

std::int64_t GeneratorRenderTarget::DeclaredBytes() const
{
    // Counts the size as written, before clamping and the sizer. Percentages give 0, because their
    // pixels depend on the renderer's back buffer.
    return m_isPrivate && !m_inPercent ? BytesOf(m_size) : 0;
}

std::int64_t GeneratorRenderTarget::StartBytes() const
{
    return m_isPrivate && m_renderer ? BytesOf(ComputePixelSize()) : 0;
}

bool GeneratorRenderTarget::Start()
{
    if (!m_isPrivate)
        return true;
    Stop();
    if (!m_renderer)
        return false;
    const IntSize size = ComputePixelSize();
    if (size.width <= 0 || size.height <= 0)
        return false;
    RenderTargetPool* pool = RenderTargetPool::PeekInstance();
    GPU::RenderTarget2D* target = nullptr;
    // A pool target can replace a new one only with the same renderer and exactly the computed
    // size.
    if (pool && pool->GetRenderer() == m_renderer && pool->GetTargetSize() == size)
        target = pool->AcquireKept(L"Generator");
    m_fromPool = target != nullptr;
    if (!target)
        target = GPU::CreateRenderTarget2D(m_renderer, size, GPU::kFormatARGB32, L"Generator texture");
    // Stored before the error test, so that Stop also disposes of a target that was created with
    // an error.
    m_texture = target;
    if (!target || target->errorFlag)
        return false;
    // A pool target may still hold an earlier picture, and a pass that does not clean draws over
    // whatever is there, so the target begins as opaque black.
    m_renderer->BeginSceneOnTexture(target);
    m_renderer->ClearColor(GPU::Color(0, 0, 0, 1));
    m_renderer->ClearDepth(1.0f);
    m_renderer->EndScene();
    return true;
}

void GeneratorRenderTarget::Stop()
{
    if (m_isPrivate) {
        if (!m_fromPool)
            delete m_texture;
        else if (RenderTargetPool* pool = RenderTargetPool::PeekInstance())
            pool->Release(GetRenderTarget());
        m_texture = nullptr;
        m_fromPool = false;
    } else {
        ReleaseShared();
    }
}

void GeneratorRenderTarget::ReleaseGPUResources()
{
    // A texture from the pool is forgotten before the base class releases its resources, because
    // it is not this object's to delete.
    if (m_fromPool) {
        m_texture = nullptr;
        m_fromPool = false;
    }
    GeneratorTexture2D::ReleaseGPUResources();
}

void GeneratorRenderTarget::AcquireShared()
{
    // The target with the main name takes nothing from the pool here, and a private one already
    // has its texture from Start.
    if (!m_isPrivate && m_name != kMainName)
        m_texture = RenderTargetPool::GetInstance()->Acquire(L"Generator");
}

void GeneratorRenderTarget::ReleaseShared()
{
    if (m_isPrivate)
        return;
    RenderTargetPool* pool = RenderTargetPool::PeekInstance();
    if (m_texture && pool)
        pool->Release(GetRenderTarget());
    // Cleared so that a second call does not give the same texture back twice.
    m_texture = nullptr;
}
