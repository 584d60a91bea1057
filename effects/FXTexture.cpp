/*
 * Works out how large a render target is and whether it needs textures of its own, and sets up the
 * fixed audio textures that head each new texture list. Copies go through Clone, so a texture held
 * by its base type keeps its concrete type.
 */
#include "effects/FXTexture.h"

#include <algorithm>

namespace {

const std::uint32_t kFormatAlpha8 = 1;
const float kAudioTextureWidth = 512.0f;

} // namespace

std::unique_ptr<FXTexture> FXTexture_RenderTarget::Clone() const
{
    return std::make_unique<FXTexture_RenderTarget>(*this);
}

bool FXTexture_RenderTarget::IsPrivate() const
{
    if (privateTarget || doubleBuffered)
        return true;
    if (relativeSize)
        return size[0] != 1.0f || size[1] != 1.0f;
    // In absolute sizes 0 stands for the output's side, so only 0 by 0 is sure to cover it.
    return size[0] != 0.0f || size[1] != 0.0f;
}

void FXTexture_RenderTarget::GetTargetSize(int width, int height, int& targetWidth, int& targetHeight) const
{
    if (relativeSize) {
        // The fraction is cut to whole pixels and capped at the output: 0.5 of 1921 gives 960, and
        // 1.5 gives 1921. Absolute sizes below are not capped.
        targetWidth = std::min(width, static_cast<int>(size[0] * static_cast<float>(width)));
        targetHeight = std::min(height, static_cast<int>(size[1] * static_cast<float>(height)));
        return;
    }
    targetWidth = size[0] == 0.0f ? width : static_cast<int>(size[0]);
    targetHeight = size[1] == 0.0f ? height : static_cast<int>(size[1]);
}

std::unique_ptr<FXTexture> FXTexture_FromFile::Clone() const
{
    return std::make_unique<FXTexture_FromFile>(*this);
}

FXTexture_Audio::FXTexture_Audio(Kind kind, const wchar_t* textureName) : FXTexture(kind)
{
    name = textureName;
    size[0] = kAudioTextureWidth;
    size[1] = 1.0f;
    format = kFormatAlpha8;
}

std::unique_ptr<FXTexture> FXTexture_WaveForm::Clone() const
{
    return std::make_unique<FXTexture_WaveForm>(*this);
}

std::unique_ptr<FXTexture> FXTexture_Spectrum::Clone() const
{
    return std::make_unique<FXTexture_Spectrum>(*this);
}

FXTextureList::FXTextureList()
{
    Add(std::make_unique<FXTexture_WaveForm>());
    Add(std::make_unique<FXTexture_Spectrum>());
}
