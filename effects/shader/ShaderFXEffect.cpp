/*
 * Holds what an effect file describes and turns it into GPU programs. CreateGPUResources walks the
 * passes, lets CompileStage find and compile the shaders they name and joins them with
 * CreateProgram, so that m_programs holds entry i for pass i. CreateProcessor needs the renderer
 * which that set-up stored, and ReleaseGPUResources drops both. UpdateRequiredLevel reads the
 * passes and the shaders, so it has to run after both lists are in place.
 */
#include "effects/shader/ShaderFXEffect.h"

#include "core/text/TextConversions.h"
#include "core/Trace.h"
#include "effects/shader/ShaderFXProcessor.h"
#include "gpu/d3d/ShaderHLSL.h"
#include "gpu/d3d/ShaderProgramHLSL.h"

#include <algorithm>

ShaderFXEffect::ShaderFXEffect(FourCC id, const std::wstring& name, const std::wstring& category)
    : Effect(name.c_str()),
      m_id(id),
      m_category(category),
      m_shapes(std::make_unique<FXShapeList>()),
      m_variables(std::make_unique<FXVariableList>()),
      m_textures(std::make_unique<FXTextureList>()),
      m_samplers(std::make_unique<FXSamplerList>()),
      m_passes(std::make_unique<FXPassList>()),
      m_shaders(std::make_unique<FXShaderList>())
{
}

// m_programs and m_renderer are left out on purpose of the list below and start empty, so
// CreateProcessor gives null on a copy until it has a set-up of its own.
ShaderFXEffect::ShaderFXEffect(const ShaderFXEffect& other)
    : Effect(other),
      m_id(other.m_id),
      m_category(other.m_category),
      m_shapes(std::make_unique<FXShapeList>(*other.m_shapes)),
      m_variables(std::make_unique<FXVariableList>(*other.m_variables)),
      m_textures(std::make_unique<FXTextureList>(*other.m_textures)),
      m_samplers(std::make_unique<FXSamplerList>(*other.m_samplers)),
      m_passes(std::make_unique<FXPassList>(*other.m_passes)),
      m_shaders(std::make_unique<FXShaderList>(*other.m_shaders))
{
}

ShaderFXEffect::~ShaderFXEffect()
{
    ReleaseGPUResources();
}

namespace {

// The shader a pass names for one of its two stages, compiled; false, with
// the reason in the log, when it does not compile or is of the other kind
// (the file reader lets a pass name either kind for either stage).
bool CompileStage(const std::wstring& effect, int pass, const std::wstring& name, FXShaderList& shaders,
                  FXShader::Kind stage, GPU::Renderer* renderer, FXShader*& compiled)
{
    // Cleared first, so that a stage named "none" succeeds with a null shader and the caller can
    // tell it from a compiled one.
    compiled = nullptr;
    if (name == L"none")
        return true;
    FXShader* shader = shaders.FindShader(name);
    const bool vertex = stage == FXShader::Vertex;
    if (!shader || shader->kind != stage) {
        TraceLog(vertex ? L"In pass %d of effect \"%ls\", \"%ls\" is not a vertex shader"
                        : L"In pass %d of effect \"%ls\", \"%ls\" is not a pixel shader",
                 pass, effect, name);
        return false;
    }
    if (!shader->Compile(renderer)) {
        TraceLog(vertex ? L"Error compiling vertex shader, effect \"%ls\", shader \"%ls\""
                        : L"Error compiling pixel shader, effect \"%ls\", shader \"%ls\"",
                 effect, name);
        // The compiler's text is 8-bit and may hold anything: an argument.
        TraceLog(vertex ? L" -> Error: %ls" : L" -> Error: %ls ", NarrowToWide(shader->GetCompilerErrors()));
        return false;
    }
    compiled = shader;
    return true;
}

GPU::ShaderProgramHLSL* CreateProgram(const FXShader* vertex, const FXShader* pixel)
{
    // At least one of the two must be set: the last return uses the pixel shader untested. The
    // caller skips passes that have neither.
    if (vertex && pixel)
        return GPU::CreateShaderProgramHLSL(vertex->GetVertexShader(), pixel->GetPixelShader());
    if (vertex)
        return GPU::CreateVertexShaderProgramHLSL(vertex->GetVertexShader());
    return GPU::CreatePixelShaderProgramHLSL(pixel->GetPixelShader());
}

} // namespace

bool ShaderFXEffect::CreateGPUResources(GPU::Renderer* renderer)
{
    // Stored before anything can fail, so the renderer stays set after a failed set-up too, until
    // the release.
    m_renderer = renderer;
    const int count = m_passes->GetCount();
    // One entry for each pass, so that the pass index finds its program; a pass without shaders
    // keeps a null entry.
    m_programs.resize(std::size_t(count));
    const std::wstring name = GetName();
    for (int i = 0; i < count; ++i) {
        TraceLog(L"Preparing effect \"%ls\", pass %d", name, i);
        const FXPass* pass = m_passes->Get(i);
        FXShader* vertex = nullptr;
        FXShader* pixel = nullptr;
        if (!CompileStage(name, i, pass->vertexShader, *m_shaders, FXShader::Vertex, renderer, vertex) ||
            !CompileStage(name, i, pass->pixelShader, *m_shaders, FXShader::Pixel, renderer, pixel))
            return false;
        if (!vertex && !pixel)
            continue;
        // The program is stored before it is tested, so one in error is owned as well and goes
        // with the next release.
        m_programs[std::size_t(i)].reset(CreateProgram(vertex, pixel));
        const GPU::ShaderProgramHLSL* program = m_programs[std::size_t(i)].get();
        if (!program || program->errorFlag) {
            TraceLog(L"Error creating shader program for pass %d of shader effect %ls", i, name);
            TraceLog(L"Error creating shader program, effect \"%ls\", pass %i ", name, i);
            // What GL said of the shaders it did not link.
            for (const FXShader* stage : {vertex, pixel})
                if (const GPU::Shader* shader = stage ? stage->GetCompiled() : nullptr)
                    if (std::string why = shader->GetCompilerErrors(); !why.empty()) {
                        // Line ends and terminating zeros at the end of the text are cut, so "bad
                        // link\n\0" is logged as "bad link".
                        while (!why.empty() && (why.back() == '\n' || why.back() == '\0'))
                            why.pop_back();
                        TraceLog(L" -> Error: %ls", NarrowToWide(why));
                    }
            return false;
        }
    }
    return true;
}

void ShaderFXEffect::ReleaseGPUResources()
{
    // Programs go before the shaders they hold.
    m_programs.clear();
    for (int i = 0; i < m_shaders->GetCount(); ++i)
        m_shaders->Get(i)->Release();
    // From here CreateProcessor returns null until the next set-up.
    m_renderer = nullptr;
}

Processor* ShaderFXEffect::CreateProcessor()
{
    if (!m_renderer)
        return nullptr;
    // A constructor cannot return a failure, so the processor raises its flag instead. A failed
    // one is deleted here; a good one passes to the caller.
    auto processor = std::make_unique<ShaderFXProcessor>(m_renderer, this);
    return processor->HasFailed() ? nullptr : processor.release();
}

GPU::ShaderProgramHLSL* ShaderFXEffect::GetProgram(int pass) const
{
    return pass >= 0 && std::size_t(pass) < m_programs.size() ? m_programs[std::size_t(pass)].get() : nullptr;
}

int ShaderFXEffect::GetParameterCount()
{
    return m_variables->GetCount();
}

const wchar_t* ShaderFXEffect::GetParameterName(int index)
{
    const FXVariable* variable = m_variables->Get(index);
    return variable ? variable->GetTranslatedName() : nullptr;
}

// Turns the default from the variable's own units into the 0 to 1 that FXVariable::Update takes: a
// default of 15 in a range of 10 to 30 gives 5 / 20 = 0.25.
float ShaderFXEffect::GetParameterDefault(int index)
{
    const FXVariable* variable = m_variables->Get(index);
    if (!variable)
        return 0.5f;
    // The reader refuses equal bounds, so the division is sound.
    return (variable->defaultValue - variable->rangeMin) / (variable->rangeMax - variable->rangeMin);
}

// Ignoring null keeps the members non-null, which the accessors rely on when they dereference
// them. A replaced list is destroyed, so references taken from it earlier end here.
template <class List> static void Replace(std::unique_ptr<List>& member, std::unique_ptr<List> list)
{
    if (list)
        member = std::move(list);
}

void ShaderFXEffect::SetShapes(std::unique_ptr<FXShapeList> list) { Replace(m_shapes, std::move(list)); }
void ShaderFXEffect::SetVariables(std::unique_ptr<FXVariableList> list) { Replace(m_variables, std::move(list)); }
void ShaderFXEffect::SetTextures(std::unique_ptr<FXTextureList> list) { Replace(m_textures, std::move(list)); }
void ShaderFXEffect::SetSamplers(std::unique_ptr<FXSamplerList> list) { Replace(m_samplers, std::move(list)); }
void ShaderFXEffect::SetPasses(std::unique_ptr<FXPassList> list) { Replace(m_passes, std::move(list)); }
void ShaderFXEffect::SetShaders(std::unique_ptr<FXShaderList> list) { Replace(m_shaders, std::move(list)); }

// The result is stored and does not follow later changes, so call this again after the passes or
// shaders are replaced. Shaders of levels 2 and 3 give 3.
void ShaderFXEffect::UpdateRequiredLevel()
{
    std::int32_t required = 0;
    for (int i = 0; i < m_passes->GetCount(); ++i) {
        const FXPass* pass = m_passes->Get(i);
        for (const std::wstring* name : {&pass->pixelShader, &pass->vertexShader}) {
            if (*name == L"none")
                continue;
            const FXShader* shader = m_shaders->FindShader(*name);
            std::int32_t level = 0;
            // A name without a shader, or a profile whose level cannot be told, leaves the maximum
            // as it is.
            if (shader && GPU::GetShaderProfileLevel(shader->profile, level))
                required = std::max(required, level);
        }
    }
    SetRequiredLevel(required);
}
