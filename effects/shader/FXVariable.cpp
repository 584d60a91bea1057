/*
 * Moves a shader parameter's value at each update, either at a speed the parameter picks or
 * towards a target in the range. Update asks FilterLevel for a filter only when the value has to
 * move, and previousTime carries the clock from one call to the next.
 */
#include "effects/shader/FXVariable.h"

#include "core/text/CLocale.h"

#include <cmath>
#include <cwchar>

void FXVariable::SetDisplayName(const std::wstring& name)
{
    m_displayName = name;
    m_translatedName = TranslateShaderFXText(name);
}

float FXVariable::FilterLevel(const std::wstring& filter, const FXVariableList* effectVariables,
                              const FXVariableList* builtInVariables) const
{
    // The effect's variables hide built-in ones of the same name, and a match in either list wins
    // over reading the text as a number.
    const FXVariable* named = effectVariables ? effectVariables->FindVariable(filter) : nullptr;
    if (!named && builtInVariables)
        named = builtInVariables->FindVariable(filter);
    if (named)
        return named->value;
    float level = 0.0f;
    CLocaleScope c;
    if (std::swscanf(filter.c_str(), L"%f", &level) != 1)
        return 0.0f;
    return level;
}

void FXVariable::Update(float x, float t, const FXVariableList* effectVariables, const FXVariableList* builtInVariables)
{
    if (kind == Incremental) {
        // A previous time of 0 means no earlier update: the first call only records t, else the
        // value would jump by the whole clock.
        if (previousTime != 0.0f) {
            // With the default increments, x = 0.75 gives 0.25 * -1 + 0.75 * 1 = 0.5 per second.
            const float speed = (1.0f - x) * incrementMin + x * incrementMax;
            value += speed * (t - previousTime);
        }
    } else {
        const float target = rangeMin + x * (rangeMax - rangeMin);
        const bool down = value > target;
        if (down || value < target) {
            const std::wstring& filter = down ? decreaseFilter : increaseFilter;
            const float level = filter.empty() ? 0.0f : FilterLevel(filter, effectVariables, builtInVariables);
            // !(level > 0) also catches NaN: without a usable level the value jumps.
            if (!(level > 0.0f)) {
                value = target;
            } else {
                // Level 2 and 0.5 s elapsed give a step of 0.25; the clamp below stops it at the
                // target.
                const float step = (t - previousTime) / level;
                value = down ? std::fmax(value - step, target) : std::fmin(value + step, target);
            }
        }
    }
    previousTime = t;
}
