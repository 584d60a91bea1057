/*
 * Builds the shared base of parameters, converting the name once at construction.
 */
#include "gpu/shaders/ShaderParameter.h"

#include "core/text/TextConversions.h"

namespace GPU {

ShaderParameter::ShaderParameter(const std::wstring& name, ShaderParameterKind kind)
    : m_name(name), m_narrowName(WideToNarrow(name)), m_kind(kind)
{
}

} // namespace GPU
