// What the gl tests of the shader-effect processor share: the processors'
// harness (engine size 64 by 48, the detected GPU level), a temporary folder
// as the folder of the effect being read, effect texts built from parts, and
// ways to set an effect up, run a processor's frames and read them.
#pragma once

#include "tests/effects/HarnessFixture.h"
#include "tests/effects/shader/ShaderFXFixture.h"

#include "core/pixels/PixelBuffer.h"
#include "effects/shader/ShaderFXEffect.h"
#include "effects/shader/ShaderFXList.h"
#include "gpu/textures/TextureToBitmapConverter.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

struct ShaderFXProcessorFixture : HarnessFixture {
    void SetUp() override
    {
        HarnessFixture::SetUp();
        ASSERT_TRUE(Open(-1));
        ShaderFXList::SetCurrentFile(dir.WideFile("effect.xml"));
        output = harness.AddTarget(kUntouched);
        ASSERT_NE(output, nullptr);
    }
    void TearDown() override
    {
        // Processors use their effect's programs, and both the renderer.
        processors.clear();
        effects.clear();
        ShaderFXList::SetCurrentFile(L"");
        HarnessFixture::TearDown();
    }

    static std::wstring Fx(const std::wstring& body)
    {
        return L"<shader_fx id='PROC' name='Processed' category='Tests'>" + body + L"</shader_fx>";
    }
    static std::wstring Shader(const wchar_t* element, const std::wstring& name, const std::wstring& code,
                               const wchar_t* profile)
    {
        return std::wstring(L"<") + element + L" name='" + name + L"'><HLSL_code profile='" + profile +
               L"'><![CDATA[" + code + L"]]></HLSL_code></" + element + L">";
    }
    static std::wstring PixelShader(const std::wstring& name, const std::wstring& code)
    {
        return Shader(L"pixel_shader", name, code, L"ps_2_0");
    }
    static std::wstring VertexShader(const std::wstring& name, const std::wstring& code)
    {
        return Shader(L"vertex_shader", name, code, L"vs_2_0");
    }
    // A pixel shader that returns `expression`, with samplers s0 and s1 on
    // the first two stages and the given constants declared.
    static std::wstring Returning(const std::wstring& name, const std::wstring& expression,
                                  const std::wstring& constants = L"")
    {
        return PixelShader(name, L"sampler2D s0 : register(s0);\nsampler2D s1 : register(s1);\n" + constants +
                                     L"\nfloat4 main(float2 uv : TEXCOORD0) : COLOR0 { return " + expression +
                                     L"; }\n");
    }

    // The effect of the text, set up on the harness's renderer; it lives as
    // long as the test.
    ShaderFXEffect* SetUpEffect(const std::wstring& text)
    {
        trace->Clear();
        std::unique_ptr<ShaderFXEffect> effect = ReadShaderFXText(text);
        EXPECT_NE(effect, nullptr) << ::testing::PrintToString(trace->LogLines());
        if (!effect)
            return nullptr;
        EXPECT_TRUE(effect->CreateGPUResources(Renderer()));
        effects.push_back(std::move(effect));
        return effects.back().get();
    }
    // A started processor of the text's effect, or null when none is made.
    Processor* Make(const std::wstring& text)
    {
        ShaderFXEffect* effect = SetUpEffect(text);
        Processor* processor = effect ? effect->CreateProcessor() : nullptr;
        if (!processor)
            return nullptr;
        processors.emplace_back(processor);
        EXPECT_TRUE(processor->StartWithRenderer(0.0));
        return processor;
    }
    // One engine frame into the output, first reset to kUntouched.
    HarnessPicture Frame(Processor& processor, double time, GPU::Texture2D* input,
                         const std::vector<float>& parameters = {})
    {
        EXPECT_TRUE(harness.Clear(output, kUntouched));
        EXPECT_TRUE(harness.RunFrame(processor, time, output, input, int(parameters.size()), parameters.data()));
        return Read(output);
    }

    // The colours of a texture of any size (the harness reads back only its
    // own size); the alpha is not read.
    HarnessPicture ReadColoursOf(GPU::Texture2D* texture)
    {
        std::unique_ptr<GPU::TextureToBitmapConverter> converter(
            GPU::CreateTextureToBitmapConverter(Renderer(), texture->size));
        PixelBuffer* buffer = nullptr;
        HarnessPicture picture;
        if (converter && !converter->errorFlag && converter->Convert(texture, &buffer) == GPU::kSuccess && buffer)
            picture = CopyFromPixelBuffer(*buffer);
        EXPECT_EQ(picture.width, texture->size.width);
        return picture;
    }

    TempDir dir;
    GPU::RenderTarget2D* output = nullptr;
    std::vector<std::unique_ptr<ShaderFXEffect>> effects;
    std::vector<std::unique_ptr<Processor>> processors;
};
