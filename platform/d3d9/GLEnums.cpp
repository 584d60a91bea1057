/*
 * Maps Direct3D state values and formats to GL enums, and creates 2D textures whose storage and
 * swizzle suit their format. The state translators cast a raw number to an enum and switch on it,
 * and a value that matches no case falls through to the return at the end. CreateTexture2D
 * allocates first, then applies the swizzle, then checks for errors. The size helpers build on one
 * another: LockPitch multiplies TexelWidth by BytesPerTexel, and both treat a YUV pixel pair as
 * one texel.
 */
#include "platform/d3d9/GLEnums.h"

namespace d3d9::gl {

GLenum CompareFunction(std::uint32_t compare)
{
    switch (static_cast<Compare>(compare)) {
    case Compare::Never: return GL_NEVER;
    case Compare::Less: return GL_LESS;
    case Compare::Equal: return GL_EQUAL;
    case Compare::LessEqual: return GL_LEQUAL;
    case Compare::Greater: return GL_GREATER;
    case Compare::NotEqual: return GL_NOTEQUAL;
    case Compare::GreaterEqual: return GL_GEQUAL;
    case Compare::Always: return GL_ALWAYS;
    }
    return kUnknown;
}

GLenum BlendFactor(std::uint32_t blend)
{
    switch (static_cast<Blend>(blend)) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    }
    return kUnknown;
}

GLenum BlendEquation(std::uint32_t op)
{
    switch (static_cast<BlendOp>(op)) {
    case BlendOp::Add: return GL_FUNC_ADD;
    // GL_FUNC_SUBTRACT is source minus destination; the reverse form is destination minus source.
    case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min: return GL_MIN;
    case BlendOp::Max: return GL_MAX;
    }
    return kUnknown;
}

GLenum PolygonMode(std::uint32_t fill)
{
    switch (static_cast<Fill>(fill)) {
    case Fill::Point: return GL_POINT;
    case Fill::Wireframe: return GL_LINE;
    case Fill::Solid: return GL_FILL;
    }
    return kUnknown;
}

GLenum InternalFormat(Format format)
{
    switch (format) {
    case Format::X8R8G8B8: return GL_RGB8;
    case Format::A8R8G8B8: return GL_RGBA8;
    case Format::A8: return GL_R8;
    case Format::A8L8: return GL_RG8;
    case Format::UYVY:
    case Format::YUY2: return GL_RGBA8;
    default: return kUnknown;
    }
}

GLenum PrimitiveMode(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    return kUnknown;
}

GLint AddressMode(std::uint32_t address)
{
    switch (static_cast<TextureAddress>(address)) {
    case TextureAddress::Wrap: return GL_REPEAT;
    case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
    case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
    }
    // Falls back to a usable mode instead of kUnknown, so a caller cannot tell an unknown value
    // from Clamp.
    return GL_CLAMP_TO_EDGE;
}

GLint FilterMode(std::uint32_t filter)
{
    // Every value other than Linear samples as nearest; there is no kUnknown result here.
    return static_cast<TextureFilter>(filter) == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST;
}

GLenum TransferFormat(Format format)
{
    switch (format) {
    case Format::X8R8G8B8:
    // With unsigned bytes, GL_BGRA matches the memory order of a little-endian 0xAARRGGBB pixel.
    case Format::A8R8G8B8: return GL_BGRA;
    case Format::A8: return GL_RED;
    case Format::A8L8: return GL_RG;  // memory order: luminance, then alpha
    case Format::UYVY:
    case Format::YUY2: return GL_RGBA;
    default: return kUnknown;
    }
}

void ApplySwizzle(GLuint texture, Format format)
{
    if (format == Format::A8) {
        // The entries name the sources of r, g, b and a in that order. A8 is stored in the red
        // channel, so alpha must read from red.
        const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        glTextureParameteriv(texture, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else if (format == Format::A8L8) {
        const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_GREEN};
        glTextureParameteriv(texture, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else if (format == Format::X8R8G8B8) {
        // Only alpha is overridden, because the unused fourth byte of a pixel may hold anything.
        glTextureParameteri(texture, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
}

bool Is32Bit(Format format)
{
    return format == Format::X8R8G8B8 || format == Format::A8R8G8B8;
}

GLuint CreateTexture2D(Format format, GLsizei width, GLsizei height)
{
    GLuint texture = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    if (Is32Bit(format)) {
        // Immutable storage takes a sized format and no transfer order, so
        // drivers pick R, G, B, A storage; a mutable level made from BGRA
        // bytes keeps them as they are.
        GLint bound = 0;
        // glTexImage2D works on the bound texture, so the caller's binding is saved here and put
        // back after the call.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        // The default maximum level would make a mipmapping filter expect more levels than the one
        // that exists, leaving the texture incomplete. The immutable path needs no such limit.
        glTextureParameteri(texture, GL_TEXTURE_MAX_LEVEL, 0);
    } else {
        // Width counts GL texels, so YUV callers must convert pixels with TexelWidth first. An
        // unsupported format passes kUnknown, which GL rejects, and the check below then returns
        // 0.
        glTextureStorage2D(texture, 1, IsYuv(format) ? GL_RGBA8 : InternalFormat(format), width, height);
    }
    ApplySwizzle(texture, format);
    if (glGetError() != GL_NO_ERROR) {
        // The name is deleted here, so a caller that receives 0 has nothing to release.
        glDeleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

bool IsYuv(Format format)
{
    return format == Format::UYVY || format == Format::YUY2;
}

int BytesPerPixel(Format format)
{
    switch (format) {
    case Format::X8R8G8B8:
    case Format::A8R8G8B8: return 4;
    case Format::A8: return 1;
    case Format::A8L8:
    case Format::UYVY:
    case Format::YUY2: return 2;
    default: return 0;
    }
}

std::uint32_t TexelWidth(Format format, std::uint32_t width)
{
    // Rounds up so that an odd last pixel still gets a texel: 5 pixels need (5 + 1) / 2 = 3.
    return IsYuv(format) ? (width + 1) / 2 : width;
}

int BytesPerTexel(Format format)
{
    return IsYuv(format) ? 4 : BytesPerPixel(format);
}

std::int32_t LockPitch(Format format, std::uint32_t width)
{
    const std::uint32_t bytes = TexelWidth(format, width) * static_cast<std::uint32_t>(BytesPerTexel(format));
    // YUY2 at width 33 has 17 texels of 4 bytes, 68 bytes, and (68 + 63) / 64 * 64 gives 128. A
    // row of exactly 64 bytes stays at 64.
    return static_cast<std::int32_t>((bytes + 63) / 64 * 64);
}

} // namespace d3d9::gl
