/*
 * Builds a single-stage mapping that multiplies the texture by the incoming colour and alpha.
 */
#include "generators/modules/ModulatedTextureMapping.h"

#include "gpu/drawing/Mapping.h"

GPU::Mapping* CreateModulatedTextureMapping(GPU::Renderer* renderer)
{
    GPU::Mapping* mapping = GPU::CreateMapping(renderer, 1);
    if (!mapping)
        return nullptr;
    // At stage 0 no earlier stage exists, so the current argument is the vertex colour.
    mapping->SetColorOperation(
        0, GPU::ColorOperation(GPU::kColorModulate, GPU::kColorArgTexture, GPU::kColorArgCurrent, 0));
    mapping->SetAlphaOperation(
        0, GPU::AlphaOperation(GPU::kAlphaModulate, GPU::kAlphaArgTexture, GPU::kAlphaArgCurrent, 0));
    return mapping;
}
