// The texture side of a draw: for each texture stage the texture to sample,
// how coordinates outside 0..1 are addressed, how the texture is filtered
// and how the stage combines its colour and alpha with the previous stage's
// result. The mapping keeps the values in the layer's own terms; its
// implementation translates them into device terms as soon as they are
// set, so that `Renderer::BindMapping` only copies prepared values.
//
// Contract: created, changed and bound on the thread that owns its
// renderer. The stage count never changes; the mapping never deletes its
// textures.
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
class Mapping;

enum AddressingMode : std::int32_t { kAddressWrap = 0, kAddressClamp = 1 };
enum FilteringMode : std::int32_t { kFilterPoint = 0, kFilterLinear = 1 };
enum ColorStageOperation : std::int32_t {
    kColorSelectArg1 = 0, kColorAdd = 1, kColorModulate = 2, kColorSubtract = 3
};
enum ColorStageArgument : std::int32_t {
    kColorArgTexture = 0,
    kColorArgTextureAlpha = 1,  // the texture's alpha in all channels
    kColorArgCurrent = 2,       // the previous result; the vertex colour at the first stage
    kColorArgCurrentAlpha = 3,
};
enum AlphaStageOperation : std::int32_t { kAlphaSelectArg1 = 0, kAlphaAdd = 1, kAlphaModulate = 2 };
enum AlphaStageArgument : std::int32_t {
    kAlphaArgTexture = 0,
    kAlphaArgCurrent = 1,  // the vertex alpha at the first stage
};

struct Addressing {
    std::int32_t u = kAddressClamp, v = kAddressClamp, w = kAddressClamp;
    Addressing() = default;
    Addressing(std::int32_t au, std::int32_t av, std::int32_t aw) : u(au), v(av), w(aw) {}
};

struct Filtering {
    std::int32_t minification = kFilterLinear, magnification = kFilterLinear;
    Filtering() = default;
    Filtering(std::int32_t min, std::int32_t mag) : minification(min), magnification(mag) {}
};

struct ColorOperation {
    std::int32_t operation = kColorSelectArg1;
    std::int32_t argument1 = kColorArgTexture, argument2 = kColorArgTexture, argument3 = kColorArgTexture;
    ColorOperation() = default;
    ColorOperation(std::int32_t op, std::int32_t a1, std::int32_t a2, std::int32_t a3)
        : operation(op), argument1(a1), argument2(a2), argument3(a3)
    {
    }
};

struct AlphaOperation {
    std::int32_t operation = kAlphaSelectArg1;
    std::int32_t argument1 = kAlphaArgTexture, argument2 = kAlphaArgTexture, argument3 = kAlphaArgTexture;
    AlphaOperation() = default;
    AlphaOperation(std::int32_t op, std::int32_t a1, std::int32_t a2, std::int32_t a3)
        : operation(op), argument1(a1), argument2(a2), argument3(a3)
    {
    }
};

// The device half of a mapping. Each setter translates one stage's value.
class MappingImpl : public Object {
public:
    MappingImpl(Mapping* served, Renderer* owner) : Object(L"MappingImpl"), mapping(served), renderer(owner) {}
    virtual ErrorCode Allocate() = 0;
    virtual void Free() = 0;
    virtual ErrorCode SetTexture(std::uint8_t stage, Texture* texture) = 0;
    virtual ErrorCode SetAddressing(std::uint8_t stage, const Addressing& addressing) = 0;
    virtual ErrorCode SetFiltering(std::uint8_t stage, const Filtering& filtering) = 0;
    virtual ErrorCode SetColorOperation(std::uint8_t stage, const ColorOperation& operation) = 0;
    virtual ErrorCode SetAlphaOperation(std::uint8_t stage, const AlphaOperation& operation) = 0;

    Mapping* mapping;
    Renderer* renderer;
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
    using MappingImpl::MappingImpl;
    ErrorCode Allocate() override;
    void Free() override;
    ErrorCode SetTexture(std::uint8_t stage, Texture* texture) override;
    ErrorCode SetAddressing(std::uint8_t stage, const Addressing& addressing) override;
    ErrorCode SetFiltering(std::uint8_t stage, const Filtering& filtering) override;
    ErrorCode SetColorOperation(std::uint8_t stage, const ColorOperation& operation) override;
    ErrorCode SetAlphaOperation(std::uint8_t stage, const AlphaOperation& operation) override;

    std::vector<MappingStageD3D> stages;
};

class Mapping : public Object {
public:
    // An empty mapping: no stages, no implementation.
    explicit Mapping(Renderer* owner);
    // stageCount stages with the defaults: clamp, linear filters, the
    // texture's colour and alpha. In error (-2), without stages, when the
    // count is 8 or more or the implementation cannot be made.
    Mapping(Renderer* owner, std::uint8_t stageCount);
    ~Mapping() override;

    // Each returns -50 for a stage not below the stage count, else the
    // implementation's result. A null texture clears the stage's.
    ErrorCode SetTexture(std::uint8_t stage, Texture* texture);
    ErrorCode SetAddressing(std::uint8_t stage, const Addressing& addressing);
    ErrorCode SetFiltering(std::uint8_t stage, const Filtering& filtering);
    ErrorCode SetColorOperation(std::uint8_t stage, const ColorOperation& operation);
    ErrorCode SetAlphaOperation(std::uint8_t stage, const AlphaOperation& operation);

    Renderer* renderer;
    MappingImplD3D* implementation = nullptr;  // owned
    std::uint8_t stageCount = 0;
    std::vector<Addressing> addressings;
    std::vector<Filtering> filterings;
    std::vector<ColorOperation> colorOperations;
    std::vector<AlphaOperation> alphaOperations;
    std::vector<Texture*> stageTextures;  // not owned; one per stage, null for none
};

// A new mapping, or null when memory runs out.
Mapping* CreateMapping(Renderer* renderer, std::uint8_t stageCount);

} // namespace GPU
