/*
 * Draws one running instance of a shader effect. The constructor copies the effect, makes its
 * textures and lets PreparePass resolve each pass into shaders, a mapping, a drawable object and
 * constant slots. The programs stay with the library effect, which has to keep them as long as the
 * processor draws. Process updates the variables, borrows the render targets, draws the passes
 * that have a target of their own, then the others into the output, and gives the targets back.
 * RunPass serves both groups. EndFrame must follow each frame, or render_count stands still.
 */
#include "effects/shader/ShaderFXProcessor.h"

#include "control/Channel.h"
#include "core/Trace.h"
#include "effects/animation/AnimationObject.h"
#include "effects/shader/FXAnimationShape.h"
#include "effects/shader/FXAudioTextures.h"
#include "effects/shader/ShaderFXEffect.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/textures/BitmapTexture3D.h"
#include "gpu/GPUResourceService.h"
#include "gpu/shapes/GraphicalObject.h"
#include "gpu/drawing/Mapping.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/Renderer.h"
#include "gpu/shaders/Shader.h"
#include "gpu/shaders/ShaderParameter.h"
#include "gpu/d3d/ShaderProgramHLSL.h"
#include "gpu/drawing/TransformationMatrix.h"

#include <string>

// The order must match BuiltIn below: the constructor adds the variables in this order and
// UpdateVariables finds them by the enumerator. The names are also the shader constants' names and
// can be used as filters.
const wchar_t* const ShaderFXProcessor::kBuiltInNames[8] = {
    L"timer", L"render_count", L"elapsed_time", L"audiolevel", L"audiolow", L"audiomid", L"audiohigh", L"audiolowpulse",
};

namespace {

enum BuiltIn { Timer, RenderCount, ElapsedTime, AudioLevel, AudioLow, AudioMid, AudioHigh, AudioLowPulse };

// The channels the five audio built-ins follow, from "audiolevel" on.
const wchar_t* const kAudioChannels[5] = {L"audio:0:volume", L"audio:0:bass", L"audio:0:mid", L"audio:0:high",
                                          L"audio:0:basspulse"};

const wchar_t* const kExceptionTrace = L"Got exception in FXShaderProcessor";

// Null when there is no resource service, so callers can still end up without a texture.
GPU::Texture* BlackTexture()
{
    GPUResourceService* resources = GPUResourceService::PeekInstance();
    return resources ? resources->GetBlackTexture() : nullptr;
}

// A lookup cube, or black when it is missing or in error.
GPU::Texture* Cube(GPU::BitmapTexture3D* cube)
{
    return cube && !cube->errorFlag ? cube : BlackTexture();
}

} // namespace

// Works on a copy of the effect, because Update changes the variables' values and several
// processors may run one library effect. Failures only raise the flag;
// ShaderFXEffect::CreateProcessor then deletes the object.
ShaderFXProcessor::ShaderFXProcessor(GPU::Renderer* renderer, const ShaderFXEffect* effect)
    : Processor(renderer), m_effect(std::make_unique<ShaderFXEffect>(*effect)),
      m_audio{HeldChannel(kAudioChannels[0]), HeldChannel(kAudioChannels[1]), HeldChannel(kAudioChannels[2]),
              HeldChannel(kAudioChannels[3]), HeldChannel(kAudioChannels[4])}
{
    for (const wchar_t* name : kBuiltInNames) {
        auto variable = std::make_unique<FXVariable>();
        variable->name = name;
        m_builtIns.Add(std::move(variable));
    }
    if (!renderer) {
        SetFailed();
        return;
    }
    // Taken once: the sizes of textures and targets derive from the back buffer as it is now.
    m_outputSize = renderer->GetBackBufferSize();
    FXTextureList& textures = m_effect->Textures();
    for (int i = 0; i < textures.GetCount(); ++i) {
        FXTexture* texture = textures.Get(i);
        if (texture->CreateGPUResources(renderer, m_outputSize.width, m_outputSize.height) < 0) {
            TraceDebug(L"Shader effect \"%ls\": texture \"%ls\" could not be made", m_effect->GetName(),
                       texture->name);
            SetFailed();
            return;
        }
        // Gathered here so that each frame can borrow and give back the targets without searching
        // the texture list.
        if (texture->GetKind() == FXTexture::RenderTarget)
            m_targets.push_back(static_cast<FXTexture_RenderTarget*>(texture));
    }
    for (int i = 0; i < m_effect->Passes().GetCount(); ++i) {
        // The library effect is passed along because the copy has no programs.
        if (!PreparePass(i, *effect)) {
            TraceDebug(L"Shader effect \"%ls\": pass %d cannot be drawn", m_effect->GetName(), i);
            SetFailed();
            return;
        }
    }
}

ShaderFXProcessor::~ShaderFXProcessor()
{
    // Process has usually given the targets back already, so GiveBack has to accept a target that
    // holds nothing.
    GiveBackTargets();
}

// Builds the pass in a local object and appends it only when it is complete, so a refused pass
// leaves no half-made entry. Since the constructor stops at the first refusal, entry i of m_passes
// is pass i of the effect.
bool ShaderFXProcessor::PreparePass(int index, const ShaderFXEffect& library)
{
    GPU::Renderer* renderer = GetRenderer();
    Pass p;
    p.pass = m_effect->Passes().Get(index);
    const FXPass& pass = *p.pass;
    const FXShaderList& shaders = m_effect->Shaders();
    if (const FXShader* shader = pass.vertexShader == L"none" ? nullptr : shaders.FindShader(pass.vertexShader))
        p.vertexShader = shader->GetCompiled();
    if (const FXShader* shader = pass.pixelShader == L"none" ? nullptr : shaders.FindShader(pass.pixelShader))
        p.pixelShader = shader->GetCompiled();
    // Borrowed from the library effect, not owned.
    p.program = library.GetProgram(index);
    // A named shader without a program means the effect's set-up did not
    // reach this pass.
    if ((pass.vertexShader != L"none" || pass.pixelShader != L"none") && !p.program)
        return false;

    // Stays at the output's size unless the pass draws into a render target, which works out its
    // own from it.
    IntSize targetSize = m_outputSize;
    if (pass.renderTarget != L"output") {
        FXTexture* texture = m_effect->Textures().FindTexture(pass.renderTarget);
        if (!texture || texture->GetKind() != FXTexture::RenderTarget)
            return false;
        p.target = static_cast<FXTexture_RenderTarget*>(texture);
        p.target->GetTargetSize(m_outputSize.width, m_outputSize.height, targetSize.width, targetSize.height);
    }

    // Eight inputs or more give a mapping in error.
    p.mapping.reset(GPU::CreateMapping(renderer, std::uint8_t(pass.inputCount)));
    if (!p.mapping || p.mapping->errorFlag)
        return false;
    for (int s = 0; s < pass.inputCount; ++s) {
        Stage stage;
        // The first input's constant is "texture_0_size", the next "texture_1_size".
        stage.sizeName = L"texture_" + std::to_wstring(s) + L"_size";
        const std::wstring& input = pass.inputs[std::size_t(s)];
        // The reserved names are tested before the samplers, so a sampler that bears one of them
        // is not reached.
        if (input == L"input_visual") {
            stage.kind = Stage::Visual;
        } else if (input == L"reserved_rgb_2_hsv") {
            stage.kind = Stage::RgbToHsv;
        } else if (input == L"reserved_hsv_2_rgb") {
            stage.kind = Stage::HsvToRgb;
        } else if (const FXSampler* sampler = m_effect->Samplers().FindSampler(input)) {
            stage.kind = Stage::Sampled;
            stage.sampler = sampler;
            stage.texture = m_effect->Textures().FindTexture(sampler->textureName);
        }
        // Added even when the name matched nothing, so that a stage's index stays equal to its
        // texture unit.
        p.stages.push_back(std::move(stage));
    }

    FXShape* shape = m_effect->Shapes().FindShape(pass.shape);
    if (!shape)
        return false;
    if (shape->GetKind() == FXShape::Animation) {
        // Each pass steps its own copy, so an object is moved once a frame.
        p.ownShape = shape->Clone();
        // The kind tested above makes this cast valid. The pointer only looks into ownShape, which
        // owns the copy.
        p.animation = static_cast<FXAnimationShape*>(p.ownShape.get());
        shape = p.ownShape.get();
    }
    // The full-target quad lines its texels up with the pixels of the
    // target this pass draws into.
    p.object = shape->CreateGraphicalObject(renderer, p.mapping.get(), targetSize);
    if (!p.object || p.object->errorFlag)
        return false;
    // Has to come after the stages and the animation are set, because AddShaderParameters reads
    // both.
    if (p.pixelShader)
        AddShaderParameters(p, *p.pixelShader, p.pixelSlots);
    if (p.vertexShader)
        AddShaderParameters(p, *p.vertexShader, p.vertexSlots);
    m_passes.push_back(std::move(p));
    return true;
}

bool ShaderFXProcessor::Start(GPU::Renderer*, const double& startTime)
{
    m_frameCount = 0;
    // With all three times equal, elapsed_time begins at 0.
    m_startTime = m_previousTime = m_currentTime = startTime;
    // A missing target is reported once again in each run.
    m_reportedMissingTarget = false;
    return true;
}

void ShaderFXProcessor::EndFrame()
{
    // Counted at the end, so render_count is 0 throughout the first frame.
    ++m_frameCount;
    m_previousTime = m_currentTime;
}

void ShaderFXProcessor::UpdateVariables(int parameterCount, const float* parameters)
{
    FXVariableList& variables = m_effect->Variables();
    const float time = float(m_currentTime);
    for (int i = 0; i < variables.GetCount(); ++i) {
        FXVariable* variable = variables.Get(i);
        // Parameters the caller does not pass fall back to the default's place in the range:
        // default 5 in 0 to 20 gives 0.25.
        const float x = i < parameterCount && parameters
                            ? parameters[i]
                            : (variable->defaultValue - variable->rangeMin) / (variable->rangeMax - variable->rangeMin);
        // Variables are updated in order and the built-ins after them. A filter that names an
        // earlier variable thus sees this frame's value; one that names a later variable or a
        // built-in sees the value left by the frame before.
        variable->Update(x, time, &variables, &m_builtIns);
    }
    m_builtIns.Get(Timer)->value = float(m_currentTime);
    m_builtIns.Get(RenderCount)->value = float(m_frameCount);
    // Subtracted as doubles before the cast, so a large clock value does not cost the small
    // difference its precision.
    m_builtIns.Get(ElapsedTime)->value = float(m_currentTime - m_startTime);
    // Channel i feeds built-in AudioLevel + i, so kAudioChannels and the enumerators must keep the
    // same order. A channel without a reading leaves the last value in place.
    for (int i = 0; i < 5; ++i)
        if (const std::optional<float> level = m_audio[i].Read())
            m_builtIns.Get(AudioLevel + i)->value = *level;
}

bool ShaderFXProcessor::ShouldRun(const Pass& pass) const
{
    // A pass without a condition runs. The variables hold this frame's values, since
    // UpdateVariables comes before the first pass.
    return !pass.pass->condition || pass.pass->condition->Evaluate(&m_effect->Variables(), &m_builtIns);
}

bool ShaderFXProcessor::HasTarget(const Pass& pass)
{
    // Call only for a pass that has a target; the pointer is not tested.
    if (pass.target->GetBackTarget())
        return true;
    if (!m_reportedMissingTarget) {
        TraceDebug(L"Shader effect \"%ls\": no render target to lend for \"%ls\", its passes are left out",
                   m_effect->GetName(), pass.target->name);
        m_reportedMissingTarget = true;
    }
    return false;
}

bool ShaderFXProcessor::Process(GPU::Renderer*, GPU::Texture2D* output, GPU::Texture2D* input, int parameterCount,
                                const float* parameters)
{
    // Comes before the test of the input, so filtered and incremental variables keep moving
    // through frames that have nothing to draw.
    UpdateVariables(parameterCount, parameters);
    m_input = input;
    if (!input)
        return false;
    GPU::Renderer* renderer = GetRenderer();
    // Targets are held only for the length of this call; GiveBackTargets below is the counterpart.
    for (FXTexture_RenderTarget* target : m_targets)
        target->Borrow();
    try {
        // These passes go first wherever they stand in the effect, so that the output passes can
        // sample what they drew.
        RenderTargetPasses();
        // One scene spans the output passes, so each draws on top of the one before.
        renderer->BeginSceneOnTexture(output);
        for (int i = 0; i < int(m_passes.size()); ++i) {
            const Pass& pass = m_passes[std::size_t(i)];
            if (pass.target || !ShouldRun(pass))
                continue;
            try {
                RunPass(i);
            } catch (...) {
                TraceDebug(kExceptionTrace);
                // An exception ends the remaining output passes, but the scene is still closed
                // below. In RenderTargetPasses the later passes go on instead.
                break;
            }
        }
        renderer->EndScene();
    } catch (...) {
        TraceDebug(kExceptionTrace);
        // The exception may have come before a scene was opened or after it was closed, so
        // EndScene is called only when one is open.
        if (renderer->IsInsideScene())
            renderer->EndScene();
    }
    // Reached after an exception too, because both handlers swallow it; the result is then still
    // true.
    GiveBackTargets();
    return true;
}

void ShaderFXProcessor::GiveBackTargets()
{
    for (FXTexture_RenderTarget* target : m_targets)
        target->GiveBack();
}

void ShaderFXProcessor::RenderTargetPasses()
{
    UpdateWaveformTexture();
    UpdateSpectrumTexture();
    GPU::Renderer* renderer = GetRenderer();
    renderer->GetProjectionMatrix()->LoadIdentity();
    for (int i = 0; i < int(m_passes.size()); ++i) {
        const Pass& pass = m_passes[std::size_t(i)];
        // The condition is tested before the target, so a pass that is switched off does not
        // report a missing one.
        if (!pass.target || !ShouldRun(pass) || !HasTarget(pass))
            continue;
        renderer->BeginSceneOnTexture(pass.target->GetBackTarget());
        try {
            RunPass(i);
        } catch (...) {
            TraceDebug(kExceptionTrace);
        }
        renderer->EndScene();
        // Waits for EndScene, so the buffers change places only when nothing is drawing into them.
        // It also happens after a pass that threw.
        pass.target->Swap();
    }
}

// Expects an open scene on the right target. It sets the states, matrices, textures, constants and
// program, in that order, and then draws.
void ShaderFXProcessor::RunPass(int index)
{
    Pass& p = m_passes[std::size_t(index)];
    const FXPass& pass = *p.pass;
    GPU::Renderer* renderer = GetRenderer();
    // Each state is set for every pass, on or off, because the passes share one renderer and would
    // otherwise inherit from the one before.
    renderer->Enable(GPU::kStateDepthTest, pass.depthTest);
    renderer->Enable(GPU::kStateAlphaBlending, pass.alphaBlending);
    renderer->SetFillMode(pass.fillMode);
    renderer->SetCullMode(pass.cullMode);
    if (pass.clearDepth)
        renderer->ClearDepth(1.0f);
    // Output passes share a scene, so a clear in a later one wipes what the earlier ones drew.
    if (pass.clearColor)
        renderer->ClearColor(GPU::Color(0, 0, 0, 0));

    GPU::TransformationMatrix* world = renderer->GetWorldMatrix();
    GPU::TransformationMatrix* projection = renderer->GetProjectionMatrix();
    // Reset first, so that a pass without perspective does not draw with the matrices of the pass
    // before.
    world->LoadIdentity();
    projection->LoadIdentity();
    // A vertex shader gets the perspective even when the pass does not ask for it.
    if (p.vertexShader || pass.perspective) {
        projection->SetPerspective(pass.fieldOfView, pass.aspectRatio, pass.nearPlane, pass.farPlane);
        world->Translate(Vector3(pass.viewPoint[0], pass.viewPoint[1], pass.viewPoint[2]));
    }

    // Must come before SetShaderConstants, which reads the texture sizes from the mapping filled
    // here.
    BindPassTextures(index);
    // Without a pixel shader, the first stage passes on the current alpha, its first argument,
    // instead of the texture's.
    if (!p.pixelShader && p.mapping->stageCount > 0)
        p.mapping->SetAlphaOperation(0, GPU::AlphaOperation(GPU::kAlphaSelectArg1, GPU::kAlphaArgCurrent,
                                                            GPU::kAlphaArgTexture, GPU::kAlphaArgTexture));
    // An animation gets its picture through SetTexture in BindPassTextures, not through this
    // mapping.
    if (!p.animation)
        renderer->BindMapping(p.mapping.get());
    if (p.program) {
        SetShaderConstants(p);
        renderer->BindProgram(p.program);
    } else {
        // Otherwise the program of an earlier pass would stay bound and draw this one.
        renderer->UnbindProgram();
    }
    // Moves the pass's own copy to the current time just before it is drawn.
    if (p.animation)
        p.animation->Update(m_currentTime, &m_effect->Variables(), &m_builtIns);
    p.object->Draw();
}

// Slots are appended in list order and SetShaderConstants reads them back by the same index, so
// the number of variables and built-ins must not change once the passes are prepared.
void ShaderFXProcessor::AddShaderParameters(const Pass& p, GPU::Shader& shader, Slots& slots) const
{
    const FXVariableList& variables = m_effect->Variables();
    for (int i = 0; i < variables.GetCount(); ++i)
        slots.variables.push_back(shader.AddParameter(GPU::ShaderFloat(variables.Get(i)->name, 0)));
    shader.AddParameter(GPU::ShaderTransformationMatrix(L"WorldViewProj", GPU::kSelectWorldProjectionTransposed));
    for (int i = 0; i < m_builtIns.GetCount(); ++i)
        slots.builtIns.push_back(shader.AddParameter(GPU::ShaderFloat(m_builtIns.Get(i)->name, 0)));
    // A stage's size has two or three components as its texture has; the
    // slot takes either. An animation draws its picture without them.
    if (p.animation)
        return;
    for (const Stage& stage : p.stages)
        slots.stageSizes.push_back(shader.AddParameter(GPU::ShaderFloat3(stage.sizeName, Vector3())));
}

void ShaderFXProcessor::SetShaderConstants(Pass& p)
{
    const FXVariableList& variables = m_effect->Variables();
    // Either shader may be absent, and each has its own slots, because AddParameter was called on
    // each separately.
    for (auto [shader, slots] : {std::pair{p.pixelShader, &p.pixelSlots}, std::pair{p.vertexShader, &p.vertexSlots}}) {
        if (!shader)
            continue;
        for (int i = 0; i < variables.GetCount(); ++i)
            shader->SetFloat(slots->variables[std::size_t(i)], variables.Get(i)->value);
        for (int i = 0; i < m_builtIns.GetCount(); ++i)
            shader->SetFloat(slots->builtIns[std::size_t(i)], m_builtIns.Get(i)->value);
        // The slot list is empty for an animation, so its mapping's textures are not touched here.
        for (std::size_t s = 0; s < slots->stageSizes.size(); ++s) {
            const GPU::Texture* texture = p.mapping->stageTextures[s];
            if (!texture)
                continue;
            // The dimension count decides which cast is valid. A 640 by 480 texture sends (640,
            // 480), a cube its three sides.
            if (texture->dimensionCount == 3) {
                const IntSize3 size = static_cast<const GPU::Texture3D*>(texture)->size;
                shader->SetVector(slots->stageSizes[s],
                                  Vector3(float(size.width), float(size.height), float(size.depth)));
            } else {
                const IntSize size = static_cast<const GPU::Texture2D*>(texture)->size;
                shader->SetVector(slots->stageSizes[s], Vector2(float(size.width), float(size.height)));
            }
        }
    }
}

// Looked up anew for each draw, since the input changes from frame to frame and a render target
// swaps its buffers. What is missing becomes the black texture.
GPU::Texture* ShaderFXProcessor::StageTexture(const Stage& stage) const
{
    GPU::Texture* texture = nullptr;
    switch (stage.kind) {
    case Stage::Visual:
        texture = m_input;
        break;
    case Stage::RgbToHsv:
    case Stage::HsvToRgb: {
        // The cubes belong to the shared service. Without it the case falls through to the black
        // lookup, which then gives null as well.
        GPUResourceService* resources = GPUResourceService::PeekInstance();
        if (resources)
            return Cube(stage.kind == Stage::RgbToHsv ? resources->GetRgbToHsvVolume()
                                                      : resources->GetHsvToRgbVolume());
        break;
    }
    case Stage::Sampled:
        texture = stage.texture ? stage.texture->GetTexture() : nullptr;
        break;
    case Stage::Black:
        break;
    }
    return texture ? texture : BlackTexture();
}

void ShaderFXProcessor::BindPassTextures(int index)
{
    Pass& p = m_passes[std::size_t(index)];
    const FXPass& pass = *p.pass;
    // Set before the early return below, so that it applies to animations too.
    GetRenderer()->SetBlending(GPU::Blending(pass.blendOperation, pass.sourceFactor, pass.destinationFactor));
    // The object was made by an animation shape, which the cast to AnimationObject depends on.
    if (p.animation) {
        // An animation draws one picture: its first input's.
        if (!p.stages.empty())
            static_cast<AnimationObject*>(p.object.get())->SetTexture(StageTexture(p.stages.front()));
        return;
    }
    for (std::size_t s = 0; s < p.stages.size(); ++s) {
        const Stage& stage = p.stages[s];
        const auto unit = std::uint8_t(s);
        p.mapping->SetTexture(unit, StageTexture(stage));
        // Only a stage of this kind has its sampler set; for the others the mapping's addressing
        // and filtering are left alone.
        if (stage.kind == Stage::Sampled) {
            const FXSampler& sampler = *stage.sampler;
            p.mapping->SetAddressing(unit, GPU::Addressing(sampler.address[0], sampler.address[1], sampler.address[2]));
            p.mapping->SetFiltering(unit, GPU::Filtering(sampler.minFilter, sampler.magFilter));
        }
    }
}
