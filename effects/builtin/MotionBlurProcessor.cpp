/*
 * Blends each input into an accumulator kept from frame to frame, and shows that accumulator
 * brightened by the burns. Process does both at once, blending in place. OfferPointwise instead
 * describes both as a stage that writes the new accumulator into a second target, and notes the
 * offer in m_next, m_nextInput and m_nextBlur. SetTime, Process and OfferPointwise each begin with
 * SettleLastFrame, which adopts that target or draws the blend late, so the accumulator is up to
 * date before it is read. The noted input has to stay alive and unchanged until then.
 */
#include "effects/builtin/MotionBlurProcessor.h"

#include "gpu/GPUValues.h"
#include "gpu/drawing/Mesh.h"
#include "gpu/display/PointwiseBlend.h"
#include "gpu/display/PointwisePicture.h"
#include "gpu/shaders/ShaderParameter.h"

#include <new>

namespace {

// The fixed-function passes add into an 8-bit target, rounding after each;
// the shader rounds where they do, so that both give the same bytes.
const wchar_t* const kShowShader =
    L"sampler2D accumulator : register(s0);\n"
    L"sampler2D live : register(s1);\n"
    L"float burn;\n"
    L"float liveBurn;\n"
    L"float3 Round8(float3 c) { return floor(saturate(c) * 255.0 + 0.5) / 255.0; }\n"
    L"float4 main(float2 uvA : TEXCOORD0, float2 uvB : TEXCOORD1) : COLOR\n"
    L"{\n"
    L"    float3 a = tex2D(accumulator, uvA).rgb;\n"
    L"    float3 shown = Round8(a + a * burn);\n"
    L"    return float4(saturate(shown + tex2D(live, uvB).rgb * liveBurn), 1.0);\n"
    L"}\n";

// A vertex colour's alpha as the blending reads it: packed into 8 bits.
float PackedAlpha(float alpha)
{
    // The top byte of the packed colour is the alpha. An unrounded float in the shader could
    // differ from the fixed-function passes by a step.
    return float(GPU::PackColor(GPU::Color(0, 0, 0, alpha)) >> 24) / 255.0f;
}

} // namespace

// The accumulator's blend, the input laid over it with the vertex alpha k.z.
const GPU::PointwiseFunction MotionBlurProcessor::kAccumulate = {
    "blurinto", 2,
    "float4 blurinto(float4 a, float4 b, float4 k)\n"
    "{\n" PAVO_POINTWISE_OVER_BLEND
    "    return n;\n"
    "}"};

// The blend text leaves the new accumulator in n, so the picture is built from the value that
// kAccumulate stores. With n = 0.4, k.x = 0.5, b = 0.8 and k.y = 0.125, shown is 0.6 and the
// result 0.6 + 0.1 = 0.7.
const GPU::PointwiseFunction MotionBlurProcessor::kAccumulateAndShow = {
    "blurshown", 2,
    "float4 blurshown(float4 a, float4 b, float4 k)\n"
    "{\n" PAVO_POINTWISE_OVER_BLEND
    "    float3 shown = floor(saturate(n.rgb + n.rgb * k.x) * 255.0 + 0.5) / 255.0;\n"
    "    return float4(saturate(shown + b.rgb * k.y), 1.0);\n"
    "}"};

// Here a already holds this frame's blend. The arithmetic has to stay the same as in the last two
// lines of kAccumulateAndShow, since a frame may be shown by either.
const GPU::PointwiseFunction MotionBlurProcessor::kFunction = {
    "motionblur", 2,
    "float4 motionblur(float4 a, float4 b, float4 k)\n"
    "{\n"
    "    float3 shown = floor(saturate(a.rgb + a.rgb * k.x) * 255.0 + 0.5) / 255.0;\n"
    "    return float4(saturate(shown + b.rgb * k.y), 1.0);\n"
    "}"};

bool MotionBlurProcessor::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_time = startTime;
    // Only the first accumulator is made here; the second waits for an offer that needs it.
    m_current = 0;
    m_nextPending = false;
    m_accumulators[0] = CreateWorkTarget(renderer, L"Blur accumulator");
    if (!m_accumulators[0])
        return false;
    m_mixSurface = CreateFullTargetSurface(renderer, true);
    if (!m_mixSurface) {
        Stop();
        return false;
    }
    m_firstFrame = true;
    m_shaderPass.Reset();
    m_shaderPass = CreatePixelShaderPass(renderer, kShowShader, "motion blur");
    if (m_shaderPass) {
        m_burn = m_shaderPass.shader->AddParameter(GPU::ShaderFloat(L"burn", 0));
        m_liveBurn = m_shaderPass.shader->AddParameter(GPU::ShaderFloat(L"liveBurn", 0));
        // Two sets of texture coordinates, one for each texture the shader reads.
        m_twoStageSurface.reset(new (std::nothrow) GPU::GPUSurface(
            renderer, 2, GPU::MeshArraysConfiguration(false, false, {2, 2}), Vector2(1, 1)));
        if (GPU::IsSound(m_twoStageSurface.get()))
            return true;
        Stop();
        return false;
    }
    m_showSurface = CreateFullTargetSurface(renderer, true);
    m_liveSurface = CreateFullTargetSurface(renderer, true);
    m_burnSurface = CreateFullTargetSurface(renderer, true);
    if (!m_showSurface || !m_liveSurface || !m_burnSurface) {
        Stop();
        return false;
    }
    m_showSurface->SetColor(GPU::Color(1, 1, 1, 1));
    return true;
}

void MotionBlurProcessor::Stop()
{
    m_accumulators[0].reset();
    m_accumulators[1].reset();
    m_nextPending = false;
    m_mixSurface.reset();
    m_showSurface.reset();
    m_liveSurface.reset();
    m_burnSurface.reset();
    m_twoStageSurface.reset();
    m_shaderPass.Reset();
}

bool MotionBlurProcessor::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                                  int parameterCount, const float* parameters)
{
    // Has to come before Current() is used, as settling may change which accumulator that is or
    // draw into it.
    SettleLastFrame();
    if (!IsUsable(input) || !Current())
        return false;
    const float blur = Parameter(0, parameterCount, parameters);
    const float burn = Parameter(1, parameterCount, parameters);
    return DrawGuarded(renderer, L"Exception trapped doing motion blur", [&] {
        Accumulate(renderer, input, blur);
        Show(renderer, output, input, blur, burn);
        return true;
    });
}

PointwiseOffer MotionBlurProcessor::OfferPointwise(GPU::Renderer* renderer, int parameterCount,
                                                   const float* parameters, GPU::Picture* inputs,
                                                   GPU::PointwiseStage& stage)
{
    SettleLastFrame();
    // Which of the two functions the stage gets is decided only further down, so both have to be
    // possible.
    if (!m_shaderPass || !CanOffer(kFunction) || !CanOffer(kAccumulateAndShow))
        return PointwiseOffer::None;
    // The end-of-frame blend reads the input as a texture.
    GPU::Texture2D* input = inputs[0].Draw();
    if (!IsUsable(input) || !Current())
        return PointwiseOffer::Unchanged;
    // The second accumulator is made when first needed: one that cannot be
    // made leaves the accumulator drawn on its own.
    if (!m_accumulators[1])
        m_accumulators[1] = CreateWorkTarget(renderer, L"Blur accumulator");
    const float blur = Parameter(0, parameterCount, parameters);
    const float burn = Parameter(1, parameterCount, parameters);
    if (!m_accumulators[1]) {
        // With one accumulator the blend is drawn now, in place, and the stage is left with the
        // showing alone.
        const bool drawn = DrawGuarded(renderer, L"Exception trapped doing motion blur", [&] {
            Accumulate(renderer, input, blur);
            return true;
        });
        if (!drawn)
            return PointwiseOffer::Unchanged;
        stage.function = &kFunction;
        inputs[0] = GPU::Picture(static_cast<GPU::Texture2D*>(Current()));
    } else {
        // The first frame takes the input whole: the blend's alpha is 1.
        m_nextBlur = m_firstFrame ? -1.0f : blur;
        // Cleared only after the line above has read it.
        m_firstFrame = false;
        // The pass reads the current accumulator, so it writes into the other one. The last field,
        // written, starts false and is what SettleLastFrame goes by.
        m_next = GPU::PointwiseSideOutput{&kAccumulate, m_accumulators[1 - m_current].get(), &kFunction, false};
        m_nextInput = input;
        m_nextPending = true;
        stage.function = &kAccumulateAndShow;
        // The stage keeps a pointer to this member, so m_next must not change until the stage has
        // been drawn or settled.
        stage.side = &m_next;
        // Computed from m_nextBlur, as the late blend in SettleLastFrame is, so both use the same
        // level.
        stage.constants[2] = GPU::PackedAlphaByte(BlendAlpha(m_nextBlur));
        inputs[0] = GPU::Picture(static_cast<GPU::Texture2D*>(Current()));
    }
    // Blur 0.5 and burn 0.8 give 0.4 for the accumulator's burn and 0.1 for the live one, before
    // rounding to 8 bits. Show passes the same values to its shader.
    stage.constants[0] = PackedAlpha(blur * burn);
    stage.constants[1] = PackedAlpha(burn * blur * 0.25f);
    inputs[1] = GPU::Picture(input);
    return PointwiseOffer::Stage;
}

void MotionBlurProcessor::SetTime(const double& time)
{
    SettleLastFrame();
    BuiltInProcessor::SetTime(time);
}

void MotionBlurProcessor::SettleLastFrame()
{
    if (!m_nextPending)
        return;
    // Cleared before the work, so an offer is settled once even if the draw below fails.
    m_nextPending = false;
    if (m_next.written) {
        // The index flips between 0 and 1; the old accumulator becomes the target of the next
        // offer.
        m_current = 1 - m_current;
        return;
    }
    // The stage was not drawn in one pass last frame (the mix was not
    // shown, or its pass was drawn stage by stage): the input, unchanged
    // until this frame's sources, is blended in now, in place.
    GPU::Renderer* renderer = GetRenderer();
    DrawGuarded(renderer, L"Exception trapped doing motion blur", [&] {
        // No clear is needed even for a first frame: its alpha of 1 gives the old contents a
        // weight of 0.
        AccumulateWith(renderer, m_nextInput, BlendAlpha(m_nextBlur), false);
        return true;
    });
    // The offered stage points at m_next, which named the other accumulator. The blend went into
    // the current one, so the record has to say so.
    m_next.target = Current();
    m_next.written = true;
}

// Level 0 gives 0.51, level 0.5 gives 0.26 and level 1 gives 0.01, so even at full blur a little
// of each new frame is weighted in.
float MotionBlurProcessor::BlendAlpha(float blur)
{
    return blur < 0 ? 1.0f : (1.0f - blur) * 0.5f + 0.01f;
}

// accumulator = accumulator x (1 - a) + input x a
void MotionBlurProcessor::Accumulate(GPU::Renderer* renderer, GPU::Texture2D* input, float blur)
{
    // Kept aside before the flag is cleared, because both the alpha and the clear depend on it.
    const bool first = m_firstFrame;
    m_firstFrame = false;
    AccumulateWith(renderer, input, BlendAlpha(first ? -1.0f : blur), first);
}

void MotionBlurProcessor::AccumulateWith(GPU::Renderer* renderer, GPU::Texture2D* input, float a, bool clear)
{
    renderer->BeginSceneOnTexture(Current());
    if (clear)
        renderer->ClearColor(GPU::Color(0, 0, 0, 0));
    m_mixSurface->SetColor(GPU::Color(1, 1, 1, a));
    // With a = 0.26, an old value of 0.5 and an opaque input of 1.0 give 0.5 * 0.74 + 0.26 = 0.63.
    renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha));
    FilterForTarget(*m_mixSurface, input, Current());
    DrawTexture(*m_mixSurface, input);
    renderer->EndScene();
}

void MotionBlurProcessor::Show(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input, float blur,
                               float burn)
{
    renderer->BeginSceneOnTexture(output);
    if (m_shaderPass) {
        // The shader writes every pixel opaque: nothing of the old output
        // shows through, so it needs no clear.
        renderer->Enable(GPU::kStateDepthTest, false);
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero));
        m_shaderPass.shader->SetFloat(m_burn, PackedAlpha(blur * burn));
        m_shaderPass.shader->SetFloat(m_liveBurn, PackedAlpha(burn * blur * 0.25f));
        renderer->BindProgram(m_shaderPass.program.get());
        // The stage numbers have to match the shader's registers: s0 is the accumulator, s1 the
        // live picture.
        m_twoStageSurface->SetTexture(0, Current());
        m_twoStageSurface->SetTexture(1, input);
        m_twoStageSurface->Draw();
        renderer->EndScene();
        return;
    }
    renderer->ClearColor(GPU::Color(0, 0, 0, 0));
    renderer->ClearDepth(1.0f);
    renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorInverseSourceAlpha));
    DrawTexture(*m_showSurface, Current());
    // From here the passes add to what is there. With blur 0.5 and burn 0.8, an accumulator of 0.5
    // and a live value of 0.6 give 0.5 + 0.5 * 0.4 + 0.6 * 0.1 = 0.76, before rounding.
    renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorOne));
    m_burnSurface->SetColor(GPU::Color(1, 1, 1, blur * burn));
    DrawTexture(*m_burnSurface, Current());
    m_liveSurface->SetColor(GPU::Color(1, 1, 1, burn * blur * 0.25f));
    DrawTexture(*m_liveSurface, input);
    renderer->EndScene();
}

Processor* MotionBlur::CreateProcessor()
{
    // Gives null instead of throwing when memory runs out, so the caller has to check the result.
    return new (std::nothrow) MotionBlurProcessor(GetRenderer());
}
