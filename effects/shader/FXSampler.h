// How a pass stage reads a texture: its type, addressing and filters.
#pragma once

#include "effects/shader/FXComponentList.h"

#include <cstdint>
#include <string>

class FXSampler : public ShaderFXComponent {
public:
    enum Type : std::uint32_t { Type1D = 0, Type2D = 1, Type3D = 2, TypeCube = 3 };
    enum Address : std::int32_t { Repeat = 0, ClampToEdge = 1 };
    enum Filter : std::int32_t { Point = 0, Linear = 1 };

    FXSampler() = default;
    FXSampler(const FXSampler&) = default;
    FXSampler& operator=(const FXSampler&) = default;
    // The default sampler of a texture: named after it, 2D, clamped, linear.
    explicit FXSampler(const std::wstring& textureName);

    std::wstring name;
    Type type = Type2D;
    std::wstring textureName;
    Address address[3] = {ClampToEdge, ClampToEdge, ClampToEdge};
    Filter minFilter = Linear;
    Filter magFilter = Linear;
};

class FXSamplerList : public FXComponentList<FXSampler, 32> {
public:
    FXSampler* FindSampler(const std::wstring& name) const { return Find(name); }
};
