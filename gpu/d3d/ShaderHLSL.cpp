/*
 * Builds HLSL shaders in one step: a constructor installs the implementation for its shader type,
 * then compiles the source through it, so what the creation functions return has either compiled
 * or carries its error. The creation functions turn exhausted memory into null. The table at the
 * end maps a profile name to the level that GPULevelService gives the matching shader version.
 */
#include "gpu/d3d/ShaderHLSL.h"

#include "gpu/GPULevelService.h"
#include "gpu/d3d/ShaderImplHLSL.h"

#include <memory>
#include <new>

namespace GPU {

VertexShaderHLSL::VertexShaderHLSL(Renderer* renderer, const std::wstring& source, const std::wstring& profile)
    : VertexShader(renderer, source)
{
    // The implementation holds the profile, so it has to be installed before the source is
    // compiled.
    SetImplementation(std::make_unique<VertexShaderImplHLSL>(this, profile));
    const ErrorCode result = Compile(GetSource());
    if (result != kSuccess)
        SetError(result);
}

PixelShaderHLSL::PixelShaderHLSL(Renderer* renderer, const std::wstring& source, const std::wstring& profile)
    : PixelShader(renderer, source)
{
    SetImplementation(std::make_unique<PixelShaderImplHLSL>(this, profile));
    const ErrorCode result = Compile(GetSource());
    // A failed compile does not throw: construction finishes and the object keeps the error code
    // for its owner to read.
    if (result != kSuccess)
        SetError(result);
}

VertexShaderHLSL* CreateVertexShaderHLSL(Renderer* renderer, const std::wstring& source, const std::wstring& profile)
{
    try {
        // Only bad_alloc is caught; another exception from the constructor would reach the caller.
        return new VertexShaderHLSL(renderer, source, profile);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

PixelShaderHLSL* CreatePixelShaderHLSL(Renderer* renderer, const std::wstring& source, const std::wstring& profile)
{
    try {
        return new PixelShaderHLSL(renderer, source, profile);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

PixelShaderHLSL* CreatePixelShaderHLSLDefaultProfile(Renderer* renderer, const std::wstring& source)
{
    return CreatePixelShaderHLSL(renderer, source, L"ps_2_0");
}

bool GetShaderProfileLevel(const std::wstring& profile, std::int32_t& level)
{
    struct Row {
        const wchar_t* profile;
        bool vertex;
        const wchar_t* version;
    };
    static const Row kProfiles[] = {
        {L"vs_1_1", true, L"1.1"},  {L"vs_2_0", true, L"2.0"},  {L"vs_2_a", true, L"2.x"},
        {L"vs_3_0", true, L"3.0"},  {L"ps_1_1", false, L"1.1"}, {L"ps_1_2", false, L"1.2"},
        {L"ps_1_3", false, L"1.3"}, {L"ps_1_4", false, L"1.4"}, {L"ps_2_0", false, L"2.0"},
        {L"ps_2_b", false, L"2.x"}, {L"ps_2_a", false, L"2.x"}, {L"ps_3_0", false, L"3.0"},
    };
    // For example, "vs_2_a" gives the vertex level of version "2.x", while "ps_2_a" and "ps_2_b"
    // both give the pixel level of "2.x".
    for (const Row& row : kProfiles)
        if (profile == row.profile) {
            level = row.vertex ? GPULevelService::VertexShaderVersionLevel(row.version)
                               : GPULevelService::PixelShaderVersionLevel(row.version);
            return true;
        }
    return false;
}

} // namespace GPU
