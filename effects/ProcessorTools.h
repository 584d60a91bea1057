// Helpers the built-in processors share: the full-target quads and private
// render targets they make at Start, and the guard around their drawing.
#pragma once

#include "core/Trace.h"
#include "effects/EffectGeometry.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/shapes/Quad.h"
#include "gpu/shapes/GPUSurface.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/Renderer.h"
#include "gpu/d3d/ShaderHLSL.h"
#include "gpu/d3d/ShaderProgramHLSL.h"

#include <memory>
#include <vector>

namespace GPU {
class Texture2D;
}

// A quad over the whole target: one texture stage, one two-component
// coordinate set, with or without vertex colours. Null when it, its mesh or
// its mapping could not be made.
std::unique_ptr<GPU::GPUSurface> CreateFullTargetSurface(GPU::Renderer* renderer, bool vertexColors);
// An ARGB render target of the engine's effect size, or with `opaque` an
// RGB one (whose alpha reads 1 whatever is drawn); null when it could not
// be made.
std::unique_ptr<GPU::RenderTarget2D> CreateWorkTarget(GPU::Renderer* renderer, const wchar_t* name,
                                                      bool opaque = false);

// A "ps_2_0" pixel shader of the text and its program, for the processors
// that draw in one shader pass from GPU level 2 on. Null, with the
// compiler's messages in the debug trace under `what`, when the level is
// lower or the shader does not compile: the caller keeps its
// fixed-function passes then.
struct PixelShaderPass {
    std::unique_ptr<GPU::PixelShaderHLSL> shader;
    std::unique_ptr<GPU::ShaderProgramHLSL> program;
    explicit operator bool() const { return program != nullptr; }
    // The program before the shader it holds.
    void Reset()
    {
        program.reset();
        shader.reset();
    }
};
PixelShaderPass CreatePixelShaderPass(GPU::Renderer* renderer, const wchar_t* source, const char* what);

// A mapping of one stage; null when it could not be made.
std::unique_ptr<GPU::Mapping> CreateOneStageMapping(GPU::Renderer* renderer);
// A quad of 2 by 2 in one cell on the mapping; null when it or its mesh
// could not be made.
std::unique_ptr<GPU::Quad> CreateQuad(GPU::Renderer* renderer, GPU::Mapping* mapping,
                                      const GPU::MeshArraysConfiguration& configuration);
// `count` quads of 2 by 2 in one cell sharing the mapping, with one
// two-component coordinate set and, when asked, vertex colours. False (and
// no quads) when one could not be made.
bool CreateQuads(GPU::Renderer* renderer, GPU::Mapping* mapping, bool vertexColors, std::size_t count,
                 std::vector<std::unique_ptr<GPU::Quad>>& quads);
// Writes the four vertex positions of a one-cell quad moved by `offset`, and
// uploads them.
void WriteCorners(GPU::Quad& quad, const QuadCorners& corners, Vector2 offset);
// Writes the texture coordinates of set 0 of a one-cell quad, and uploads them.
void WriteTextureCorners(GPU::Quad& quad, const QuadCorners& coordinates);

// Colour operations of stage 0 that several processors draw with: the
// texture's colour, the vertex colour, and the vertex colour minus the
// texture's (the negative, with white vertices).
inline const GPU::ColorOperation kTextureColor(GPU::kColorSelectArg1, GPU::kColorArgTexture, 0, 0);
inline const GPU::ColorOperation kVertexColor(GPU::kColorSelectArg1, GPU::kColorArgCurrent, 0, 0);
inline const GPU::ColorOperation kWhiteMinusTexture(GPU::kColorSubtract, GPU::kColorArgCurrent, GPU::kColorArgTexture, 0);

// Blends: what is drawn replaces the target's pixels, or lies over them by
// its alpha.
inline const GPU::Blending kReplaceBlending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero);
inline const GPU::Blending kOverBlending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha);

// Draws the surface with the texture on its stage 0.
void DrawTexture(GPU::GPUSurface& surface, GPU::Texture2D* texture);
// The filter of stage 0 of a full-target surface whose corners stay where
// they are: the nearest texel when the texture is the target's size (its
// texel centres then fall on the pixel centres, where that is what the
// linear filter gives, for less work), linear otherwise.
void FilterForTarget(GPU::GPUSurface& surface, const GPU::Texture2D* texture, const GPU::Texture2D* target);
// A scene of its own on `target` holding only `texture` drawn through the
// surface as it is (no depth test, no blending): how the feedback effects
// hand their front accumulator to the output.
void CopyInScene(GPU::Renderer* renderer, GPU::Texture2D* target, GPU::GPUSurface& surface, GPU::Texture2D* texture);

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
