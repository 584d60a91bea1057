// The texture classes as the renderer sees them: a texture knows its
// renderer, its dimension count and format kind, and its implementation
// hands the device texture to scenes and mappings.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/Object.h"

#include <cstdint>

namespace d3d9 {
class Texture;
}

namespace GPU {

class Renderer;
class Texture;

enum TextureFormatKind : std::int32_t {
    kFormatAlpha8 = 1,  // 8-bit alpha
    kFormatRGB32 = 2,   // 32-bit RGB without alpha
    kFormatARGB32 = 3,  // 32-bit ARGB, every render target
    kFormatUYVY = 4,    // packed YUV 4:2:2, UYVY order
    kFormatYUY2 = 5,    // packed YUV 4:2:2, YUY2 order
};

class TextureImpl {
public:
    TextureImpl(Texture* texture, Renderer* renderer) : m_texture(texture), m_renderer(renderer) {}
    virtual ~TextureImpl() = default;
    // The device texture, null while there is none. Not owned by the caller.
    virtual d3d9::Texture* GetDeviceTexture() = 0;

protected:
    Texture* m_texture;
    Renderer* m_renderer;
};

class Texture : public Object {
public:
    Texture(Renderer* renderer, std::int32_t dimensions) : Object(L"Texture2D"), renderer(renderer), dimensionCount(dimensions) {}
    ~Texture() override { delete implementation; }

    Renderer* renderer;
    std::int32_t dimensionCount;
    std::int32_t formatKind = kFormatARGB32;
    TextureImpl* implementation = nullptr;  // owned
    bool renderTarget = false;
};

class Texture2D : public Texture {
public:
    explicit Texture2D(Renderer* renderer) : Texture(renderer, 2) {}
    IntSize size;
};

} // namespace GPU
