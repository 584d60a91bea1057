// The textures family: the texture classes, the picture and volume textures
// and the pool that keeps them between sources, the colour tables of the
// lookup volumes, power-of-two sizes and the read-back into pictures. It
// uses the top of gpu/ (Object).

// The texture classes as the renderer sees them: a texture knows its
// renderer, its dimension count and format kind, and its implementation
// holds the device objects and hands the device texture to scenes, mappings
// and the read-back.
//
// Tree: Texture > Texture2D > BitmapTexture2D (a picture uploaded from a
// PixelBuffer), RenderTarget2D (drawn into); Texture > Texture3D >
// BitmapTexture3D (a volume uploaded from depth slices). Textures are made,
// uploaded and deleted on the thread that uses their renderer, and deleted
// before it.
#pragma once

#include "core/ValueTypes.h"
#include "gpu/Object.h"

#include <cstdint>

class PixelBuffer;

namespace d3d9 {
class BaseTexture;
class Texture;
} // namespace d3d9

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

// The device half of a texture. The operations a kind of implementation
// cannot do answer kErrDeviceCall.
class TextureImpl {
public:
    TextureImpl(Texture* texture, Renderer* renderer) : m_texture(texture), m_renderer(renderer) {}
    TextureImpl(const TextureImpl&) = delete;
    TextureImpl& operator=(const TextureImpl&) = delete;
    virtual ~TextureImpl() = default;

    // Lets go of the device objects (a borrowed texture keeps its device texture).
    virtual void Release() {}
    // Writes the picture into the device texture.
    virtual ErrorCode Upload(const PixelBuffer* picture);
    // Creates the device texture for the texture's size and format kind, then uploads the picture.
    virtual ErrorCode CreateForPixelBuffer(const PixelBuffer* picture);
    virtual ErrorCode CreateRenderTarget();
    virtual ErrorCode UploadVolume(const PixelBuffer* picture);
    virtual ErrorCode CreateVolume(const PixelBuffer* picture);

    // The two-dimensional device texture, null while there is none (and for
    // volumes). Not owned by the caller.
    virtual d3d9::Texture* GetDeviceTexture() = 0;
    // The device texture that stages sample, two-dimensional or volume.
    virtual d3d9::BaseTexture* GetBaseTexture();

protected:
    Texture* m_texture;
    Renderer* m_renderer;
};

class Texture : public Object {
public:
    Texture(Renderer* renderer, std::int32_t dimensions) : Object(L"Texture2D"), renderer(renderer), dimensionCount(dimensions) {}
    // Releases the implementation's device objects, then deletes it.
    ~Texture() override;

    virtual bool IsBorrowed() const { return borrowed; }

    Renderer* renderer;  // not owned
    std::int32_t dimensionCount;
    std::int32_t formatKind = kFormatARGB32;
    // Handed through from the volume factory; nothing reads it.
    std::uint32_t creationFlags = 0;
    TextureImpl* implementation = nullptr;  // owned
    bool renderTarget = false;
    // Every side is a power of two; set once the size is known.
    bool powerOfTwo = false;
    // The device texture is not this texture's own; no constructor sets it.
    bool borrowed = false;
};

class Texture2D : public Texture {
public:
    explicit Texture2D(Renderer* renderer) : Texture(renderer, 2) {}
    IntSize size;
};

class Texture3D : public Texture {
public:
    explicit Texture3D(Renderer* renderer) : Texture(renderer, 3) {}
    IntSize3 size;
};

// The implementation for the renderer's kind of device (TextureImplD3D).
TextureImpl* CreateTextureImpl(Texture* texture, Renderer* renderer);

} // namespace GPU
