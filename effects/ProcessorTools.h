// Helpers the built-in processors share: the full-target quads and private
// render targets they make at Start, and the guard around their drawing.
#pragma once

#include "core/Trace.h"
#include "gpu/GPUSurface.h"
#include "gpu/RenderTarget2D.h"
#include "gpu/Renderer.h"

#include <memory>

namespace GPU {
class Texture2D;
}

// A quad over the whole target: one texture stage, one two-component
// coordinate set, with or without vertex colours. Null when it, its mesh or
// its mapping could not be made.
std::unique_ptr<GPU::GPUSurface> CreateFullTargetSurface(GPU::Renderer* renderer, bool vertexColors);
// An ARGB render target of the engine's effect size; null when it could not
// be made.
std::unique_ptr<GPU::RenderTarget2D> CreateWorkTarget(GPU::Renderer* renderer, const wchar_t* name);

// Draws the surface with the texture on its stage 0.
void DrawTexture(GPU::GPUSurface& surface, GPU::Texture2D* texture);

// Runs a processor's drawing. An exception is written to the debug trace
// with the processor's message and ends the scene it left open; the drawing
// then counts as done (the Process result is true).
template <class Draw> bool DrawGuarded(GPU::Renderer* renderer, const wchar_t* message, Draw&& draw)
{
    try {
        return draw();
    } catch (...) {
        TraceDebug(L"%ls", message);
        if (renderer->IsInsideScene())
            renderer->EndScene();
        return true;
    }
}
