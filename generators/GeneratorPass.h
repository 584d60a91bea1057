// One step of a generator's frame: a module processor drawing into one
// render target, which the pass may clear first. A module that also reads
// the target it draws into samples a copy of it taken at the start of the
// pass, since the GPU leaves a draw from its own target undefined: the copy
// is a pool target for a shared target, and a twin made at Start for a
// private one.
#pragma once

#include "generators/GeneratorColor.h"
#include "generators/GeneratorParameterService.h"

#include <memory>

class GeneratorModule;
class GeneratorModuleProcessor;
class GeneratorRenderTarget;

namespace GPU {
class GPUSurface;
class RenderTarget2D;
class Renderer;
} // namespace GPU

class GeneratorPass {
public:
    // Without module, processor or target until Parse finds them.
    GeneratorPass() : GeneratorPass(nullptr, nullptr, nullptr) {}
    // module: the library's, not owned; processor: owned; target: the
    // generator's, not owned.
    GeneratorPass(GeneratorModule* module, GeneratorModuleProcessor* processor, GeneratorRenderTarget* target);
    virtual ~GeneratorPass();
    GeneratorPass(const GeneratorPass&) = delete;
    GeneratorPass& operator=(const GeneratorPass&) = delete;

    // A `pass` element against the generator's lists (not owned, kept by the
    // processor): its `module` from the module library, its `target` among
    // the render targets only ("mainRenderTarget" when absent), a processor
    // with the pass's parameters, and its `clean`: a colour, or "true" for
    // opaque black; "false" and any other text leave clearing off. False for
    // a refused pass; a missing module attribute, an unknown module and an
    // unknown target are logged.
    bool Parse(const XmlElement* element, GeneratorTextureList* pictures, GeneratorTextureList* renderTargets,
               GeneratorCameraList* cameras);

    bool CreateGPUResources(GPU::Renderer* renderer);
    void ReleaseGPUResources();
    // The processor's Start; the copy's twin too when the module reads a
    // private target (false when it cannot be made).
    bool Start(double time);
    void Stop();
    // Clears the target when asked and lets the processor draw into it. A
    // target without a texture this frame, a copy that cannot be had and a
    // scene that does not begin skip the pass; an exception of the drawing
    // is traced and the scene still ended.
    void Process(double time);

    // Clearing before each draw, with the colour taken at that moment.
    void SetClean(bool clean) { m_clean = clean; }
    bool IsClean() const { return m_clean; }
    GeneratorColor& GetCleanColour() { return m_cleanColour; }
    GeneratorModule* GetModule() const { return m_module; }
    GeneratorModuleProcessor* GetProcessor() const { return m_processor.get(); }
    GeneratorRenderTarget* GetTarget() const { return m_target; }

private:
    bool ReadsOwnTarget() const;
    // The copy of the target for this frame, null when none can be had.
    GPU::RenderTarget2D* TakeCopy(GPU::RenderTarget2D* target);
    void DrawInto(double time, GPU::RenderTarget2D* target);

    GeneratorModule* m_module;
    std::unique_ptr<GeneratorModuleProcessor> m_processor;
    GeneratorRenderTarget* m_target;
    GPU::Renderer* m_renderer = nullptr;
    bool m_clean = false;
    GeneratorColor m_cleanColour{0, 0, 0, 1};
    // Only while the module reads its own target.
    std::unique_ptr<GPU::RenderTarget2D> m_twin;
    std::unique_ptr<GPU::GPUSurface> m_copySurface;
};
