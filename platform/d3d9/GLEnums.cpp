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
    default: return kUnknown;
    }
}

int BytesPerPixel(Format format)
{
    switch (format) {
    case Format::X8R8G8B8:
    case Format::A8R8G8B8: return 4;
    case Format::A8: return 1;
    case Format::A8L8: return 2;
    default: return 0;
    }
}

} // namespace d3d9::gl
