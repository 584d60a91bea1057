/*
 * Holds a shader effect as six lists and answers questions about its parameters from the variable
 * list. The constructors fill every list pointer and the setters ignore null, so the other methods
 * use the lists without checking them. Passes name their shaders by text, looked up in the shader
 * list, so UpdateRequiredLevel gives the right level only once both lists are in place; the
 * setters do not call it.
 */
#include "effects/ShaderFXEffect.h"

#include "gpu/ShaderHLSL.h"

#include <algorithm>

ShaderFXEffect::ShaderFXEffect(FourCC id, const std::wstring& name, const std::wstring& category)
    : Effect(name.c_str()),
      m_id(id),
      m_category(category),
      m_shapes(std::make_unique<FXShapeList>()),
      m_variables(std::make_unique<FXVariableList>()),
      m_textures(std::make_unique<FXTextureList>()),
      m_samplers(std::make_unique<FXSamplerList>()),
      m_passes(std::make_unique<FXPassList>()),
      m_shaders(std::make_unique<FXShaderList>())
{
}

// The new effect gets list objects of its own, so a setter called on one effect leaves the other's
// lists in place.
ShaderFXEffect::ShaderFXEffect(const ShaderFXEffect& other)
    : Effect(other),
      m_id(other.m_id),
      m_category(other.m_category),
      m_shapes(std::make_unique<FXShapeList>(*other.m_shapes)),
      m_variables(std::make_unique<FXVariableList>(*other.m_variables)),
      m_textures(std::make_unique<FXTextureList>(*other.m_textures)),
      m_samplers(std::make_unique<FXSamplerList>(*other.m_samplers)),
      m_passes(std::make_unique<FXPassList>(*other.m_passes)),
      m_shaders(std::make_unique<FXShaderList>(*other.m_shaders))
{
}

bool ShaderFXEffect::CreateGPUResources(GPU::Renderer*)
{
    return false;
}

int ShaderFXEffect::GetParameterCount()
{
    return m_variables->GetCount();
}

const wchar_t* ShaderFXEffect::GetParameterName(int index)
{
    const FXVariable* variable = m_variables->Get(index);
    return variable ? variable->GetTranslatedName() : nullptr;
}

// The default as a fraction of the variable's range: a default of 1 in a range from 0 to 4 gives
// 0.25. An index without a variable gives the middle, 0.5.
float ShaderFXEffect::GetParameterDefault(int index)
{
    const FXVariable* variable = m_variables->Get(index);
    if (!variable)
        return 0.5f;
    // The reader refuses equal bounds, so the division is sound.
    return (variable->defaultValue - variable->rangeMin) / (variable->rangeMax - variable->rangeMin);
}

template <class List> static void Replace(std::unique_ptr<List>& member, std::unique_ptr<List> list)
{
    if (list)
        member = std::move(list);
}

void ShaderFXEffect::SetShapes(std::unique_ptr<FXShapeList> list) { Replace(m_shapes, std::move(list)); }
void ShaderFXEffect::SetVariables(std::unique_ptr<FXVariableList> list) { Replace(m_variables, std::move(list)); }
void ShaderFXEffect::SetTextures(std::unique_ptr<FXTextureList> list) { Replace(m_textures, std::move(list)); }
void ShaderFXEffect::SetSamplers(std::unique_ptr<FXSamplerList> list) { Replace(m_samplers, std::move(list)); }
void ShaderFXEffect::SetPasses(std::unique_ptr<FXPassList> list) { Replace(m_passes, std::move(list)); }
void ShaderFXEffect::SetShaders(std::unique_ptr<FXShaderList> list) { Replace(m_shaders, std::move(list)); }

// Keeps the highest level among the shaders the passes name: levels 1 and 2 give 2. A name of
// "none", one that is not in the shader list, or a profile whose level cannot be told adds
// nothing, so the result can stay 0.
void ShaderFXEffect::UpdateRequiredLevel()
{
    std::int32_t required = 0;
    for (int i = 0; i < m_passes->GetCount(); ++i) {
        const FXPass* pass = m_passes->Get(i);
        for (const std::wstring* name : {&pass->pixelShader, &pass->vertexShader}) {
            if (*name == L"none")
                continue;
            const FXShader* shader = m_shaders->FindShader(*name);
            std::int32_t level = 0;
            if (shader && GPU::GetShaderProfileLevel(shader->profile, level))
                required = std::max(required, level);
        }
    }
    SetRequiredLevel(required);
}
