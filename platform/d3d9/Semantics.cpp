/*
 * Splits semantic text into a name and an index, then maps the pair to a fixed location through
 * one of two separate tables. The numbers differ between them: TEXCOORD0 is 4 as a vertex input
 * but 0 as a varying. Both lookups compare upper-case names, so they rely on ParseSemantic having
 * folded the case.
 */
#include "platform/d3d9/Semantics.h"

#include <cctype>

namespace d3d9 {

Semantic ParseSemantic(const std::string& text)
{
    Semantic semantic;
    // Ends up as the position of the first trailing digit: 8 for "TEXCOORD12", and the full length
    // when there is none, which leaves the index at 0.
    std::size_t digits = text.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1])))
        --digits;
    for (std::size_t i = 0; i < digits; ++i)
        semantic.name += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    // Three digits at most keep std::stoi in range. A longer number becomes -1, which no lookup
    // accepts.
    if (digits < text.size() && text.size() - digits <= 3)
        semantic.index = std::stoi(text.substr(digits));
    else if (digits < text.size())
        semantic.index = -1;
    return semantic;
}

int VertexInputLocation(const Semantic& s)
{
    if (s.name == "POSITION" && s.index == 0)
        return kPositionAttribute;
    if (s.name == "NORMAL" && s.index == 0)
        return kNormalAttribute;
    // COLOR1 gives 2 + 1 = 3, which is kSpecularAttribute.
    if (s.name == "COLOR" && (s.index == 0 || s.index == 1))
        return kDiffuseAttribute + s.index;
    if (s.name == "TEXCOORD" && s.index >= 0 && s.index < 8)
        return kFirstTexCoordAttribute + s.index;
    if (s.name == "BLENDWEIGHT" && s.index == 0)
        return 12;
    if (s.name == "BLENDINDICES" && s.index == 0)
        return 13;
    if (s.name == "TANGENT" && s.index == 0)
        return 14;
    if (s.name == "BINORMAL" && s.index == 0)
        return 15;
    return -1;
}

int VaryingLocation(const Semantic& s)
{
    if (s.name == "TEXCOORD" && s.index >= 0 && s.index < 10)
        return kFirstTexCoordVarying + s.index;
    if (s.name == "COLOR" && (s.index == 0 || s.index == 1))
        return kFirstColorVarying + s.index;
    if (s.name == "FOG" && s.index == 0)
        return 12;
    if (s.name == "NORMAL" && (s.index == 0 || s.index == 1))
        return 13 + s.index;
    if (s.name == "TANGENT" && s.index == 0)
        return 15;
    // The highest varying location. kVaryingLocations must stay above it, as it sizes the arrays
    // of varyings.
    if (s.name == "BINORMAL" && s.index == 0)
        return 16;
    return -1;
}

} // namespace d3d9
