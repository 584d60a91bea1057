// The targets family: the textures scenes draw into and the pool that lends
// them for a frame. It uses the top of gpu/ and gpu/textures.

// A texture that scenes draw into (Renderer::BeginSceneOnTexture) and that
// mappings then sample. Its object name is the one its creator gives.
#pragma once

#include "gpu/textures/Texture.h"

#include <cstdint>
#include <string>

namespace GPU {

class RenderTarget2D : public Texture2D {
public:
    // In error with -2 for a side of 0 or less, -20 for a refused format,
    // -100 when the device cannot make the texture.
    RenderTarget2D(Renderer* renderer, IntSize size, std::int32_t formatKind, const std::wstring& name);
    ~RenderTarget2D() override;
};

// A render target, in error or not (the caller tests it); null only when
// memory runs out.
RenderTarget2D* CreateRenderTarget2D(Renderer* renderer, IntSize size, std::int32_t formatKind, const std::wstring& name);

} // namespace GPU
