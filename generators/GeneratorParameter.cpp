/*
 * Turns parameter text into typed settings: a numeric setting succeeds only when ReadFloats fills
 * all its components, while a string setting takes any text.
 */
#include "generators/GeneratorParameter.h"

#include "generators/NumberList.h"

bool GeneratorValue::Parse(std::wstring text)
{
    return ReadFloats(text, {&value}) == 1;
}

bool GeneratorVector2D::Parse(std::wstring text)
{
    return ReadFloats(text, {&x, &y}) == 2;
}

bool GeneratorVector3D::Parse(std::wstring text)
{
    return ReadFloats(text, {&x, &y, &z}) == 3;
}

bool GeneratorString::Parse(std::wstring text)
{
    value = std::move(text);
    return true;
}
