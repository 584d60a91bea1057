/*
 * Keeps a built-in effect's short parameter list and the renderer it was last given, answering
 * index queries within the list's bounds.
 */
#include "effects/builtin/BuiltInEffect.h"

BuiltInEffect::BuiltInEffect(const wchar_t* name, std::initializer_list<BuiltInParameter> parameters) : Effect(name)
{
    // Parameters beyond the third are dropped silently, so m_count never exceeds the array.
    for (const BuiltInParameter& parameter : parameters)
        if (m_count < kMaxParameters)
            m_parameters[static_cast<std::size_t>(m_count++)] = parameter;
    SetRequiredLevel(0);
}

bool BuiltInEffect::CreateGPUResources(GPU::Renderer* renderer)
{
    m_renderer = renderer;
    return true;
}

const wchar_t* BuiltInEffect::GetParameterName(int index)
{
    return index >= 0 && index < m_count ? m_parameters[static_cast<std::size_t>(index)].name : nullptr;
}

float BuiltInEffect::GetParameterDefault(int index)
{
    return index >= 0 && index < m_count ? m_parameters[static_cast<std::size_t>(index)].defaultValue : 0.0f;
}
