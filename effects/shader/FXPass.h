// One draw of a shader effect: its shaders, inputs, target, shape, render
// states, camera and optional condition, as the effect file sets them.
#pragma once

#include "effects/shader/FXComponentList.h"
#include "effects/shader/FXPassCondition.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class FXPass : public ShaderFXComponent {
public:
    static constexpr int kMaxInputs = 8;
    // Stages a pass can bind its inputs to.
    static constexpr int kMaxBoundInputs = 7;

    enum CullMode : std::int32_t { CullFront = 0, CullBack = 1, CullNone = 2 };
    enum FillMode : std::int32_t { FillSolid = 0, FillLine = 1, FillPoint = 2 };

    FXPass();
    FXPass(const FXPass&) = default;
    FXPass& operator=(const FXPass&) = default;

    std::wstring vertexShader = L"none";
    std::wstring pixelShader = L"none";
    std::int32_t inputCount = 1;
    std::array<std::wstring, kMaxInputs> inputs;
    std::wstring renderTarget = L"output";
    std::wstring shape = L"none";
    bool depthTest = true;
    CullMode cullMode = CullNone;
    FillMode fillMode = FillSolid;
    bool alphaBlending = true;
    // The operation and factor numbers of GPU::Blending.
    std::int32_t blendOperation = 0;
    std::int32_t sourceFactor = 4;
    std::int32_t destinationFactor = 5;
    bool clearDepth = true;
    bool clearColor = false;
    bool perspective = false;
    float fieldOfView = 90.0f;
    float aspectRatio = 1.3333f;
    float nearPlane = 0.01f;
    float farPlane = 10.0f;
    float viewPoint[3] = {0.0f, 0.0f, -1.0f};
    // Absent: the pass always runs.
    std::optional<FXPassCondition> condition;
};

// In file order.
class FXPassList : public FXComponentList<FXPass, 64> {};
