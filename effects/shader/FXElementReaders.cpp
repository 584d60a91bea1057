// The readers of one element each (variables, render targets, pictures,
// samplers, shaders, preset and animation shapes, passes) and of a pass
// condition.
#include "effects/shader/ShaderFXReader.h"

#include "core/text/CLocale.h"
#include "core/files/Path.h"
#include "core/Trace.h"
#include "core/xml/XmlNode.h"
#include "effects/animation/Animation.h"
#include "effects/shader/ShaderFXList.h"
#include "effects/shader/ShaderFXReading.h"

#include <cwchar>
#include <exception>
#include <vector>

using namespace ShaderFXReading;

namespace {

// "true" or "false"; an absent attribute leaves value alone. False for any
// other text.
bool ReadBool(const wchar_t* text, bool& value)
{
    if (!text)
        return true;
    // The position in the list is the value: 0 is false and 1 is true, so the order of the two
    // words matters.
    const int index = FindKeyword(text, {L"false", L"true"});
    if (index < 0)
        return false;
    value = index == 1;
    return true;
}

const wchar_t* Or(const wchar_t* text, const wchar_t* fallback)
{
    return text ? text : fallback;
}

// A required name: null, after logging the missing message or the limit,
// when it is absent or too long.
const wchar_t* RequiredName(const XmlElement* element, const wchar_t* attribute, const wchar_t* missing)
{
    const wchar_t* text = element->Attribute(attribute);
    if (!text) {
        TraceLog(missing);
        return nullptr;
    }
    return CheckNameLength(text) ? text : nullptr;
}

bool IsReservedVariableName(const std::wstring& name)
{
    return FindKeyword(name.c_str(), {L"timer", L"render_count", L"audio_level", L"bass_level", L"layer_width",
                                      L"layer_height", L"input_waveform", L"input_spectrum", L"WorldViewProj"}) >= 0;
}

// An enumeration value: digits, '-' and '.', with an optional final 'f'.
bool IsEnumerationNumber(const std::wstring& piece)
{
    // This only filters characters: "1.5f" and "-2" pass, "f", "-" and "1e3" do not. "1-2" passes
    // too and is left to ReadFloat to judge.
    std::size_t end = piece.size();
    if (end > 0 && piece[end - 1] == L'f')
        --end;
    bool digit = false;
    for (std::size_t i = 0; i < end; ++i) {
        const wchar_t c = piece[i];
        if (c >= L'0' && c <= L'9')
            digit = true;
        else if (c != L'-' && c != L'.')
            return false;
    }
    return digit;
}

std::wstring Trim(const std::wstring& text)
{
    const std::size_t first = text.find_first_not_of(L" \t\r\n");
    // Blank text comes back empty, which ReadEnumeration uses to drop the gaps between separators.
    if (first == std::wstring::npos)
        return {};
    const std::size_t last = text.find_last_not_of(L" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Label and value pieces alternate; at most kMaxEnumeration pairs are kept.
bool ReadEnumeration(const std::wstring& text, FXVariable& variable)
{
    // The three separators count alike, so "Off=0, On=1" and "Off,0;On,1" both give the pieces
    // Off, 0, On, 1. Empty pieces are dropped, which makes a trailing separator harmless.
    std::vector<std::wstring> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of(L"=,;", start);
        const std::wstring piece = Trim(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (!piece.empty())
            pieces.push_back(piece);
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    // Empty text leaves no pieces, so the loop below does not run and the result is an empty
    // enumeration, not an error.
    variable.enumeration.clear();
    for (std::size_t i = 0; i < pieces.size(); i += 2) {
        float value = 0.0f;
        // The size test comes first because it guards pieces[i + 1]: an odd number of pieces means
        // a label without a value.
        if (i + 1 >= pieces.size() || !IsEnumerationNumber(pieces[i + 1]) || !ReadFloat(pieces[i + 1].c_str(), value)) {
            TraceLog(L"Variable enumeration syntax error: \"%ls\"", text);
            return false;
        }
        if (!CheckNameLength(pieces[i]))
            return false;
        // Pairs beyond the limit are still checked before they are dropped, so a syntax error late
        // in a long list refuses the whole variable.
        if (variable.enumeration.size() < FXVariable::kMaxEnumeration)
            variable.enumeration.push_back({pieces[i], value});
    }
    return true;
}

} // namespace

// Fills the variable attribute by attribute and gives up at the first faulty one. The half-filled
// object is then destroyed, so the caller gets either a complete variable or null.
std::unique_ptr<FXVariable> ReadFXVariable(const XmlElement* element)
{
    auto variable = std::make_unique<FXVariable>();
    const wchar_t* displayName =
        RequiredName(element, L"display_name", L"Variable display name is not defined (\"display_name\").");
    if (!displayName)
        return nullptr;
    variable->SetDisplayName(displayName);

    const wchar_t* name =
        RequiredName(element, L"variable_name", L"Variable display name is not defined (\"variable_name\").");
    if (!name)
        return nullptr;
    // Checked only for variable_name; the display name may be one of the reserved words.
    if (IsReservedVariableName(name)) {
        TraceLog(L"Variable name: %ls is reserved", name);
        return nullptr;
    }
    variable->name = name;

    const wchar_t* type = Or(element->Attribute(L"type"), L"normal");
    const int kind = FindKeyword(type, {L"normal", L"incremental"});
    if (kind < 0) {
        TraceLog(L"Unknown variable_type: %ls", type);
        return nullptr;
    }
    // The keyword's index is cast straight to the enumeration, so the list above must keep the
    // order of FXVariable::Kind.
    variable->kind = static_cast<FXVariable::Kind>(kind);

    // An absent default is no error: the member then keeps the value it was constructed with. The
    // same holds for range, unit and the two increments.
    if (const wchar_t* text = element->Attribute(L"default"); text && !ReadFloat(text, variable->defaultValue)) {
        TraceLog(L"Variable \"%ls\" default value is incorrect: \"%ls\"", name, text);
        return nullptr;
    }
    if (const wchar_t* text = element->Attribute(L"range")) {
        float range[2] = {0.0f, 0.0f};
        if (ReadFloats(text, range, 2) != 2) {
            TraceLog(L"Variable parameter \"range\" is incorrect: \"%ls\"", text);
            return nullptr;
        }
        // Only equal ends are refused. A descending range such as "1,0" passes and is stored in
        // that order.
        if (range[0] == range[1]) {
            TraceLog(L"Variable parameter \"range\" is incorrect, min is equal to max: \"%ls\"", text);
            return nullptr;
        }
        variable->rangeMin = range[0];
        variable->rangeMax = range[1];
    }
    // A unit that is too long is cut without a message, whereas a name that is too long refuses
    // the variable.
    if (const wchar_t* text = element->Attribute(L"unit"))
        variable->unit = std::wstring(text).substr(0, FXVariable::kUnitLength);
    if (const wchar_t* text = element->Attribute(L"increment_min"); text && !ReadFloat(text, variable->incrementMin)) {
        TraceLog(L"Variable parameter \"increment_min\" is incorrect: \"%ls\"", text);
        return nullptr;
    }
    if (const wchar_t* text = element->Attribute(L"increment_max"); text && !ReadFloat(text, variable->incrementMax)) {
        TraceLog(L"Variable parameter \"increment_max\" is incorrect: \"%ls\"", text);
        return nullptr;
    }
    // Both filter levels are kept as text and not checked here; an absent one becomes an empty
    // string.
    variable->increaseFilter = Or(element->Attribute(L"increase_filter_level"), L"");
    variable->decreaseFilter = Or(element->Attribute(L"decrease_filter_level"), L"");
    if (const wchar_t* text = element->Attribute(L"enumeration"); text && !ReadEnumeration(text, *variable))
        return nullptr;
    // Must come after kind and default have been read. An incremental variable starts at 0
    // whatever its default says.
    variable->value = variable->kind == FXVariable::Normal ? variable->defaultValue : 0.0f;
    return variable;
}

std::unique_ptr<FXTexture_RenderTarget> ReadFXRenderTarget(const XmlElement* element)
{
    auto target = std::make_unique<FXTexture_RenderTarget>();
    const wchar_t* name = RequiredName(element, L"name", L"Render Target name not defined.");
    if (!name)
        return nullptr;
    if (IsReservedTextureName(name)) {
        TraceLog(L"Render Target name is reserved: \"%ls\"", name);
        return nullptr;
    }
    target->name = name;

    if (const wchar_t* text = element->Attribute(L"size")) {
        // One percent sign anywhere selects the percent format for both numbers: "50%,25%" is
        // stored as 0.5 and 0.25 with relativeSize set, "512,256" as 512 and 256 with it cleared.
        const bool percent = std::wcschr(text, L'%') != nullptr;
        int size[2] = {0, 0};
        bool read;
        {
            // The inner block ends the locale scope right after the parse, so the messages below
            // are written outside it.
            CLocaleScope c;
            read = std::swscanf(text, percent ? L"%d%%,%d%%" : L"%d,%d", &size[0], &size[1]) == 2;
        }
        if (!read) {
            TraceLog(L"Render Target size syntax error: \"%ls\"", text);
            return nullptr;
        }
        target->relativeSize = percent;
        for (int i = 0; i < 2; ++i)
            target->size[i] = percent ? static_cast<float>(size[i]) / 100.0f : static_cast<float>(size[i]);
    }
    const wchar_t* doubleBuffered = element->Attribute(L"double_buffered");
    // ReadBool fails only for text that is present, so the message never prints a null pointer. An
    // absent attribute keeps the member's initial value, here and for "private".
    if (!ReadBool(doubleBuffered, target->doubleBuffered)) {
        TraceLog(L"Render Target double buffered parameter syntax error: \"%ls\" (should be \"true\" or \"false\")",
                 doubleBuffered);
        return nullptr;
    }
    const wchar_t* privateText = element->Attribute(L"private");
    if (!ReadBool(privateText, target->privateTarget)) {
        TraceLog(L"Render Target private parameter syntax error: \"%ls\" (should be \"true\" or \"false\")", privateText);
        return nullptr;
    }
    return target;
}

// Finds and describes the picture without loading it: the path, dimension and size are recorded
// from the attributes, and only the file's existence is tested.
std::unique_ptr<FXTexture_FromFile> ReadFXPicture(const XmlElement* element)
{
    // Longest full path of a picture, in characters.
    const std::size_t kMaxPathLength = 1023;

    auto picture = std::make_unique<FXTexture_FromFile>();
    const wchar_t* name = RequiredName(element, L"name", L"Picture name not defined");
    if (!name)
        return nullptr;
    if (IsReservedTextureName(name)) {
        TraceLog(L"Picture name \"%ls\" is reserved", name);
        return nullptr;
    }
    picture->name = name;

    const wchar_t* file = element->Attribute(L"file");
    if (!file) {
        TraceLog(L"Picture file not defined");
        return nullptr;
    }
    // The file is taken relative to the folder of the effect file being read, so the list's
    // current file must be set before this runs. With "fx/glow.xml" as current file, "noise.png"
    // becomes "fx/noise.png"; a current file without a separator leaves the name as it is.
    const std::wstring& current = ShaderFXList::GetCurrentFile();
    const std::size_t slash = current.find_last_of(L"/\\");
    std::wstring full = (slash == std::wstring::npos ? std::wstring() : current.substr(0, slash + 1)) + file;
    // The limit applies to the joined path, so a short file name can still fail in a deep folder.
    if (full.size() > kMaxPathLength) {
        TraceLog(L"Path too long (at most 1023 characters): \"%ls\"", full);
        return nullptr;
    }
    if (!Path(full, true).Exists()) {
        TraceLog(L"Picture \"%ls\" could not be opened", full);
        return nullptr;
    }
    picture->path = std::move(full);

    const wchar_t* type = Or(element->Attribute(L"type"), L"2D");
    const int dimension = FindKeyword(type, {L"1D", L"2D", L"3D"});
    if (dimension < 0) {
        TraceLog(L"Unknown picture dimension: \"%ls\"", type);
        return nullptr;
    }
    // The keyword index runs from 0 to 2, the stored dimension from 1 to 3.
    picture->dimension = static_cast<std::uint32_t>(dimension + 1);

    const wchar_t* sizeText = element->Attribute(L"size");
    if (!sizeText) {
        TraceLog(L"Picture size not defined");
        return nullptr;
    }
    int size[3] = {0, 0, 1};
    int found = 0;
    {
        CLocaleScope c;
        found = std::swscanf(sizeText, L"%d,%d,%d", &size[0], &size[1], &size[2]);
    }
    // The text must hold exactly as many numbers as the picture has dimensions: "256,256" fits 2D
    // but is refused for 1D and 3D. Empty text makes swscanf return a negative value, which is
    // refused here as well.
    if (found != dimension + 1) {
        TraceLog(L"Picture size syntax error: \"%ls\"", sizeText);
        return nullptr;
    }
    // Only the numbers found are copied; the picture's remaining sizes keep their initial values.
    for (int i = 0; i < found; ++i)
        picture->size[i] = static_cast<float>(size[i]);
    return picture;
}

// Records the sampler by names and settings only. The texture is kept as a name, and whether a
// texture of that name exists is not tested here.
std::unique_ptr<FXSampler> ReadFXSampler(const XmlElement* element)
{
    auto sampler = std::make_unique<FXSampler>();
    const wchar_t* name = RequiredName(element, L"name", L"Sampler name not defined");
    if (!name)
        return nullptr;
    sampler->name = name;
    const wchar_t* texture = RequiredName(element, L"texture", L"Sampler parameter texture name not defined");
    if (!texture)
        return nullptr;
    sampler->textureName = texture;

    const wchar_t* type = Or(element->Attribute(L"type"), L"2D");
    const int kind = FindKeyword(type, {L"1D", L"2D", L"3D", L"cube"});
    if (kind < 0) {
        TraceLog(L"Unknown sampler type: \"%ls\"", type);
        return nullptr;
    }
    // This cast and those of the address and filter modes below take the keyword's index as the
    // enumerator, so each list must follow the order of its enumeration.
    sampler->type = static_cast<FXSampler::Type>(kind);

    const wchar_t* const axes[3] = {L"AddressU", L"AddressV", L"AddressW"};
    for (int i = 0; i < 3; ++i) {
        const wchar_t* text = Or(element->Attribute(axes[i]), L"CLAMP_TO_EDGE");
        const int address = FindKeyword(text, {L"REPEAT", L"CLAMP_TO_EDGE"});
        if (address < 0) {
            TraceLog(L"Sampler parameter \"%ls\" unknown: \"%ls\"", axes[i], text);
            return nullptr;
        }
        sampler->address[i] = static_cast<FXSampler::Address>(address);
    }
    const wchar_t* const filters[2] = {L"MinFilter", L"MagFilter"};
    // Runs parallel to filters, so one loop reads both attributes; an entry moved in one array
    // must move in the other.
    FXSampler::Filter* const fields[2] = {&sampler->minFilter, &sampler->magFilter};
    for (int i = 0; i < 2; ++i) {
        const wchar_t* text = Or(element->Attribute(filters[i]), L"linear");
        const int filter = FindKeyword(text, {L"point", L"linear"});
        if (filter < 0) {
            TraceLog(L"Sampler parameter \"%ls\" unknown: \"%ls\"", filters[i], text);
            return nullptr;
        }
        *fields[i] = static_cast<FXSampler::Filter>(filter);
    }
    return sampler;
}

std::unique_ptr<FXShader> ReadFXShader(const XmlElement* element)
{
    auto shader = std::make_unique<FXShader>();
    // Every element name other than "vertex_shader" becomes a pixel shader, so the caller must
    // pass only shader elements.
    shader->kind = element->ValueText() == L"vertex_shader" ? FXShader::Vertex : FXShader::Pixel;
    const wchar_t* name = RequiredName(element, L"name", L"Shader name not defined");
    if (!name)
        return nullptr;
    shader->name = name;

    const XmlElement* code = element->FirstChildElement(L"HLSL_code");
    if (!code) {
        TraceLog(L"Shader code not defined for shader \"%ls\"", name);
        return nullptr;
    }
    const wchar_t* text = code->GetText();
    if (!text) {
        TraceLog(L"Could not read the shader code for shader \"%ls\"", name);
        return nullptr;
    }
    shader->code = text;
    // Text of exactly kMaxCodeLength characters still passes. The message spells the limit out as
    // a number, so the two must change together, as must the profile's below.
    if (shader->code.size() > FXShader::kMaxCodeLength) {
        TraceLog(L"Shader code too long (at most 16384 characters): \"%ls\"", name);
        return nullptr;
    }
    // The profile is an attribute of the HLSL_code element, not of the shader element around it.
    const wchar_t* profile = code->Attribute(L"profile");
    if (!profile) {
        TraceLog(L"Shader profile not defined for shader \"%ls\"", name);
        return nullptr;
    }
    shader->profile = profile;
    if (shader->profile.size() > FXShader::kMaxProfileLength) {
        TraceLog(L"Profile too long (at most 31 characters): \"%ls\"", profile);
        return nullptr;
    }
    return shader;
}

std::unique_ptr<FXPresetShape> ReadFXPresetShape(const XmlElement* element)
{
    auto shape = std::make_unique<FXPresetShape>();
    const wchar_t* name = RequiredName(element, L"name", L"Shape name not defined.");
    if (!name)
        return nullptr;
    shape->name = name;
    const wchar_t* type = element->Attribute(L"type");
    if (!type) {
        TraceLog(L"Shape type not defined.");
        return nullptr;
    }
    const int kind = FindKeyword(type, {L"plane", L"cube", L"sphere", L"cylinder", L"torus"});
    if (kind < 0) {
        TraceLog(L"Unknown shape type: \"%ls\"", type);
        return nullptr;
    }
    // The stored types start at 1: plane is 1 and torus is 5. Adding a keyword anywhere but at the
    // end of the list would shift those after it.
    shape->type = static_cast<FXPresetShape::Type>(kind + 1);
    // Only a text that yields no number at all is refused, so one or two numbers are accepted as
    // well. The resolution below follows the same rule.
    if (const wchar_t* text = element->Attribute(L"size"); text && ReadFloats(text, shape->size, 3) == 0) {
        TraceLog(L"Shape size syntax error: \"%ls\"", text);
        return nullptr;
    }
    if (const wchar_t* text = element->Attribute(L"resolution"); text && ReadInts(text, shape->resolution, 3) == 0) {
        TraceLog(L"Shape resolution_str syntax error: \"%ls\"", text);
        return nullptr;
    }
    // Asked only once type and resolution are in place, so that the count describes the finished
    // shape. A shape with exactly kMaxVertices vertices is still accepted.
    if (const std::int64_t vertices = shape->VertexCount(); vertices > FXPresetShape::kMaxVertices) {
        TraceLog(L"Shape \"%ls\" resolution \"%ls\" needs %lld vertices, more than %lld, in %ls", name,
                 element->Attribute(L"resolution"), vertices, FXPresetShape::kMaxVertices,
                 ShaderFXList::GetCurrentFile());
        return nullptr;
    }
    return shape;
}

std::unique_ptr<FXAnimationShape> ReadAnimationShape(const XmlElement* element)
{
    const wchar_t* name = RequiredName(element, L"name", L"Shape name not defined.");
    if (!name)
        return nullptr;
    const XmlElement* animationElement = element->FirstChildElement(L"Animation");
    if (!animationElement) {
        TraceLog(L"Error parsing AnimationShape, Animation node not found");
        return nullptr;
    }
    std::unique_ptr<Animation> animation;
    // A standard exception from the animation's reader is turned into null, so a broken animation
    // ends like any other faulty element instead of unwinding through the caller.
    try {
        animation = ReadAnimation(animationElement);
    } catch (const std::exception&) {
        TraceLog(L"Exception trapped parsing Animation");
        return nullptr;
    }
    // The animation's reader has said why.
    if (!animation || animation->failed)
        return nullptr;
    // The shape takes the animation over here, so the local pointer is null afterwards and the
    // failure test has to come before.
    auto shape = std::make_unique<FXAnimationShape>(std::move(animation));
    shape->name = name;
    if (const wchar_t* mode = element->Attribute(L"control_mode")) {
        const int index = FindKeyword(mode, {L"speed_control", L"position_control"});
        if (index < 0) {
            TraceLog(L"Unknown Animation Control Mode: %ls", mode);
            return nullptr;
        }
        // The index equals the ControlMode value: 0 for speed_control, 1 for position_control.
        // Without the attribute the shape stays in speed control.
        shape->controlMode = index;
    }
    // The five texts are stored unchecked, because what they name is resolved on every update; a
    // misspelt name is therefore not reported here. The fallbacks repeat the member initialisers
    // of FXAnimationShape and overwrite them, so a changed default has to be changed in both
    // places.
    shape->bpmSync = Or(element->Attribute(L"bpm_sync"), L"off");
    shape->speed = Or(element->Attribute(L"speed"), L"0.6");
    shape->position = Or(element->Attribute(L"position"), L"elapsed_time");
    shape->fadeIn = Or(element->Attribute(L"fade_in"), L"0");
    shape->fadeOut = Or(element->Attribute(L"fade_out"), L"0");
    return shape;
}
