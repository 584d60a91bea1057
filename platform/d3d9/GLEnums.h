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
// The GL internal format of a colour format; X8R8G8B8 has no alpha, so
// blending and reads see alpha 1.
GLenum InternalFormat(Format format);
// Bytes per pixel of a format, 0 for the YUV and depth formats (not a GL value).
int BytesPerPixel(Format format);

} // namespace d3d9::gl
