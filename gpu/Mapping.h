// The texture side of a draw as the renderer binds it: per stage the
// texture and, in the implementation, the stage's values already in device
// terms, so binding copies prepared values only.
#pragma once

#include "gpu/Object.h"
#include "platform/d3d9/Types.h"

#include <cstdint>
#include <vector>

namespace d3d9 {
class BaseTexture;
}

namespace GPU {

class Renderer;
class Texture;

class MappingImpl : public Object {
public:
    MappingImpl() : Object(L"MappingImpl") {}
};

// One stage in device terms; argument counts say how many arguments the
// operation takes (0, 1 or 2).
struct MappingStageD3D {
    d3d9::BaseTexture* texture = nullptr;  // not owned
    std::uint32_t address[3] = {static_cast<std::uint32_t>(d3d9::TextureAddress::Clamp),
                                static_cast<std::uint32_t>(d3d9::TextureAddress::Clamp),
                                static_cast<std::uint32_t>(d3d9::TextureAddress::Clamp)};  // u, v, w
    std::uint32_t minFilter = static_cast<std::uint32_t>(d3d9::TextureFilter::Linear);
    std::uint32_t magFilter = static_cast<std::uint32_t>(d3d9::TextureFilter::Linear);
    std::uint32_t colorOperation = static_cast<std::uint32_t>(d3d9::TextureOp::SelectArg1);
    int colorArgumentCount = 1;
    std::uint32_t colorArguments[3] = {d3d9::kTaTexture, 0, 0};
    std::uint32_t alphaOperation = static_cast<std::uint32_t>(d3d9::TextureOp::SelectArg1);
    int alphaArgumentCount = 1;
    std::uint32_t alphaArguments[3] = {d3d9::kTaTexture, 0, 0};
};

class MappingImplD3D : public MappingImpl {
public:
    std::vector<MappingStageD3D> stages;
};

class Mapping : public Object {
public:
    // An empty mapping: no stages, no implementation.
    explicit Mapping(Renderer* owner) : Object(L"Mapping"), renderer(owner) {}
    ~Mapping() override { delete implementation; }

    Renderer* renderer;
    MappingImplD3D* implementation = nullptr;  // owned
    std::uint8_t stageCount = 0;
    std::vector<Texture*> stageTextures;  // not owned; one per stage, null for none
};

} // namespace GPU
