/*
 * Declares the properties of a quad with four free corners and creates the processor that draws
 * it. The constructor's defaults fix the type by which each recorded value is later parsed.
 */
#include "effects/animation/AnimationItemCustomQuad.h"

#include "effects/animation/AnimationItemCustomQuadProcessor.h"

AnimationItemCustomQuad::AnimationItemCustomQuad(std::wstring itemName)
    : AnimationItem(std::move(itemName), KindCustomQuad)
{
    // The default corners are the full target (top-left, top-right,
    // bottom-left, bottom-right) with the whole texture the right way up.
    Declare(L"Visible", PropertyBool, L"true");
    Declare(L"V1", PropertyVector3, L"-1,1,0");
    Declare(L"V2", PropertyVector3, L"1,1,0");
    Declare(L"V3", PropertyVector3, L"-1,-1,0");
    Declare(L"V4", PropertyVector3, L"1,-1,0");
    // Texture coordinates grow downwards while positions grow upwards, so the top corners, at y 1,
    // take 0 as their second coordinate and the bottom ones take 1.
    Declare(L"T1", PropertyVector2, L"0,0");
    Declare(L"T2", PropertyVector2, L"1,0");
    Declare(L"T3", PropertyVector2, L"0,1");
    Declare(L"T4", PropertyVector2, L"1,1");
    Declare(L"Translation", PropertyVector3, L"0,0,0");
    DeclareRotationColorAndModes();
}

std::unique_ptr<AnimationItemProcessor> AnimationItemCustomQuad::CreateProcessor(GPU::Renderer* renderer,
                                                                                  Animation* animation)
{
    // The surface is made first, so a failure leaves no half-built processor. The processor then
    // takes over the surface, but gets the animation and this item as plain pointers.
    std::unique_ptr<GPU::GPUSurface> surface = AnimationQuadItemProcessor::CreateSurface(renderer);
    if (!surface)
        return nullptr;
    return std::make_unique<AnimationItemCustomQuadProcessor>(renderer, animation, this, std::move(surface));
}
