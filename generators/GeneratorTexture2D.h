// A two-dimensional generator texture: a picture or a render target. The
// size is what a render target was declared with (pixels or percent of the
// output), 0 by 0 for pictures.
#pragma once

#include "core/ValueTypes.h"
#include "generators/GeneratorTexture.h"

class GeneratorTexture2D : public GeneratorTexture {
public:
    using GeneratorTexture::GeneratorTexture;

    IntSize GetSize() const { return m_size; }

protected:
    IntSize m_size{0, 0};
};
