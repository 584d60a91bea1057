/*
 * Translates a mapping's texture, addressing, filtering and combiner settings, stage by stage,
 * into Direct3D 9 values and keeps them in `stages`. Nothing here calls the device:
 * RendererD3D::DoBindMapping reads the stored values later and sends them. Allocate has to size
 * `stages` before a setter runs, because each setter writes into an element that must already
 * exist.
 */
#include "gpu/drawing/Mapping.h"

#include "gpu/textures/Texture.h"
#include "platform/d3d9/Texture.h"

namespace GPU {
namespace {

std::uint32_t Value(auto e)
{
    return static_cast<std::uint32_t>(e);
}

// A mode other than kAddressWrap becomes Clamp, so an unknown value still gives a state the device
// knows.
std::uint32_t AddressValue(std::int32_t mode)
{
    return Value(mode == kAddressWrap ? d3d9::TextureAddress::Wrap : d3d9::TextureAddress::Clamp);
}

std::uint32_t FilterValue(std::int32_t mode)
{
    return Value(mode == kFilterPoint ? d3d9::TextureFilter::Point : d3d9::TextureFilter::Linear);
}

std::uint32_t ColorArgumentValue(std::int32_t argument)
{
    switch (argument) {
    // Alpha replication copies the alpha into the colour channels: a texel with alpha 0.25 enters
    // the colour operation as (0.25, 0.25, 0.25).
    case kColorArgTextureAlpha: return d3d9::kTaTexture | d3d9::kTaAlphaReplicate;
    case kColorArgCurrent: return d3d9::kTaCurrent;
    case kColorArgCurrentAlpha: return d3d9::kTaCurrent | d3d9::kTaAlphaReplicate;
    default: return d3d9::kTaTexture;
    }
}

std::uint32_t AlphaArgumentValue(std::int32_t argument)
{
    return argument == kAlphaArgCurrent ? d3d9::kTaCurrent : d3d9::kTaTexture;
}

// The device operation and how many arguments it takes.
std::uint32_t OperationValue(std::int32_t operation, int* arguments)
{
    *arguments = 2;
    switch (operation) {
    case kColorAdd: return Value(d3d9::TextureOp::Add);
    case kColorModulate: return Value(d3d9::TextureOp::Modulate);
    case kColorSubtract: return Value(d3d9::TextureOp::Subtract);
    // Selecting the first argument is also the fallback for unknown codes. The count of 1 keeps
    // the callers from translating a second argument that the operation does not use.
    default: *arguments = 1; return Value(d3d9::TextureOp::SelectArg1);
    }
}

} // namespace

ErrorCode MappingImplD3D::Allocate()
{
    // Replaces the old elements too, so settings made before a second Allocate are lost and have
    // to be set again.
    stages.assign(mapping->stageCount > 0 ? mapping->stageCount : 0, MappingStageD3D());
    return kSuccess;
}

void MappingImplD3D::Free()
{
    stages.clear();
}

ErrorCode MappingImplD3D::SetTexture(std::uint8_t stage, Texture* texture)
{
    // Without a texture or its implementation the stage holds null, and binding the mapping then
    // leaves that device stage without a texture.
    stages[stage].texture = texture && texture->implementation ? texture->implementation->GetBaseTexture() : nullptr;
    return kSuccess;
}

ErrorCode MappingImplD3D::SetAddressing(std::uint8_t stage, const Addressing& addressing)
{
    MappingStageD3D& s = stages[stage];
    s.address[0] = AddressValue(addressing.u);
    s.address[1] = AddressValue(addressing.v);
    s.address[2] = AddressValue(addressing.w);
    return kSuccess;
}

ErrorCode MappingImplD3D::SetFiltering(std::uint8_t stage, const Filtering& filtering)
{
    stages[stage].minFilter = FilterValue(filtering.minification);
    stages[stage].magFilter = FilterValue(filtering.magnification);
    return kSuccess;
}

ErrorCode MappingImplD3D::SetColorOperation(std::uint8_t stage, const ColorOperation& operation)
{
    MappingStageD3D& s = stages[stage];
    s.colorOperation = OperationValue(operation.operation, &s.colorArgumentCount);
    const std::int32_t arguments[3] = {operation.argument1, operation.argument2, operation.argument3};
    // OperationValue gives a count of 1 or 2, so the third argument is not translated.
    for (int i = 0; i < s.colorArgumentCount; ++i)
        s.colorArguments[i] = ColorArgumentValue(arguments[i]);
    return kSuccess;
}

ErrorCode MappingImplD3D::SetAlphaOperation(std::uint8_t stage, const AlphaOperation& operation)
{
    MappingStageD3D& s = stages[stage];
    // The alpha operations are the colour ones without subtraction.
    const std::int32_t op = operation.operation == kAlphaAdd        ? kColorAdd
                            : operation.operation == kAlphaModulate ? kColorModulate
                                                                    : kColorSelectArg1;
    s.alphaOperation = OperationValue(op, &s.alphaArgumentCount);
    const std::int32_t arguments[3] = {operation.argument1, operation.argument2, operation.argument3};
    for (int i = 0; i < s.alphaArgumentCount; ++i)
        s.alphaArguments[i] = AlphaArgumentValue(arguments[i]);
    return kSuccess;
}

} // namespace GPU
