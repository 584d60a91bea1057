// Translation of the layer's values into OpenGL ones, in one place. Each
// function returns kUnknown for a value it does not know (0 would be
// GL_ZERO, a valid blend factor).
#pragma once

#include "platform/d3d9/Types.h"

#include <epoxy/gl.h>

namespace d3d9::gl {

constexpr GLenum kUnknown = GL_INVALID_ENUM;

GLenum CompareFunction(std::uint32_t compare);
GLenum BlendFactor(std::uint32_t blend);
GLenum BlendEquation(std::uint32_t op);
GLenum PolygonMode(std::uint32_t fill);
// The sized GL internal format that holds a colour format's texels (volume
// textures take it as it is; gl::CreateTexture2D keeps 32-bit 2D textures
// in transfer order); X8R8G8B8 has no alpha, so reads see alpha 1. A8 and A8L8 keep one and two
// channels (their swizzles make them sample as Direct3D does); UYVY and
// YUY2 keep their bytes unchanged, one RGBA8 texel per pair of pixels.
GLenum InternalFormat(Format format);
GLenum PrimitiveMode(PrimitiveType type);
GLint AddressMode(std::uint32_t address);
GLint FilterMode(std::uint32_t filter);
// The client format and type that move a format's bytes in memory order
// (B, G, R, A for the 32-bit formats).
GLenum TransferFormat(Format format);
// Sets the sampling swizzle of a texture in that format: A8 samples as
// (0, 0, 0, a), A8L8 as (l, l, l, a), X8R8G8B8 as (r, g, b, 1).
void ApplySwizzle(GLuint texture, Format format);
// A new one-level 2D texture of width by height texels for a format, with
// its swizzle; 0 when GL refuses it. The 32-bit formats are specified from
// B, G, R, A bytes with an unsized internal format, which lets the driver
// keep the texels in that same order: uploads and read-backs in the
// transfer format are then straight copies instead of a swizzle of every
// pixel. Their alpha is stored for X8R8G8B8 too (it samples as 1).
GLuint CreateTexture2D(Format format, GLsizei width, GLsizei height);
bool Is32Bit(Format format);
bool IsYuv(Format format);
// Bytes per pixel of a format in locked memory (2 for the YUV formats), 0
// for the depth and unknown formats (not a GL value).
int BytesPerPixel(Format format);
// Width in GL texels of a row of `width` pixels, and bytes per GL texel.
std::uint32_t TexelWidth(Format format, std::uint32_t width);
int BytesPerTexel(Format format);
// The row pitch the layer's locks report: a row of texels rounded up to
// 64 bytes, so that callers must honour the pitch.
std::int32_t LockPitch(Format format, std::uint32_t width);

} // namespace d3d9::gl
