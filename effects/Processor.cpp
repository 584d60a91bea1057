/*
 * Holds the defaults and checks that processors share: no pointwise offer unless overridden, and a
 * refusal for null or failed textures and while no pointwise passes are active.
 */
#include "effects/Processor.h"

#include "gpu/display/PointwisePicture.h"
#include "gpu/textures/Texture.h"

PointwiseOffer Processor::OfferPointwise(GPU::Renderer*, int, const float*, GPU::Picture*, GPU::PointwiseStage&)
{
    return PointwiseOffer::None;
}

bool Processor::CanOffer(const GPU::PointwiseFunction& function)
{
    GPU::PointwisePasses* passes = GPU::PointwisePasses::Active();
    return passes && passes->Prepare(function);
}

bool Processor::IsUsable(const GPU::Texture2D* texture)
{
    return texture && !texture->errorFlag;
}
