// What the modules that draw one textured shape through a camera of the
// generator (Volume, DistortedShape) read from their parameters, and the one
// table that sets it: "texture" and "camera" (refused when the generator has
// none of that name), "size" and "fov" (kept when the text does not read),
// "shape" (one of the module's own words, kept as its index) and
// "face_visibility" ("front", "back", "front_and_back"). Any other name is
// refused.
#pragma once

#include "generators/GeneratorParameter.h"
#include "generators/modules/ModuleParameters.h"

#include <cstddef>
#include <cstdint>
#include <string>

class GeneratorCamera;
class GeneratorTexture;

struct CameraShapeParameters {
    explicit CameraShapeParameters(std::int32_t firstShape) : shape(firstShape) {}

    template <std::size_t N>
    bool Set(GeneratorModuleProcessor& processor, const wchar_t* const (&shapes)[N], const std::wstring& name,
             const std::wstring& value)
    {
        const ModuleParameter rows[] = {
            ModuleParameter::Texture(L"texture", texture),
            ModuleParameter::Camera(L"camera", camera),
            ModuleParameter::Setting(L"size", size),
            ModuleParameter::Setting(L"fov", fov),
            ModuleParameter::Word(L"shape", shapes, shape),
            ModuleParameter::Word(L"face_visibility", kFaceVisibilityWords, faceVisibility),
        };
        return ModuleParameter::SetIn(rows, processor, name, value);
    }

    GeneratorTexture* texture = nullptr; // the generator's
    GeneratorCamera* camera = nullptr;   // the generator's
    std::int32_t shape;                  // the index of the module's word
    GeneratorValue size{1};
    GeneratorValue fov{90};              // degrees
    std::int32_t faceVisibility = 2;     // a cull mode: no culling
};
