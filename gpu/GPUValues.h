// The small records passed between the classes of the GPU layer and the
// enumerations of the renderer's states.
#pragma once

#include <cstdint>

namespace GPU {

// Nominally 0 to 1 per channel.
struct Color {
    float red = 0, green = 0, blue = 0, alpha = 0;
    Color() = default;
    Color(float r, float g, float b, float a) : red(r), green(g), blue(b), alpha(a) {}
};

// 32-bit ARGB, alpha in the top byte. Each channel is clamped to 0..1, then
// times 255 truncated toward zero (a channel above 1 gives 255, not a
// wrapped low value).
std::uint32_t PackColor(const Color& color);

enum StateKind : std::int32_t { kStateAlphaBlending = 0, kStateDepthTest = 1, kStateLighting = 2 };

enum BlendOperation : std::int32_t {
    kBlendAdd = 0, kBlendSubtract = 1, kBlendReverseSubtract = 2, kBlendMinimum = 3, kBlendMaximum = 4
};

// Source factors; the destination factors use the same numbers with 2 and 3
// naming the source colour and its inverse.
enum BlendFactor : std::int32_t {
    kFactorZero = 0,
    kFactorOne = 1,
    kFactorOtherColor = 2,
    kFactorInverseOtherColor = 3,
    kFactorSourceAlpha = 4,
    kFactorInverseSourceAlpha = 5,
    kFactorDestinationAlpha = 6,
    kFactorInverseDestinationAlpha = 7,
};

struct Blending {
    std::int32_t operation = kBlendAdd;
    std::int32_t sourceFactor = kFactorOne;
    std::int32_t destinationFactor = kFactorZero;
    Blending() = default;
    Blending(std::int32_t op, std::int32_t source, std::int32_t destination)
        : operation(op), sourceFactor(source), destinationFactor(destination)
    {
    }
};

enum FillMode : std::int32_t { kFillSolid = 0, kFillWireframe = 1, kFillPoints = 2 };

// Which triangles are culled, by their winding on screen.
enum CullMode : std::int32_t { kCullClockwise = 0, kCullCounterClockwise = 1, kCullNone = 2 };

// Travels with renderer creation; nothing in the layer depends on it.
struct RendererOptions {
    std::uint8_t option = 1;
};

} // namespace GPU
