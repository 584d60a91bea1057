/*
 * Runs one drawing step of a generator. Parse must succeed first, because the later calls use the
 * processor without testing it; CreateGPUResources then stores the renderer, and Start prepares
 * what a copy of the target needs. Process chooses between drawing directly and drawing with a
 * copy standing in for the target. TakeCopy and DrawInto each open and close their own scene, one
 * after the other.
 */
#include "generators/GeneratorPass.h"

#include "core/Trace.h"
#include "core/xml/XmlNode.h"
#include "generators/GeneratorModule.h"
#include "generators/GeneratorModuleLibrary.h"
#include "generators/GeneratorRenderTarget.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/targets/RenderTargetPool.h"
#include "gpu/Renderer.h"

#include <new>

GeneratorPass::GeneratorPass(GeneratorModule* module, GeneratorModuleProcessor* processor,
                             GeneratorRenderTarget* target)
    : m_module(module), m_processor(processor), m_target(target)
{
}

namespace {

// The list must not be null, unlike those given to the parameter service; the first exact match
// wins.
GeneratorRenderTarget* FindRenderTarget(const std::wstring& name, GeneratorTextureList* renderTargets)
{
    IteratorPtr<GeneratorTexture> it(renderTargets->CreateIterator());
    for (; !it->IsDone(); it->Next())
        if (it->Current()->GetName() == name)
            return static_cast<GeneratorRenderTarget*>(it->Current()); // the list holds render targets only
    return nullptr;
}

} // namespace

bool GeneratorPass::Parse(const XmlElement* element, GeneratorTextureList* pictures,
                          GeneratorTextureList* renderTargets, GeneratorCameraList* cameras)
{
    const wchar_t* moduleName = element->Attribute(L"module");
    if (!moduleName) {
        TraceLog(L"GENERATORS : no module attribute found");
        return false;
    }
    m_module = GeneratorModuleLibrary::GetInstance()->FindModule(moduleName);
    if (!m_module) {
        TraceLog(L"GENERATORS : the module %ls doesn't exist", moduleName);
        return false;
    }
    const wchar_t* targetName = element->Attribute(L"target");
    m_target = FindRenderTarget(targetName ? targetName : GeneratorRenderTarget::kMainName, renderTargets);
    if (!m_target) {
        TraceLog(L"GENERATORS : bad target");
        return false;
    }
    m_processor.reset(m_module->CreateProcessor());
    if (!m_processor)
        return false;
    // The lists go in before the parameters, because modules resolve texture and camera names
    // inside SetParameter; with null lists each of those look-ups would fail.
    m_processor->SetLists(pictures, renderTargets, cameras);
    if (!m_processor->SetParameters(element))
        return false;

    m_clean = false;
    if (const wchar_t* clean = element->Attribute(L"clean")) {
        const std::wstring text = clean;
        if (m_cleanColour.Parse(text)) {
            m_clean = true;
        } else if (text == L"true") {
            // No number was read from "true": the colour is still opaque black.
            m_clean = true;
        }
    }
    return true;
}

GeneratorPass::~GeneratorPass()
{
    m_copySurface.reset();
    m_twin.reset();
}

bool GeneratorPass::CreateGPUResources(GPU::Renderer* renderer)
{
    m_renderer = renderer;
    return m_processor->CreateGPUResources(renderer);
}

void GeneratorPass::ReleaseGPUResources()
{
    m_copySurface.reset();
    m_twin.reset();
    m_processor->ReleaseGPUResources();
}

// Compares objects, not names: FindTexture records what it resolved. When a picture has the
// target's name, the picture is what was recorded, so the pass does not count as reading its own
// target.
bool GeneratorPass::ReadsOwnTarget() const
{
    return m_target && m_processor->ReadsTexture(m_target);
}

bool GeneratorPass::Start(double time)
{
    m_copySurface.reset();
    m_twin.reset();
    if (ReadsOwnTarget() && m_renderer) {
        std::unique_ptr<GPU::GPUSurface> surface(new (std::nothrow) GPU::GPUSurface(
            m_renderer, 1, GPU::MeshArraysConfiguration(false, false, {2}), Vector2(1, 1)));
        if (!surface || surface->errorFlag || !surface->GetMapping() || surface->GetMapping()->errorFlag)
            return false;
        // Point sampling keeps the copy exact texel for texel.
        surface->GetMapping()->SetFiltering(0, GPU::Filtering(GPU::kFilterPoint, GPU::kFilterPoint));
        m_copySurface = std::move(surface);
        if (m_target->IsPrivate()) {
            // The twin takes its size from the target's live texture, so a private target that is
            // read must be started before this pass.
            GPU::RenderTarget2D* target = m_target->GetRenderTarget();
            if (!target)
                return false;
            m_twin.reset(GPU::CreateRenderTarget2D(m_renderer, target->size, GPU::kFormatARGB32, L"Generator texture"));
            if (!m_twin || m_twin->errorFlag)
                return false;
        }
    }
    // The processor starts last, so a copy that cannot be prepared fails the start before the
    // module has begun anything.
    return m_processor->Start(time);
}

void GeneratorPass::Stop()
{
    m_copySurface.reset();
    m_twin.reset();
    m_processor->Stop();
}

// Draws the target's present picture into a second texture. A pool copy belongs to the caller, who
// must release it; a twin stays with the pass.
GPU::RenderTarget2D* GeneratorPass::TakeCopy(GPU::RenderTarget2D* target)
{
    if (!m_copySurface)
        return nullptr;
    // A twin is made once per Start, while a pool target is borrowed for this one pass.
    GPU::RenderTarget2D* copy = m_target->IsPrivate() ? m_twin.get() : RenderTargetPool::GetInstance()->Acquire(L"Generator");
    if (!copy)
        return nullptr;
    const bool begun = m_renderer->BeginSceneOnTexture(copy) == GPU::kSuccess;
    if (begun) {
        m_copySurface->SetTexture(0, target);
        m_copySurface->Draw();
        // The target is about to be drawn into, so the surface must not keep it set as its source.
        m_copySurface->SetTexture(0, nullptr);
    }
    // Called even after a refused begin, since the renderer counts that scene as open too.
    m_renderer->EndScene();
    if (!begun) {
        // The caller only sees null and could not give the pool target back, so it is released
        // here.
        if (!m_target->IsPrivate())
            RenderTargetPool::GetInstance()->Release(copy);
        return nullptr;
    }
    return copy;
}

void GeneratorPass::Process(double time)
{
    GPU::RenderTarget2D* target = m_target ? m_target->GetRenderTarget() : nullptr;
    // The pass opens scenes of its own, so it does not draw when one is already open.
    if (!target || !m_renderer || m_renderer->IsInsideScene())
        return;
    if (!ReadsOwnTarget()) {
        DrawInto(time, target);
        return;
    }
    GPU::RenderTarget2D* copy = TakeCopy(target);
    if (!copy)
        return;
    m_target->SetReadStandIn(copy);
    DrawInto(time, target);
    m_target->SetReadStandIn(nullptr);
    if (!m_target->IsPrivate())
        RenderTargetPool::GetInstance()->Release(copy);
}

void GeneratorPass::DrawInto(double time, GPU::RenderTarget2D* target)
{
    if (m_renderer->BeginSceneOnTexture(target) != GPU::kSuccess) {
        // The renderer counts a refused scene as open.
        m_renderer->EndScene();
        return;
    }
    try {
        if (m_clean) {
            const Vector4 colour = m_cleanColour.GetColor();
            m_renderer->ClearColor(GPU::Color(colour.x, colour.y, colour.z, colour.w));
        }
        // Depth is cleared even when the colour is kept: the pass draws over the earlier picture
        // without being hidden by the depth an earlier pass left.
        m_renderer->ClearDepth(1.0f);
        m_processor->Render(time, target);
    } catch (...) {
        TraceDebug(L"Got exception in GeneratorPass Process");
    }
    m_renderer->EndScene();
}
