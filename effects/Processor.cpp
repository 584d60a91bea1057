#include "effects/Processor.h"

#include "gpu/Texture.h"

bool Processor::IsUsable(const GPU::Texture2D* texture)
{
    return texture && !texture->errorFlag;
}
