// A colour setting: a fixed colour, or one of five colours that move with the
// system clock. Each colour starts at its own random phase, so two animated
// colours move out of step. GetColor may run on the render thread.
#pragma once

#include "generators/GeneratorParameter.h"

class GeneratorColor : public GeneratorParameter {
public:
    enum Mode : std::int32_t { kFixed = 0, kFastRainbow = 1, kRainbow = 2, kBlue = 3, kRed = 4, kGreen = 5 };

    GeneratorColor(float red, float green, float blue, float alpha);

    // "r,g,b,a"; "r,g,b" with alpha 1 (both keep the mode); or one of the
    // words "FastRainbow", "Rainbow", "Blue", "Red", "Green" (exactly so),
    // which sets the mode and keeps the fixed colour.
    bool Parse(std::wstring text) override;

    // The fixed colour in the fixed mode, else the animated colour now.
    Vector4 GetColor() const;
    bool IsAnimated() const { return m_mode != kFixed; }
    std::int32_t GetMode() const { return m_mode; }
    Vector4 GetFixedColor() const { return {m_red, m_green, m_blue, m_alpha}; }

private:
    float m_red, m_green, m_blue, m_alpha; // not clamped
    std::int32_t m_mode = kFixed;
    float m_phase; // seconds added to the clock, in [0, 20)
};
