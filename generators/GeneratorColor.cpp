#include "generators/GeneratorColor.h"

#include "core/text/NumberReader.h"
#include "core/Rand15.h"
#include "core/system/SysTime.h"
#include "generators/NumberList.h"

#include <cmath>

namespace {

// The first blank-delimited word, as "%s" reads it.
std::wstring FirstWord(const std::wstring& text)
{
    std::size_t start = 0;
    while (start < text.size() && IsNumberBlank(text[start]))
        ++start;
    std::size_t end = start;
    while (end < text.size() && !IsNumberBlank(text[end]))
        ++end;
    return text.substr(start, end - start);
}

// The animated modes in Mode order, from kFastRainbow.
const wchar_t* const kModeNames[] = {L"FastRainbow", L"Rainbow", L"Blue", L"Red", L"Green"};

// The rainbow's six keys, a six-second cycle.
const Vector3 kRainbowKeys[6] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};

} // namespace

GeneratorColor::GeneratorColor(float red, float green, float blue, float alpha)
    : GeneratorParameter(kColor), m_red(red), m_green(green), m_blue(blue), m_alpha(alpha),
      m_phase(float(Rand15()) / 32768.0f * 20.0f)
{
}

bool GeneratorColor::Parse(std::wstring text)
{
    if (ReadFloats(text, {&m_red, &m_green, &m_blue, &m_alpha}) == 4)
        return true;
    if (ReadFloats(text, {&m_red, &m_green, &m_blue}) == 3) {
        m_alpha = 1.0f;
        return true;
    }
    const std::wstring word = FirstWord(text);
    for (std::int32_t i = 0; i < std::int32_t(std::size(kModeNames)); ++i) {
        if (word == kModeNames[i]) {
            m_mode = kFastRainbow + i;
            return true;
        }
    }
    return false;
}

// Every intermediate value is a float, as the colours were first tuned.
Vector4 GeneratorColor::GetColor() const
{
    if (m_mode == kFixed)
        return {m_red, m_green, m_blue, m_alpha};
    const float t = float(double(ReadSysMilliseconds()) / 1000.0 + double(m_phase));
    switch (m_mode) {
    case kFastRainbow:
        return {(std::cos(2.0f * t) + 1.0f) / 2.0f, (std::sin(2.0f * t) + 1.0f) / 2.0f, (std::cos(t) + 1.0f) / 2.0f,
                1.0f};
    case kRainbow: {
        const float u = t / 6.0f;
        const float f = u - std::trunc(u);
        // The weight is the position in the whole cycle, so the colour steps
        // where i changes; f just below 1 can make 6f round up to 6.
        int i = int(6.0f * f);
        if (i > 5)
            i = 5;
        const int j = i == 5 ? 0 : i + 1;
        const Vector3& a = kRainbowKeys[i];
        const Vector3& b = kRainbowKeys[j];
        return {a.x * (1.0f - f) + b.x * f, a.y * (1.0f - f) + b.y * f, a.z * (1.0f - f) + b.z * f, 1.0f};
    }
    case kBlue:
        return {(std::cos(2.0f * t) + 1.0f) * 0.4f * 0.5f, 0.0f, 1.0f, 1.0f};
    case kRed:
        return {1.0f, (std::cos(2.0f * t) + 1.0f) * 0.3f * 0.5f, 0.0f, 1.0f};
    case kGreen:
        return {0.0f, 1.0f, (std::cos(1.5f * t) + 1.0f) * 0.5f * 0.5f, 1.0f};
    default:
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
}
