/*
 * Keeps the texture settings of each stage and hands them on to a device implementation. Every
 * setter checks the stage, stores the value, then forwards it. A mapping without an implementation
 * has a stage count of 0, so the stage check also keeps the setters from using a null
 * implementation.
 */
#include "gpu/drawing/Mapping.h"

#include <new>

namespace GPU {

Mapping::Mapping(Renderer* owner) : Object(L"Mapping"), renderer(owner) {}

Mapping::Mapping(Renderer* owner, std::uint8_t count) : Object(L"Mapping"), renderer(owner)
{
    // At most 7 stages are accepted; a refused count leaves the mapping empty and in error.
    if (count >= 8) {
        SetError(kErrCreation);
        return;
    }
    implementation = new (std::nothrow) MappingImplD3D(this, owner);
    if (!implementation || implementation->errorFlag) {
        delete implementation;
        implementation = nullptr;
        SetError(kErrCreation);
        return;
    }
    // Must come before the setters below, which would otherwise refuse every stage.
    stageCount = count;
    implementation->Allocate();
    addressings.assign(count, Addressing());
    filterings.assign(count, Filtering());
    colorOperations.assign(count, ColorOperation());
    alphaOperations.assign(count, AlphaOperation());
    stageTextures.assign(count, nullptr);
    // The defaults go through the setters, although the vectors already hold them, so that the
    // implementation receives them too.
    for (std::uint8_t stage = 0; stage < count; ++stage) {
        SetAddressing(stage, Addressing());
        SetFiltering(stage, Filtering());
        SetColorOperation(stage, ColorOperation());
        SetAlphaOperation(stage, AlphaOperation());
    }
}

Mapping::~Mapping()
{
    // Null for an empty mapping or one whose construction failed.
    if (implementation)
        implementation->Free();
    delete implementation;
}

ErrorCode Mapping::SetTexture(std::uint8_t stage, Texture* texture)
{
    if (stage >= stageCount)
        return kErrStageIndex;
    stageTextures[stage] = texture;
    return implementation->SetTexture(stage, texture);
}

ErrorCode Mapping::SetAddressing(std::uint8_t stage, const Addressing& addressing)
{
    if (stage >= stageCount)
        return kErrStageIndex;
    addressings[stage] = addressing;
    return implementation->SetAddressing(stage, addressing);
}

ErrorCode Mapping::SetFiltering(std::uint8_t stage, const Filtering& filtering)
{
    if (stage >= stageCount)
        return kErrStageIndex;
    filterings[stage] = filtering;
    return implementation->SetFiltering(stage, filtering);
}

ErrorCode Mapping::SetColorOperation(std::uint8_t stage, const ColorOperation& operation)
{
    if (stage >= stageCount)
        return kErrStageIndex;
    colorOperations[stage] = operation;
    return implementation->SetColorOperation(stage, operation);
}

ErrorCode Mapping::SetAlphaOperation(std::uint8_t stage, const AlphaOperation& operation)
{
    if (stage >= stageCount)
        return kErrStageIndex;
    alphaOperations[stage] = operation;
    return implementation->SetAlphaOperation(stage, operation);
}

Mapping* CreateMapping(Renderer* renderer, std::uint8_t stageCount)
{
    // Null covers only exhausted memory. With a count of 8 or more the caller gets a mapping that
    // is in error, so both outcomes need checking.
    try {
        return new Mapping(renderer, stageCount);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace GPU
