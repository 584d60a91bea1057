#include "generators/GeneratorRenderTarget.h"

#include "gpu/GPULevelService.h"
#include "gpu/RenderTarget2D.h"
#include "gpu/RenderTargetPool.h"
#include "gpu/Renderer.h"
#include "gpu/VisualSizer.h"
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
    const std::int64_t value = std::int64_t(side) * std::int64_t(percent) / 100;
    return std::int32_t(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

} // namespace

GeneratorRenderTarget::GeneratorRenderTarget(std::wstring name) : GeneratorTexture2D(std::move(name))
{
    m_size = IntSize(100, 100);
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
    if (m_inPercent && m_renderer) {
        const IntSize output = m_renderer->GetBackBufferSize();
        size = IntSize(PercentOf(output.width, m_size.width), PercentOf(output.height, m_size.height));
    }
    const GPULevelService* level = GPULevelService::GetInstance();
    size = IntSize(level->ClampTextureSize(size.width), level->ClampTextureSize(size.height));
    if (VisualSizer* sizer = VisualSourceService::GetInstance()->GetSizer(VisualKindGenerated))
        sizer->Adjust(size.width, size.height);
    return size;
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
    GPU::RenderTarget2D* target = GPU::CreateRenderTarget2D(m_renderer, size, GPU::kFormatARGB32, L"Generator texture");
    m_texture = target;
    if (!target || target->errorFlag)
        return false;
    m_renderer->BeginSceneOnTexture(target);
    m_renderer->ClearColor(GPU::Color(0, 0, 0, 1));
    m_renderer->ClearDepth(1.0f);
    m_renderer->EndScene();
    return true;
}

void GeneratorRenderTarget::Stop()
{
    if (m_isPrivate) {
        delete m_texture;
        m_texture = nullptr;
    } else {
        ReleaseShared();
    }
}

void GeneratorRenderTarget::AcquireShared()
{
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
    m_texture = nullptr;
}
