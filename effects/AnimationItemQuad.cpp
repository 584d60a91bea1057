/*
 * Declares the properties of a simple quad, each with its type and a default written as text.
 */
#include "effects/AnimationItemQuad.h"

#include "effects/AnimationItemProcessor.h"

AnimationItemQuad::AnimationItemQuad(std::wstring itemName) : AnimationItem(std::move(itemName), KindSimpleQuad)
{
    // The defaults draw the bound texture over the whole target, replacing it.
    Declare(L"Visible", PropertyBool, L"true");
    Declare(L"Pos", PropertyVector3, L"0,0,0");
    // Positions run from -1 to 1, so a size of 2 centred on 0 reaches from edge to edge on both
    // axes.
    Declare(L"Size", PropertyVector2, L"2,2");
    Declare(L"Rotation", PropertyVector3, L"0,0,0");
    Declare(L"RGBA", PropertyVector4, L"1,1,1,1");
    Declare(L"BlendingMode", PropertyText, L"ADD,ONE,ZERO");
    Declare(L"ColorCombinationMode", PropertyText, L"REPLACE,TEXTURE_COLOR");
    Declare(L"AlphaCombinationMode", PropertyText, L"REPLACE,TEXTURE_ALPHA");
}

std::unique_ptr<AnimationItemProcessor> AnimationItemQuad::CreateProcessor(GPU::Renderer*, Animation*)
{
    return nullptr;
}
