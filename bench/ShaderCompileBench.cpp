// Compiling a typical ps_2_0 shader (paid at start-up for every shader the
// effects, transitions and generators create). The compiler translates in
// a process of its own and keeps each outcome by text, so three costs are
// timed side by side: the translation run in this process (what the
// compiler cost before it moved out), a text compiled for the first time
// (goal: at most twice that) and a text compiled again (goal: no more than
// that). Then a shader and its program made the way the effects make them.
#include "core/text/TextConversions.h"
#include "gpu/Renderer.h"
#include "gpu/Service.h"
#include "gpu/d3d/ShaderHLSL.h"
#include "gpu/d3d/ShaderProgramHLSL.h"
#include "platform/d3d9/ShaderCompiler.h"
#include "platform/d3d9/translator/HlslTranslation.h"

#include <benchmark/benchmark.h>
#include <glslang/Public/ShaderLang.h>

#include <memory>
#include <string>
#include <thread>

namespace {

const char kShader[] = R"(
sampler2D image : register(s0);
sampler2D mask : register(s1);
float brightness;
float contrast;
float2 texelSize;
float4 tint;
static const float3 kLuma = float3(0.299, 0.587, 0.114);
static const float kWeights[5] = {0.06, 0.24, 0.4, 0.24, 0.06};

float4 Blur(float2 uv)
{
    float4 sum = 0;
    for (int i = 0; i < 5; i++)
        sum += tex2D(image, uv + float2(i - 2, 0) * texelSize) * kWeights[i];
    return sum;
}

float4 main(float2 uv : TEXCOORD0, float4 colour : COLOR0) : COLOR
{
    float4 source = tex2D(image, uv);
    float4 blurred = Blur(uv);
    float luma = dot(source.rgb, kLuma);
    float edge = step(0.5, luma);
    float3 graded = saturate((source.rgb - 0.5) * contrast + 0.5 + brightness);
    float3 mixed = lerp(graded, blurred.rgb, edge * 0.25);
    float keep = tex2D(mask, uv).a;
    float3 tinted = mixed * tint.rgb;
    float wave = fmod(uv.x * 10.0, 1.0);
    float4 result = float4(lerp(mixed, tinted, tint.a), source.a * keep);
    result.rgb += wave * 0.01;
    return saturate(result) * colour;
}
)";

bool Compile(const std::string& source)
{
    d3d9::Buffer* code = nullptr;
    d3d9::Buffer* messages = nullptr;
    d3d9::ConstantTable* table = nullptr;
    if (d3d9::CompileShader(source.data(), source.size(), nullptr, nullptr, "main", "ps_2_0", 0, &code, &messages,
                            &table) != d3d9::kOk)
        return false;
    code->Release();
    table->Release();
    if (messages)
        messages->Release();
    return true;
}

// The translation alone, on a thread of its own as the compiler ran it.
void TranslateInProcess(benchmark::State& state)
{
    glslang::InitializeProcess();
    const std::string source = kShader;
    // What the compiler asks of a ps_2_0 text.
    const d3d9::ShaderTarget target{d3d9::ShaderStage::Pixel, false, true};
    for (auto _ : state) {
        d3d9::TranslationResult result;
        std::thread([&] { d3d9::TranslateHlsl(source.data(), source.size(), target, &result); })
            .join();
        if (!result.translated) {
            state.SkipWithError("the shader does not compile");
            break;
        }
    }
}
BENCHMARK(TranslateInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new text each time: a comment with a count makes it one.
void CompileNewPixelShader(benchmark::State& state)
{
    static int count = 0;
    for (auto _ : state) {
        if (!Compile(kShader + std::string("// ") + std::to_string(++count) + "\n")) {
            state.SkipWithError("the shader does not compile");
            break;
        }
    }
}
BENCHMARK(CompileNewPixelShader)->Unit(benchmark::kMillisecond)->UseRealTime();

void CompileKnownPixelShader(benchmark::State& state)
{
    const std::string source = kShader;
    Compile(source);
    for (auto _ : state) {
        if (!Compile(source)) {
            state.SkipWithError("the shader does not compile");
            break;
        }
    }
}
BENCHMARK(CompileKnownPixelShader)->Unit(benchmark::kMillisecond)->UseRealTime();

// Compiling, creating the device shader and linking it: what a shader
// effect pays per pass when it creates its GPU resources.
void CreatePixelShaderProgram(benchmark::State& state)
{
    GPU::ServiceD3D service;
    DisplayProperties display;
    display.width = display.height = 16;
    std::unique_ptr<GPU::Renderer> renderer(service.CreateRenderer(display, IntSize(16, 16), {}));
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    const std::wstring source = NarrowToWide(kShader);
    for (auto _ : state) {
        std::unique_ptr<GPU::PixelShaderHLSL> shader(GPU::CreatePixelShaderHLSLDefaultProfile(renderer.get(), source));
        std::unique_ptr<GPU::ShaderProgramHLSL> program(GPU::CreatePixelShaderProgramHLSL(shader.get()));
        if (!shader || shader->errorFlag || !program || program->errorFlag) {
            state.SkipWithError("the shader does not compile");
            break;
        }
    }
}
BENCHMARK(CreatePixelShaderProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
BENCHMARK_MAIN();
