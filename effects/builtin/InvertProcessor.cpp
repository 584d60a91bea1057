/*
 * Draws the negative of the input into the output, either with one shader pass or with three
 * blended passes. Start settles the route for the whole run: once the shader pass exists it
 * returns before making the white and black surfaces, and Process tests the same m_shaderPass to
 * choose what to draw. OfferPointwise hands out the shader's arithmetic as a stage, and only on
 * the shader route. Both routes draw the input through m_copySurface, so that surface is also the
 * sign that Start has succeeded.
 */
#include "effects/builtin/InvertProcessor.h"

#include "gpu/drawing/Mapping.h"
#include "gpu/display/PointwisePicture.h"

#include <new>

namespace {

const wchar_t* const kInvertShader = L"sampler2D picture : register(s0);\n"
                                     L"float4 main(float2 uv : TEXCOORD0) : COLOR\n"
                                     L"{\n"
                                     L"    return float4(1.0 - tex2D(picture, uv).rgb, 1.0);\n"
                                     L"}\n";

} // namespace

const GPU::PointwiseFunction InvertProcessor::kFunction = {
    "invert", 1, "float4 invert(float4 a, float4 b, float4 k) { return float4(1.0 - a.rgb, 1.0); }"};

bool InvertProcessor::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_time = startTime;
    m_copySurface = CreateFullTargetSurface(renderer, false);
    if (!m_copySurface)
        return false;
    m_shaderPass.Reset();
    m_shaderPass = CreatePixelShaderPass(renderer, kInvertShader, "invert");
    if (m_shaderPass)
        return true;
    m_whiteSurface = CreateFullTargetSurface(renderer, true);
    m_blackSurface = CreateFullTargetSurface(renderer, true);
    if (!m_whiteSurface || !m_blackSurface) {
        // Process tests only m_copySurface, which already exists here. Releasing it keeps a
        // half-made run from reaching a null white or black surface.
        Stop();
        return false;
    }
    m_whiteSurface->SetColor(GPU::Color(1, 1, 1, 1));
    // The colour comes from the vertices alone, so the white stays flat although Process draws
    // this surface with the input as its texture.
    m_whiteSurface->GetMapping()->SetColorOperation(0, kVertexColor);
    m_blackSurface->SetColor(GPU::Color(0, 0, 0, 1));
    m_blackSurface->GetMapping()->SetColorOperation(0, kVertexColor);
    return true;
}

void InvertProcessor::Stop()
{
    m_copySurface.reset();
    m_whiteSurface.reset();
    m_blackSurface.reset();
    m_shaderPass.Reset();
}

bool InvertProcessor::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, int, const float*)
{
    if (!IsUsable(input) || !m_copySurface)
        return false;
    return DrawGuarded(renderer, L"Exception trapped doing invert", [&] {
        renderer->BeginSceneOnTexture(output);
        renderer->Enable(GPU::kStateDepthTest, false);
        // One and zero replace whatever the output held, so no clear is needed.
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero));
        if (m_shaderPass) {
            renderer->BindProgram(m_shaderPass.program.get());
            DrawTexture(*m_copySurface, input);
            renderer->EndScene();
            return true;
        }
        DrawTexture(*m_copySurface, input);
        // Source minus destination: 1 - input in every colour.
        renderer->SetBlending(GPU::Blending(GPU::kBlendSubtract, GPU::kFactorOne, GPU::kFactorOne));
        // An opaque pixel with red 0.3 becomes 1 - 0.3 = 0.7, but its alpha becomes 1 - 1 = 0,
        // which is why the black pass has to follow.
        DrawTexture(*m_whiteSurface, input);
        // Adds nothing to the colours and lifts the alpha to 1.
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorOne));
        m_blackSurface->Draw();
        renderer->EndScene();
        return true;
    });
}

PointwiseOffer InvertProcessor::OfferPointwise(GPU::Renderer*, int, const float*, GPU::Picture* inputs,
                                              GPU::PointwiseStage& stage)
{
    if (!m_shaderPass || !CanOffer(kFunction))
        return PointwiseOffer::None;
    // Where Process would find nothing to draw from.
    if (inputs[0].IsEmpty() || (inputs[0].texture && !IsUsable(inputs[0].texture)) || !m_copySurface)
        return PointwiseOffer::Unchanged;
    // The function reads only its first argument, so inputs[0] stays as the caller gave it and no
    // constants are set.
    stage.function = &kFunction;
    return PointwiseOffer::Stage;
}

Processor* Invert::CreateProcessor()
{
    return new (std::nothrow) InvertProcessor(GetRenderer());
}
