/*
 * Makes a sampler from a texture name alone, findable under that name.
 */
#include "effects/shader/FXSampler.h"

FXSampler::FXSampler(const std::wstring& texture) : name(texture), textureName(texture) {}
