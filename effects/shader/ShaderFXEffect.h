// The shader family: the effects described by files, their part descriptions,
// readers, list and processor. It uses the top of effects/ and, for animation
// shapes, effects/animation.

// An effect described by a shader-effect file: its passes draw the output
// from the input with the effect's shaders, textures, samplers, shapes and
// variables; parameter i is variable i.
//
// The lists are owned and always present. A copy (made on the render thread
// for a processor) copies every list by kind and shares the thumbnail and
// the compiled shaders; it owns no GPU object and has no programs (a
// processor draws with the library effect's).
//
// GPU set-up compiles each shader the passes name once and builds one
// program per pass; what a set-up made, also one that failed part-way,
// stays until ReleaseGPUResources (or the effect's end).
#pragma once

#include "core/FourCC.h"
#include "effects/Effect.h"
#include "effects/shader/FXPass.h"
#include "effects/shader/FXSampler.h"
#include "effects/shader/FXShader.h"
#include "effects/shader/FXShape.h"
#include "effects/shader/FXTexture.h"
#include "effects/shader/FXVariable.h"

#include <memory>
#include <string>
#include <vector>

namespace GPU {
class ShaderProgramHLSL;
}

class ShaderFXEffect : public Effect {
public:
    // Longest effect name and category, in characters.
    static constexpr std::size_t kMaxNameLength = 511;

    // The name is shown as given (already translated by the reader).
    ShaderFXEffect(FourCC id, const std::wstring& name, const std::wstring& category);
    ShaderFXEffect(const ShaderFXEffect& other);
    ~ShaderFXEffect() override;

    // Keeps the renderer, then for each pass compiles its vertex and pixel
    // shader and builds its program; false, with the reason in the log, at
    // the first failure. True at once without passes.
    bool CreateGPUResources(GPU::Renderer* renderer) override;
    // Deletes the programs, then the compiled shaders, and forgets the
    // renderer.
    void ReleaseGPUResources() override;
    // A ShaderFXProcessor for the renderer of the last set-up; null before
    // a set-up or when the processor cannot be made (a picture that does
    // not open, a target or shape the GPU cannot make, too many inputs).
    Processor* CreateProcessor() override;

    int GetParameterCount() override;
    // The variable's display name, translated; null beyond the count.
    const wchar_t* GetParameterName(int index) override;
    // The variable's default placed in its range (0 at the minimum, 1 at
    // the maximum); 0.5 beyond the count.
    float GetParameterDefault(int index) override;

    FourCC GetId() const { return m_id; }
    const std::wstring& GetCategoryName() const { return m_category; }
    // The renderer of the last set-up, null after release.
    GPU::Renderer* GetRenderer() const { return m_renderer; }
    // The program of a pass, null where the pass uses no shader or before
    // set-up; the effect keeps it.
    GPU::ShaderProgramHLSL* GetProgram(int pass) const;

    FXShapeList& Shapes() { return *m_shapes; }
    FXVariableList& Variables() { return *m_variables; }
    FXTextureList& Textures() { return *m_textures; }
    FXSamplerList& Samplers() { return *m_samplers; }
    FXPassList& Passes() { return *m_passes; }
    FXShaderList& Shaders() { return *m_shaders; }
    const FXShapeList& Shapes() const { return *m_shapes; }
    const FXVariableList& Variables() const { return *m_variables; }
    const FXTextureList& Textures() const { return *m_textures; }
    const FXSamplerList& Samplers() const { return *m_samplers; }
    const FXPassList& Passes() const { return *m_passes; }
    const FXShaderList& Shaders() const { return *m_shaders; }

    // Each replaces the list; a null one leaves it as it was.
    void SetShapes(std::unique_ptr<FXShapeList> list);
    void SetVariables(std::unique_ptr<FXVariableList> list);
    void SetTextures(std::unique_ptr<FXTextureList> list);
    void SetSamplers(std::unique_ptr<FXSamplerList> list);
    void SetPasses(std::unique_ptr<FXPassList> list);
    void SetShaders(std::unique_ptr<FXShaderList> list);

    // The highest GPU level among the profiles of the shaders the passes
    // use (pixel then vertex shader of each pass); 0 without shaders.
    void UpdateRequiredLevel();

private:
    FourCC m_id;
    std::wstring m_category;
    std::unique_ptr<FXShapeList> m_shapes;
    std::unique_ptr<FXVariableList> m_variables;
    std::unique_ptr<FXTextureList> m_textures;
    std::unique_ptr<FXSamplerList> m_samplers;
    std::unique_ptr<FXPassList> m_passes;
    std::unique_ptr<FXShaderList> m_shaders;
    std::vector<std::unique_ptr<GPU::ShaderProgramHLSL>> m_programs;
    GPU::Renderer* m_renderer = nullptr;
};
