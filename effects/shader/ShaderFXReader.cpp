// The effect and list readers, the default samplers and the cross-reference
// checks that join the lists together.
#include "effects/shader/ShaderFXReader.h"

#include "core/text/TextConversions.h"
#include "core/Trace.h"
#include "core/xml/XmlNode.h"
#include "effects/shader/ShaderFXReading.h"
#include "gpu/d3d/ShaderHLSL.h"

using namespace ShaderFXReading;

namespace {

// Every element of that name under parent, in document order.
template <class Read> bool ForEachChild(const XmlElement* parent, const wchar_t* name, Read read)
{
    // The walk stops at the first child that read refuses, so members added before it stay in the
    // caller's list; the list readers then return null and the partly filled list is freed. A
    // parent without such children counts as success. The parent must not be null.
    for (const XmlElement* child = parent->FirstChildElement(name); child; child = child->NextSiblingElement(name))
        if (!read(child))
            return false;
    return true;
}

// Reads each child into the list; members past the list's table are read
// and checked, then dropped.
template <class List, class Read> auto KeepOrDrop(List& list, Read read)
{
    // The list is captured by reference, so the returned reader must not outlive it. It hands
    // ForEachChild false only when a member cannot be read, never because the table is full.
    return [&list, read](const XmlElement* child) {
        auto member = read(child);
        if (!member)
            return false;
        // Add's result is not looked at, which is what makes the drop silent. A sampler or pass
        // that names a dropped member can still get the file refused later, when the name is not
        // found.
        list.Add(std::move(member));
        return true;
    };
}

// An absent container leaves the effect's empty list; a failing one
// refuses the file.
template <class List>
bool ReadContainer(const XmlElement* parent, const wchar_t* name, std::unique_ptr<List> (*read)(const XmlElement*),
                   ShaderFXEffect& effect, void (ShaderFXEffect::*set)(std::unique_ptr<List>))
{
    // Only the first container of that name is read; a second one beside it is ignored.
    const XmlElement* child = parent->FirstChildElement(name);
    if (!child)
        return true;
    std::unique_ptr<List> list = read(child);
    if (!list)
        return false;
    (effect.*set)(std::move(list));
    return true;
}

// Reads each child into the list; a member past the list's table refuses
// the file with the limit.
template <class List, class Read> auto KeepOrRefuse(List& list, Read read, const wchar_t* limit, int count)
{
    // The limit is a trace format that takes one integer, and count only fills it in. The refusal
    // itself comes from Add, so changing count changes the message and not the limit.
    return [&list, read, limit, count](const XmlElement* child) {
        auto member = read(child);
        if (!member)
            return false;
        if (!list.Add(std::move(member))) {
            TraceLog(limit, count);
            return false;
        }
        return true;
    };
}

// Inputs and targets of the passes that name a texture get a sampler of the
// texture's name, unless a sampler of that name exists.
bool MakeDefaultSamplers(ShaderFXEffect& effect)
{
    // Runs after all lists are set and before CheckCrossReferences, which accepts an input only if
    // it is reserved or names a sampler. With a texture "glow" and no sampler of that name, a pass
    // reading "glow" gets a sampler "glow" here; a second pass reading it finds that sampler and
    // adds nothing.
    for (int i = 0; i < effect.Passes().GetCount(); ++i) {
        const FXPass* pass = effect.Passes().Get(i);
        // Pointers into the pass rather than copies: the trace below compares addresses to tell
        // whether the failing name is the render target or an input. Only the sampler list changes
        // in this loop, so they stay valid.
        std::vector<const std::wstring*> names;
        for (int k = 0; k < pass->inputCount; ++k)
            names.push_back(&pass->inputs[k]);
        names.push_back(&pass->renderTarget);
        for (const std::wstring* name : names) {
            // An existing sampler wins even if it reads a texture of another name, and the name is
            // then not looked up as a texture here. CheckCrossReferences does that for samplers
            // and render targets.
            if (IsReservedInputName(*name) || effect.Samplers().FindSampler(*name))
                continue;
            if (!effect.Textures().FindTexture(*name)) {
                TraceLog(L"Couldn't create default sampler for pass %d, %ls \"%ls\": no texture has that name", i,
                         name == &pass->renderTarget ? L"render target" : L"input", *name);
                return false;
            }
            // A full table drops it; the input then fails its check below.
            effect.Samplers().Add(std::make_unique<FXSampler>(*name));
        }
    }
    return true;
}

// "none" is accepted for either shader of a pass; any other name must be in the shader list.
bool CheckShader(const ShaderFXEffect& effect, int index, const std::wstring& name)
{
    if (name != L"none" && !effect.Shaders().FindShader(name)) {
        TraceLog(L"In pass %d, \"%ls\" is not a shader name", index, name);
        return false;
    }
    return true;
}

// Checks only that the profile can be parsed; the level is thrown away. A name that is not in the
// list passes here, so CheckShader has to run first. Shaders that no pass uses are not looked at.
// The message must take the shader's name, then its profile.
bool CheckProfile(const ShaderFXEffect& effect, const std::wstring& name, const wchar_t* message)
{
    const FXShader* shader = name == L"none" ? nullptr : effect.Shaders().FindShader(name);
    std::int32_t level = 0;
    if (shader && !GPU::GetShaderProfileLevel(shader->profile, level)) {
        TraceLog(message, shader->name, shader->profile);
        return false;
    }
    return true;
}

// Refuses a pass that would read the surface it draws into, unless that render target is double
// buffered. Expects the pass's inputs to have been resolved to reserved names or samplers already.
bool CheckTargetUse(const ShaderFXEffect& effect, int index, const FXPass& pass)
{
    for (int k = 0; k < pass.inputCount; ++k) {
        const std::wstring& input = pass.inputs[k];
        // Reading "output" is fine for a pass that draws into a render target, but a pass into the
        // output may not read it: there is no double buffering to ask for there.
        if (input == L"output") {
            if (pass.renderTarget == L"output") {
                TraceLog(L"In pass %d, render target \"%ls\" is used as input and output but is not double buffered.",
                         index, input);
                return false;
            }
            continue;
        }
        if (pass.renderTarget == L"output")
            continue;
        const FXTexture* texture = effect.Textures().FindTexture(pass.renderTarget);
        // The kind has to be settled before the cast to FXTexture_RenderTarget below, which is
        // unchecked.
        if (!texture || texture->GetKind() != FXTexture::RenderTarget) {
            TraceLog(L"In pass %d, texture \"%ls\" is not a render target.", index, pass.renderTarget);
            return false;
        }
        // The clash is found through the texture the sampler reads, not through its own name:
        // input "s1" reading texture "rt" clashes with render target "rt". Reserved inputs may
        // have no sampler, hence the null test.
        const FXSampler* sampler = effect.Samplers().FindSampler(input);
        if (sampler && sampler->textureName == pass.renderTarget &&
            !static_cast<const FXTexture_RenderTarget*>(texture)->doubleBuffered) {
            TraceLog(L"In pass %d, render target \"%ls\" is used as input and output but is not double buffered.",
                     index, pass.renderTarget);
            return false;
        }
    }
    return true;
}

// Read-only pass over the finished lists that stops at the first broken reference. Each pass is
// checked in an order the later steps rely on: shader names before profiles, inputs and target
// names before CheckTargetUse.
bool CheckCrossReferences(const ShaderFXEffect& effect)
{
    for (int i = 0; i < effect.Samplers().GetCount(); ++i) {
        const FXSampler* sampler = effect.Samplers().Get(i);
        if (!effect.Textures().FindTexture(sampler->textureName)) {
            TraceLog(L"In sampler \"%ls\", \"%ls\" is not a texture name", sampler->name, sampler->textureName);
            return false;
        }
    }
    for (int i = 0; i < effect.Passes().GetCount(); ++i) {
        const FXPass& pass = *effect.Passes().Get(i);
        if (!CheckShader(effect, i, pass.pixelShader) || !CheckShader(effect, i, pass.vertexShader) ||
            !CheckProfile(effect, pass.pixelShader, L"Pixel Shader \"%ls\" profile is unknown: \"%ls\".") ||
            !CheckProfile(effect, pass.vertexShader, L"Vertex Shader \"%ls\" profile is unknown: \"%ls\"."))
            return false;
        // Unlike shaders, a shape has no "none": every pass must name one that is in the list.
        if (!effect.Shapes().FindShape(pass.shape)) {
            TraceLog(L"In pass %d, \"%ls\" is not a shape name", i, pass.shape);
            return false;
        }
        for (int k = 0; k < pass.inputCount; ++k) {
            if (!IsReservedInputName(pass.inputs[k]) && !effect.Samplers().FindSampler(pass.inputs[k])) {
                TraceLog(L"In pass %d, \"%ls\" in not a texture or sampler name", i, pass.inputs[k]);
                return false;
            }
        }
        // Catches a target that shares its name with a sampler but not with a texture, which
        // MakeDefaultSamplers skips because the sampler exists.
        if (pass.renderTarget != L"output" && !effect.Textures().FindTexture(pass.renderTarget)) {
            TraceLog(L"In pass %d, \"%ls\" in not a render target name", i, pass.renderTarget);
            return false;
        }
        if (!CheckTargetUse(effect, i, pass))
            return false;
    }
    return true;
}

// The id's four characters as a code in the byte order of core/FourCC.h.
FourCC ReadId(const std::wstring& text)
{
    // The caller has checked that the text has four characters. The first one lands in the lowest
    // byte, so "ABCD" gives 0x44434241. The cast to unsigned char keeps a byte of 0x80 or more
    // from being sign-extended over the bytes above it.
    const std::string narrow = WideToNarrow(text);
    FourCC id = 0;
    for (int i = 0; i < 4; ++i)
        id |= static_cast<FourCC>(static_cast<unsigned char>(narrow[i])) << (8 * i);
    return id;
}

} // namespace

std::unique_ptr<FXVariableList> ReadFXVariableList(const XmlElement* element)
{
    auto list = std::make_unique<FXVariableList>();
    if (!ForEachChild(element, L"ui_variable", KeepOrDrop(*list, ReadFXVariable)))
        return nullptr;
    return list;
}

// Preset shapes are added before animation shapes, so the list's order can differ from the file's.
// Both kinds share one table, and running out of room in either loop refuses the file.
std::unique_ptr<FXShapeList> ReadFXShapeList(const XmlElement* element)
{
    auto list = std::make_unique<FXShapeList>();
    const wchar_t* limit = L"Too many shapes (at most %d)";
    // One less than the table's capacity, used only as the number in the message.
    const int room = FXShapeList::kCapacity - 1;
    if (!ForEachChild(element, L"preset_shape", KeepOrRefuse(*list, ReadFXPresetShape, limit, room)) ||
        !ForEachChild(element, L"animation_shape", KeepOrRefuse(*list, ReadAnimationShape, limit, room)))
        return nullptr;
    return list;
}

std::unique_ptr<FXTextureList> ReadFXTextureList(const XmlElement* element)
{
    auto list = std::make_unique<FXTextureList>();
    // Render targets come first whatever the file's order.
    if (!ForEachChild(element, L"render_target", KeepOrDrop(*list, ReadFXRenderTarget)) ||
        !ForEachChild(element, L"picture", KeepOrDrop(*list, ReadFXPicture)))
        return nullptr;
    return list;
}

std::unique_ptr<FXSamplerList> ReadFXSamplerList(const XmlElement* element)
{
    auto list = std::make_unique<FXSamplerList>();
    if (!ForEachChild(element, L"sampler", KeepOrDrop(*list, ReadFXSampler)))
        return nullptr;
    return list;
}

// Vertex and pixel shaders share one list, and so one limit and one set of names. The reader is
// copied into each loop, but both copies fill the same list.
std::unique_ptr<FXShaderList> ReadFXShaderList(const XmlElement* element)
{
    auto list = std::make_unique<FXShaderList>();
    const auto read = KeepOrRefuse(*list, ReadFXShader, L"Too many shaders (at most %d)", FXShaderList::kCapacity);
    if (!ForEachChild(element, L"vertex_shader", read) || !ForEachChild(element, L"pixel_shader", read))
        return nullptr;
    return list;
}

// Returns null for an element without any pass as well as for a pass that cannot be read or does
// not fit.
std::unique_ptr<FXPassList> ReadFXPassList(const XmlElement* element)
{
    auto list = std::make_unique<FXPassList>();
    if (!ForEachChild(element, L"pass", [&](const XmlElement* child) {
            std::unique_ptr<FXPass> pass = ReadFXPass(child);
            if (!pass)
                return false;
            // Kept: such a pass cannot be drawn, so the effect shows its input,
            // but projects keep the effect's name.
            if (pass->inputCount > FXPass::kMaxBoundInputs)
                TraceLog(L"Pass %d has %d inputs: at most %d can be bound", list->GetCount(), pass->inputCount,
                         FXPass::kMaxBoundInputs);
            // The pass is moved from here on, so the input count has to be tested above. Until Add
            // runs, the list's count is also this pass's index, which is what the trace prints.
            if (!list->Add(std::move(pass))) {
                TraceLog(L"Too many passes (at most %d)", FXPassList::kCapacity);
                return false;
            }
            return true;
        }))
        return nullptr;
    if (list->GetCount() == 0)
        return nullptr;
    return list;
}

// Returns a complete, cross-checked effect or null; a partly built one is freed on the way out.
// The lists refer to each other by name only, so no name is resolved until all of them are read
// and the containers may come in any order in the file.
std::unique_ptr<ShaderFXEffect> ReadShaderFXEffect(const XmlElement* element)
{
    const wchar_t* id = element->Attribute(L"id");
    if (!id || std::wstring(id).size() != 4) {
        TraceLog(L"Effect \"id\" is not defined");
        return nullptr;
    }
    const wchar_t* name = element->Attribute(L"name");
    if (!name) {
        TraceLog(L"Effect \"name\" is not defined");
        return nullptr;
    }
    const wchar_t* category = element->Attribute(L"category");
    if (!category) {
        TraceLog(L"Effect \"category\" is not defined");
        return nullptr;
    }
    for (const wchar_t* text : {name, category}) {
        // The limit applies to the name as written in the file, before translation; a text of
        // exactly the maximum length is accepted.
        if (std::wstring(text).size() > ShaderFXEffect::kMaxNameLength) {
            TraceLog(L"Name too long (at most %d characters): \"%ls\"", int(ShaderFXEffect::kMaxNameLength), text);
            return nullptr;
        }
    }
    auto effect = std::make_unique<ShaderFXEffect>(ReadId(id), TranslateShaderFXText(name), category);

    if (!ReadContainer(element, L"variables", ReadFXVariableList, *effect, &ShaderFXEffect::SetVariables) ||
        !ReadContainer(element, L"shapes", ReadFXShapeList, *effect, &ShaderFXEffect::SetShapes) ||
        !ReadContainer(element, L"textures", ReadFXTextureList, *effect, &ShaderFXEffect::SetTextures) ||
        !ReadContainer(element, L"samplers", ReadFXSamplerList, *effect, &ShaderFXEffect::SetSamplers) ||
        !ReadContainer(element, L"shaders", ReadFXShaderList, *effect, &ShaderFXEffect::SetShaders))
        return nullptr;
    // Read apart from the other containers because it is required, while ReadContainer treats a
    // missing one as success.
    const XmlElement* passes = element->FirstChildElement(L"passes");
    if (!passes) {
        TraceLog(L"No pass definition found. You must define at least one pass.");
        return nullptr;
    }
    auto passList = ReadFXPassList(passes);
    if (!passList)
        return nullptr;
    effect->SetPasses(std::move(passList));

    // Default samplers must come first: the checks would otherwise refuse every input that names a
    // texture directly.
    if (!MakeDefaultSamplers(*effect) || !CheckCrossReferences(*effect))
        return nullptr;
    // Comes last, once the shaders and passes are in place and the profile of every shader a pass
    // uses is known to parse.
    effect->UpdateRequiredLevel();
    return effect;
}
