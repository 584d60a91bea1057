/*
 * Applies brightness and contrast in one of two ways, chosen from the device level when a
 * processor is created. ReadContrast turns the two parameters into an offset b and a gain c for
 * both, and its false result makes Process return before it opens a scene. The shader path can
 * draw by itself or hand b and c over as a pointwise stage. The blending path builds the same
 * arithmetic from several draws through a work target.
 */
#include "effects/builtin/ContrastProcessor.h"

#include "core/files/Path.h"
#include "effects/ProcessorTools.h"
#include "gpu/GPULevelService.h"
#include "gpu/LittleTools.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/display/PointwisePicture.h"

#include <cmath>
#include <new>

namespace {

// Steps both processors share: false (draw nothing) at the effect's
// defaults, else the brightness offset b and the contrast c.
bool ReadContrast(Contrast* effect, int count, const float* parameters, float& b, float& c)
{
    const float p = Processor::Parameter(0, count, parameters);
    c = Processor::Parameter(1, count, parameters);
    // The comparison is exact, so the slightest move of either parameter turns the drawing on.
    if (p == effect->GetParameterDefault(0) && c == effect->GetParameterDefault(1))
        return false;
    // With brightness 0.5 and contrast 1, b is -0.5 and the gain is 2: an input of 0.5 gives 0,
    // 0.75 gives 0.5 and 1 stays 1, so the upper half of the range is spread over all of it.
    b = p - 0.5f - 0.5f * c;
    return true;
}

std::int32_t DeviceLevel()
{
    // The -1 for a missing service counts as below 2 in Contrast's constructor, but as not 0 in
    // CreateProcessor, which then picks the shader processor.
    GPULevelService* level = GPULevelService::GetInstance();
    return level ? level->GetLevel() : -1;
}


} // namespace

// k.x is the offset and k.y the gain, in the order in which OfferPointwise fills the stage's
// constants. Stages carry a pointer to this object, so it has static lifetime.
const GPU::PointwiseFunction ContrastProcessorGPULevel1::kFunction = {
    "contrast", 1,
    "float4 contrast(float4 a, float4 b, float4 k) { return float4(saturate((a.rgb + k.x) * (1.0 + k.y)), a.a); }"};

// A constructor cannot return failure, so a missing shader just leaves m_program null, and Start
// turns that into false.
ContrastProcessorGPULevel1::ContrastProcessorGPULevel1(GPU::Renderer* renderer, Contrast* effect)
    : BuiltInProcessor(renderer), m_effect(effect)
{
    LittleTools* tools = LittleTools::GetInstance();
    const std::wstring source = tools ? tools->LoadTextResource(Path(L"shaders:contrast_ps_1_3.psh", true)) : L"";
    m_pixelShader = GPU::CreatePixelShaderHLSLDefaultProfile(renderer, source);
    if (!m_pixelShader)
        return;
    m_program = GPU::CreatePixelShaderProgramHLSL(m_pixelShader);
    m_brightness = m_pixelShader->AddParameter(GPU::ShaderFloat(L"brightness", 0));
    m_contrast = m_pixelShader->AddParameter(GPU::ShaderFloat(L"contrast", 0));
}

ContrastProcessorGPULevel1::~ContrastProcessorGPULevel1()
{
    // The program was made from the shader, so it goes first. Either pointer may be null, which
    // delete accepts.
    delete m_program;
    delete m_pixelShader;
}

// A shader that did not compile would leave the surface to copy the input
// unchanged while reporting a drawn picture: refuse to start instead.
bool ContrastProcessorGPULevel1::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_time = startTime;
    // m_program is set only when the shader exists, so testing it first makes it valid to read the
    // shader's flag. Inside the branch the shader may still be null, hence the second test.
    if (!m_program || m_program->errorFlag || m_pixelShader->errorFlag) {
        if (m_pixelShader)
            TraceDebugNarrow("contrast level 1 shader: %s", m_pixelShader->GetCompilerErrors().c_str());
        return false;
    }
    m_surface = CreateFullTargetSurface(renderer, true);
    return m_surface != nullptr;
}

void ContrastProcessorGPULevel1::Stop()
{
    // The shader and program stay until destruction, so a later Start needs no new compilation.
    m_surface.reset();
}

bool ContrastProcessorGPULevel1::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                                         int parameterCount, const float* parameters)
{
    if (!IsUsable(input) || !m_surface)
        return false;
    float b = 0, c = 0;
    if (!ReadContrast(m_effect, parameterCount, parameters, b, c))
        return false;
    return DrawGuarded(renderer, L"Exception trapped doing contrast level 1", [&] {
        renderer->BeginSceneOnTexture(output);
        renderer->Enable(GPU::kStateDepthTest, false);
        renderer->Enable(GPU::kStateAlphaBlending, false);
        m_pixelShader->SetFloat(m_brightness, b);
        m_pixelShader->SetFloat(m_contrast, c);
        renderer->BindProgram(m_program);
        DrawTexture(*m_surface, input);
        renderer->EndScene();
        return true;
    });
}

// Unchanged covers the cases in which Process would return false, so a deferred draw and a direct
// one agree. An input that is not empty but has no texture passes the test. The stage is written
// only when the result is Stage.
PointwiseOffer ContrastProcessorGPULevel1::OfferPointwise(GPU::Renderer*, int parameterCount, const float* parameters,
                                                         GPU::Picture* inputs, GPU::PointwiseStage& stage)
{
    if (!CanOffer(kFunction))
        return PointwiseOffer::None;
    float b = 0, c = 0;
    if (inputs[0].IsEmpty() || (inputs[0].texture && !IsUsable(inputs[0].texture)) || !m_surface ||
        !ReadContrast(m_effect, parameterCount, parameters, b, c))
        return PointwiseOffer::Unchanged;
    stage.function = &kFunction;
    stage.constants[0] = b;
    stage.constants[1] = c;
    return PointwiseOffer::Stage;
}

ContrastProcessorGPULevel0::ContrastProcessorGPULevel0(GPU::Renderer* renderer, Contrast* effect)
    : BuiltInProcessor(renderer), m_effect(effect)
{
}

bool ContrastProcessorGPULevel0::Start(GPU::Renderer* renderer, const double& startTime)
{
    m_time = startTime;
    m_workTarget = CreateWorkTarget(renderer, L"Contrast Processor L0");
    if (!m_workTarget)
        return false;
    m_plainSurface = CreateFullTargetSurface(renderer, true);
    m_offsetSurface = CreateFullTargetSurface(renderer, true);
    m_alphaSurface = CreateFullTargetSurface(renderer, true);
    if (!m_plainSurface || !m_offsetSurface || !m_alphaSurface) {
        Stop();
        return false;
    }
    // These two surfaces take their colour from the vertices, so a texture drawn with them does
    // not show in the result.
    m_offsetSurface->GetMapping()->SetColorOperation(0, kVertexColor);
    m_alphaSurface->GetMapping()->SetColorOperation(0, kVertexColor);
    m_alphaSurface->SetColor(GPU::Color(0, 0, 0, 1));
    return true;
}

void ContrastProcessorGPULevel0::Stop()
{
    m_workTarget.reset();
    m_plainSurface.reset();
    m_offsetSurface.reset();
    m_alphaSurface.reset();
}

bool ContrastProcessorGPULevel0::Process(GPU::Renderer* renderer, GPU::Texture2D* output, GPU::Texture2D* input,
                                         int parameterCount, const float* parameters)
{
    // Start leaves the work target null whenever it fails, so this one test also vouches for the
    // three surfaces.
    if (!IsUsable(input) || !m_workTarget)
        return false;
    float b = 0, c = 0;
    if (!ReadContrast(m_effect, parameterCount, parameters, b, c))
        return false;
    return DrawGuarded(renderer, L"Exception trapped doing contrast level 0", [&] {
        const float offset = std::fabs(b);
        // Alpha 0 lets the offset be added without changing the alpha already in the work target.
        m_offsetSurface->SetColor(GPU::Color(offset, offset, offset, 0));
        // The alpha c is the weight of the second contrast draw below. The black does not show,
        // since stage 0 takes the texture's colour.
        m_plainSurface->SetColor(GPU::Color(0, 0, 0, c));

        // The work target gets input + b.
        renderer->BeginSceneOnTexture(m_workTarget.get());
        renderer->Enable(GPU::kStateDepthTest, false);
        renderer->Enable(GPU::kStateAlphaBlending, true);
        m_plainSurface->GetMapping()->SetColorOperation(0, kTextureColor);
        // The offset is passed as an absolute value, so its sign picks the blend. A positive b
        // copies the input and then adds b.
        if (b > 0) {
            renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero));
            DrawTexture(*m_plainSurface, input);
            renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorOne));
            DrawTexture(*m_offsetSurface, input);
        } else {
            // Subtract blending takes the target from the source, so the target is first filled
            // with |b|. With b = -0.25 an input of 0.6 becomes 0.35; with b = 0 this is a plain
            // copy.
            renderer->ClearColor(GPU::Color(offset, offset, offset, 0));
            renderer->SetBlending(GPU::Blending(GPU::kBlendSubtract, GPU::kFactorOne, GPU::kFactorOne));
            DrawTexture(*m_plainSurface, input);
        }
        renderer->EndScene();

        // The output gets the work target times 1 + c, then alpha 1.
        renderer->BeginSceneOnTexture(output);
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorZero));
        DrawTexture(*m_plainSurface, m_workTarget.get());
        // Adds c times the same picture on top of the copy: with c = 0.5, a work value of 0.4
        // becomes 0.4 + 0.2 = 0.6. At c = 0 the draw would add nothing, so it is left out.
        if (c > 0) {
            renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorSourceAlpha, GPU::kFactorOne));
            m_plainSurface->Draw();
        }
        // Adding black leaves the colours alone, while the added alpha of 1 brings the sum to the
        // upper limit whatever was there.
        renderer->SetBlending(GPU::Blending(GPU::kBlendAdd, GPU::kFactorOne, GPU::kFactorOne));
        m_alphaSurface->Draw();
        renderer->EndScene();
        return true;
    });
}

// The required level is settled once, at construction. A device of level 1 therefore gets required
// level 0 but still the shader processor.
Contrast::Contrast() : BuiltInEffect(L"Contrast", {{L"Brightness", 0.5f}, {L"Contrast", 0.0f}})
{
    SetRequiredLevel(DeviceLevel() >= 2 ? 2 : 0);
}

// The processors keep this pointer to look up the parameter defaults, so the effect must outlive
// them.
Processor* Contrast::CreateProcessor()
{
    if (DeviceLevel() == 0)
        return new (std::nothrow) ContrastProcessorGPULevel0(GetRenderer(), this);
    return new (std::nothrow) ContrastProcessorGPULevel1(GetRenderer(), this);
}
