// What the tests of the Direct3D-shaped device share: a fresh Direct3D
// object over reset test controls, devices made without a window (an
// X8R8G8B8 back buffer, with a 16-bit depth buffer when asked), the coloured
// vertex with one pair of texture coordinates they draw with, and shaders
// compiled and made in one step.
#pragma once

#include "platform/d3d9/ConstantTable.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/Direct3D.h"
#include "platform/d3d9/Shader.h"
#include "platform/d3d9/ShaderCompiler.h"
#include "platform/d3d9/TestControls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>

struct ColouredVertex {
    float x, y, z;
    std::uint32_t diffuse;
    float u, v;
};
constexpr std::uint32_t kColouredVertexFvf = d3d9::kFvfXyz | d3d9::kFvfDiffuse | (1u << d3d9::kFvfTexCountShift);

// A device of the calling thread without a window; null when refused.
inline d3d9::Device* MakeTestDevice(d3d9::Direct3D* d3d, std::uint32_t width, std::uint32_t height,
                                    bool depth = false)
{
    d3d9::PresentParameters p;
    p.backBufferWidth = width;
    p.backBufferHeight = height;
    p.backBufferFormat = d3d9::Format::X8R8G8B8;
    p.enableAutoDepthStencil = depth;
    if (depth)
        p.autoDepthStencilFormat = d3d9::Format::D16;
    d3d9::Device* device = nullptr;
    d3d->CreateDevice(0, d3d9::DeviceType::Hardware, 0, d3d9::kCreateHardwareVertexProcessing, &p, &device);
    return device;
}

// Compiles the source's "main" for the profile; null when it is refused.
// The compiler's messages go to `messages`, its constant table to *table
// (the one there before is released), or nowhere when table is null.
inline d3d9::Buffer* CompileTestShader(const std::string& source, const char* profile, std::string& messages,
                                       d3d9::ConstantTable** table = nullptr)
{
    d3d9::Buffer* code = nullptr;
    d3d9::Buffer* said = nullptr;
    d3d9::ConstantTable* constants = nullptr;
    const d3d9::Result r = d3d9::CompileShader(source.data(), source.size(), nullptr, nullptr, "main", profile, 0,
                                               &code, &said, &constants);
    messages = said ? static_cast<const char*>(said->GetBufferPointer()) : "";
    if (said)
        said->Release();
    if (table) {
        if (*table)
            (*table)->Release();
        *table = constants;
    } else if (constants) {
        constants->Release();
    }
    EXPECT_EQ(r == d3d9::kOk, code != nullptr);
    return code;
}

// Compiles and makes a vertex or pixel shader on the device; null, with a
// test failure, when either step fails.
template <class Shader>
Shader* MakeTestShader(d3d9::Device* device, const std::string& source, const char* profile,
                       d3d9::ConstantTable** table = nullptr)
{
    std::string messages;
    d3d9::Buffer* code = CompileTestShader(source, profile, messages, table);
    EXPECT_NE(code, nullptr) << messages;
    if (!code)
        return nullptr;
    Shader* shader = nullptr;
    d3d9::Result made;
    if constexpr (std::is_same_v<Shader, d3d9::VertexShader>)
        made = device->CreateVertexShader(code->GetBufferPointer(), &shader);
    else
        made = device->CreatePixelShader(code->GetBufferPointer(), &shader);
    code->Release();
    EXPECT_EQ(made, d3d9::kOk);
    return shader;
}

struct D3D9DrawFixture : ::testing::Test {
    void SetUp() override
    {
        d3d9::test::ResetControls();
        d3d = d3d9::Direct3D::Create(d3d9::kSdkVersion);
        ASSERT_NE(d3d, nullptr);
    }
    // After the test's own objects and devices are released.
    void TearDown() override
    {
        if (d3d)
            d3d->Release();
        d3d9::test::ResetControls();
    }

    d3d9::Direct3D* d3d = nullptr;
};
