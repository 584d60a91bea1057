// The readers of a pass and of its condition.
#include "effects/shader/ShaderFXReader.h"

#include "core/Trace.h"
#include "core/text/WideFormat.h"
#include "core/xml/XmlNode.h"
#include "effects/shader/ShaderFXReading.h"

#include <cwchar>
#include <vector>

using namespace ShaderFXReading;

namespace {

// Splits at runs of spaces, tabs and line breaks, so leading, trailing or doubled separators give
// no empty tokens. An operator must stand apart from its operands: "a >= 2" gives three tokens,
// "a>=2" only one.
std::vector<std::wstring> Tokens(const std::wstring& text)
{
    std::vector<std::wstring> tokens;
    std::size_t start = text.find_first_not_of(L" \t\r\n");
    while (start != std::wstring::npos) {
        const std::size_t end = text.find_first_of(L" \t\r\n", start);
        tokens.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        // After the last token end is npos, and handing it to start ends the loop.
        start = end == std::wstring::npos ? end : text.find_first_not_of(L" \t\r\n", end);
    }
    return tokens;
}

// A "true" or "false" attribute of a pass; an absent one leaves value alone.
bool ReadPassBool(const XmlElement* element, const wchar_t* attribute, bool& value)
{
    const wchar_t* text = element->Attribute(attribute);
    if (!text)
        return true;
    const int index = FindKeyword(text, {L"false", L"true"});
    if (index < 0) {
        TraceLog(L"Pass parameter \"%ls\" syntax error: %ls", attribute, text);
        return false;
    }
    value = index == 1;
    return true;
}

// A keyword attribute of a pass; an absent one leaves value alone.
bool ReadPassKeyword(const XmlElement* element, const wchar_t* attribute, std::initializer_list<const wchar_t*> words,
                     std::int32_t& value)
{
    const wchar_t* text = element->Attribute(attribute);
    if (!text)
        return true;
    const int index = FindKeyword(text, words);
    if (index < 0) {
        TraceLog(L"Unknown pass \"%ls\": %ls", attribute, text);
        return false;
    }
    // The position of the matched word is the value, so the caller's list must follow the
    // numbering of the setting it fills. With front, back, none, the word "none" gives 2, which is
    // CullNone.
    value = index;
    return true;
}

// An absent attribute succeeds and keeps the default. The message is a format that takes the
// rejected text as its one argument.
bool ReadPassNumber(const XmlElement* element, const wchar_t* attribute, const wchar_t* message, float& value)
{
    const wchar_t* text = element->Attribute(attribute);
    if (text && !ReadFloat(text, value)) {
        TraceLog(message, text);
        return false;
    }
    return true;
}

// Fills the inputs in order and refuses gaps after input 0. With samplers 0, 1 and 2 the count
// becomes 3; with 0, 1 and 3 the pass is refused at 3, because 2 left previous false.
bool ReadInputs(const XmlElement* element, FXPass& pass)
{
    if (const wchar_t* first = element->Attribute(L"texture_sampler_0"))
        pass.inputs[0] = first;
    // Starts as true whether or not input 0 was given, so texture_sampler_1 is accepted without
    // texture_sampler_0; input 0 then keeps its constructed name and still counts.
    bool previous = true;
    for (int i = 1; i < FXPass::kMaxInputs; ++i) {
        wchar_t attribute[32];
        std::swprintf(attribute, 32, L"texture_sampler_%d", i);
        const wchar_t* text = element->Attribute(attribute);
        if (text && !previous) {
            TraceLog(L"Pass defines \"texture_sampler_%d\" but not \"texture_sampler_%d\"", i, i - 1);
            return false;
        }
        previous = text != nullptr;
        if (text) {
            pass.inputs[i] = text;
            pass.inputCount = i + 1;
        }
    }
    for (int i = 0; i < pass.inputCount; ++i)
        if (!CheckNameLength(pass.inputs[i]))
            return false;
    return true;
}

} // namespace

// Parses one of the two fixed words, or a variable, an operator and a number, with a second number
// for a range: "level >=and< 1 2" gives InRange with value 1 and upperBound 2. Tokens beyond those
// are ignored. Empty text gives null just as malformed text does, so an empty condition attribute
// makes ReadFXPass refuse the pass.
std::unique_ptr<FXPassCondition> ReadFXPassCondition(const std::wstring& text)
{
    const std::vector<std::wstring> tokens = Tokens(text);
    if (tokens.empty())
        return nullptr;
    auto condition = std::make_unique<FXPassCondition>();
    // The fixed words leave variableName empty, which is fine because Evaluate answers Never and
    // Always before any lookup.
    if (tokens[0] == L"RequiresRGBInputOnATIMac") {
        condition->op = FXPassCondition::Never;
        return condition;
    }
    if (tokens[0] == L"!RequiresRGBInputOnATIMac") {
        condition->op = FXPassCondition::Always;
        return condition;
    }
    if (!CheckNameLength(tokens[0]))
        return nullptr;
    condition->variableName = tokens[0];
    if (tokens.size() < 2) {
        TraceLog(L"Error in pass condition \"%ls\", no operator", text);
        return nullptr;
    }
    // In the order of the operator numbers.
    const int op = FindKeyword(tokens[1].c_str(), {L"==", L">", L">=", L"<", L"<=", L"!=", L">=and<"});
    if (op < 0) {
        TraceLog(L"Error in pass condition \"%ls\", unknwon operator", text);
        return nullptr;
    }
    // The words end at index 6, InRange, so an operator token can never produce Never or Always.
    condition->op = static_cast<FXPassCondition::Operator>(op);
    const bool range = condition->op == FXPassCondition::InRange;
    // Each size test stands before the read it guards, so a short list is never indexed past its
    // end. The fourth token is required only for a range.
    if (tokens.size() < 3 || !ReadFloat(tokens[2].c_str(), condition->value) ||
        (range && (tokens.size() < 4 || !ReadFloat(tokens[3].c_str(), condition->upperBound)))) {
        TraceLog(L"Error in pass condition \"%ls\", second argument must be an integer or float", text);
        return nullptr;
    }
    return condition;
}

// Starts from the defaults of FXPass and overwrites only what the element gives. The first bad
// attribute returns null and frees the half-filled pass, so a caller never receives a partial one.
// Shaders, inputs, target and shape are kept as names; nothing here checks that they exist.
std::unique_ptr<FXPass> ReadFXPass(const XmlElement* element)
{
    auto pass = std::make_unique<FXPass>();
    if (const wchar_t* text = element->Attribute(L"vertex_shader"))
        pass->vertexShader = text;
    if (const wchar_t* text = element->Attribute(L"pixel_shader"))
        pass->pixelShader = text;
    if (!CheckNameLength(pass->vertexShader) || !CheckNameLength(pass->pixelShader) || !ReadInputs(element, *pass))
        return nullptr;
    if (const wchar_t* text = element->Attribute(L"render_target"))
        pass->renderTarget = text;
    if (const wchar_t* text = element->Attribute(L"shape"))
        pass->shape = text;
    if (!CheckNameLength(pass->renderTarget) || !CheckNameLength(pass->shape))
        return nullptr;

    // ReadPassKeyword writes through an int32_t reference, which cannot bind to an enum member, so
    // both modes pass through plain integers.
    std::int32_t cull = pass->cullMode;
    std::int32_t fill = pass->fillMode;
    // The chain stops at the first failure, so later attributes are neither read nor reported. The
    // two blend lists differ at indexes 2 and 3: a source factor names the destination colour
    // there, a destination factor the source colour. In both, "src_alpha" is 4 and "inv_src_alpha"
    // is 5, the defaults of the pass.
    if (!ReadPassBool(element, L"ZEnable", pass->depthTest) ||
        !ReadPassKeyword(element, L"cullmode", {L"front", L"back", L"none"}, cull) ||
        !ReadPassKeyword(element, L"fillmode", {L"solid", L"line", L"point"}, fill) ||
        !ReadPassBool(element, L"alpha_blend_enable", pass->alphaBlending) ||
        !ReadPassKeyword(element, L"blending_op", {L"add", L"subtract", L"reverse_subtract", L"min", L"max"},
                         pass->blendOperation) ||
        !ReadPassKeyword(element, L"src_blend",
                         {L"zero", L"one", L"dst_color", L"inv_dst_color", L"src_alpha", L"inv_src_alpha",
                          L"dst_alpha", L"inv_dst_alpha"},
                         pass->sourceFactor) ||
        !ReadPassKeyword(element, L"dst_blend",
                         {L"zero", L"one", L"src_color", L"inv_src_color", L"src_alpha", L"inv_src_alpha",
                          L"dst_alpha", L"inv_dst_alpha"},
                         pass->destinationFactor) ||
        !ReadPassNumber(element, L"fov", L"Pass FOV syntaxt error: \"%ls\"", pass->fieldOfView) ||
        !ReadPassNumber(element, L"aspect_ratio", L"Pass aspect ratio syntaxt error: \"%ls\"", pass->aspectRatio) ||
        !ReadPassNumber(element, L"zmin", L"Pass zmin syntaxt error: \"%ls\"", pass->nearPlane) ||
        !ReadPassNumber(element, L"zmax", L"Pass zmax syntaxt error: \"%ls\"", pass->farPlane))
        return nullptr;
    // Both numbers are now either the default or an index from 0 to 2, so each cast gives a named
    // mode.
    pass->cullMode = static_cast<FXPass::CullMode>(cull);
    pass->fillMode = static_cast<FXPass::FillMode>(fill);

    if (const wchar_t* text = element->Attribute(L"view_point"); text && ReadFloats(text, pass->viewPoint, 3) == 0) {
        TraceLog(L"Pass view point syntaxt error: \"%ls\"", text);
        return nullptr;
    }
    if (const wchar_t* text = element->Attribute(L"condition")) {
        std::unique_ptr<FXPassCondition> condition = ReadFXPassCondition(text);
        if (!condition) {
            TraceLog(L"Pass parameter \"condition\" syntax error: %ls", text);
            return nullptr;
        }
        // The pass keeps its own copy, as the parsed condition is freed at the end of this block.
        pass->condition = *condition;
    }
    // Only "false" has a meaning: the depth buffer is cleared unless the file says not to.
    if (const wchar_t* text = element->Attribute(L"ResetZBuffer")) {
        // The comparison is exact, so even "true" is refused here, unlike in the attributes read
        // by ReadPassBool.
        if (std::wcscmp(text, L"false") != 0) {
            TraceLog(L"Pass parameter \"ResetZBuffer\" syntax error: %ls", text);
            return nullptr;
        }
        pass->clearDepth = false;
    }
    if (!ReadPassBool(element, L"ResetColorBuffer", pass->clearColor) ||
        !ReadPassBool(element, L"perspective", pass->perspective))
        return nullptr;
    return pass;
}
