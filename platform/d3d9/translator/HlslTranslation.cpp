/*
 * Turns HLSL source into GLSL 4.50, along with the constants, samplers and varyings that go with
 * it. TranslateHlsl runs two halves: HlslToSpirv parses and links with glslang, then SpirvToGlsl
 * has SPIRV-Cross write the GLSL. Before that text is written, LinkInterface and LayOutConstants
 * set names, locations, bindings and offsets in the module and record their choices in a
 * GlslTranslation. FinishGlsl then edits the text, finding variables by the names LinkInterface
 * gave them. A step that returns false ends the translation, and the steps share one message
 * string.
 */
#include "platform/d3d9/translator/HlslTranslation.h"

#include "platform/d3d9/Semantics.h"

#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <exception>
#include <sstream>
#include <utility>
#include <vector>

namespace d3d9 {
namespace {

// Passed to both parse and link, so that the two apply the same rules. The DX9 flag has the front
// end take Direct3D 9 style samplers, which reach SPIR-V as the combined images that BindSamplers
// looks for.
constexpr EShMessages kRules =
    static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgSpvRules | EShMsgVulkanRules);

// The shader's text as the parser reads it: the prelude and the source as
// one string (the preprocessor reads a directive at the start of a second
// string as preceded by the first one's last token). The shader keeps the
// addresses of the pointer and length, not copies, so they must live until
// its parse is done.
struct ShaderText {
    explicit ShaderText(std::string text) : text(std::move(text)) {}
    // Not copyable, because a copied pointer would still point into the other object's string.
    ShaderText(const ShaderText&) = delete;
    ShaderText& operator=(const ShaderText&) = delete;
    // Members are initialised in declaration order, so text has to stay ahead of pointer and
    // length, which are computed from it.
    std::string text;
    const char* pointer = text.c_str();
    int length = static_cast<int>(text.size());
};

// Sets up a shader of the stage on the text.
void Prepare(glslang::TShader* shader, EShLanguage language, const ShaderText& text)
{
    shader->setStringsWithLengths(&text.pointer, &text.length, 1);
    shader->setEntryPoint("main");
    // The environment must be set before the parse, which depends on it. Vulkan and SPIR-V 1.0
    // describe only the intermediate module; SpirvToGlsl asks for plain GL output from it.
    shader->setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader->setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader->setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
}

// Runs parse, link, mapping, the nesting check and code generation in that order, stopping at the
// first failure. The parse log replaces whatever messages held and later logs are appended, so
// warnings are kept on success too.
bool HlslToSpirv(const char* source, std::size_t length, ShaderStage stage, std::vector<std::uint32_t>* spirv,
                 std::string* messages)
{
    const EShLanguage language = stage == ShaderStage::Vertex ? EShLangVertex : EShLangFragment;
    // Copies exactly length bytes, so source needs no terminator. Declared ahead of the shader,
    // the text also outlives it.
    const ShaderText text(kShaderPrelude + std::string(source, length));
    glslang::TShader shader(language);
    Prepare(&shader, language, text);
    // Keeps the semantics on the SPIR-V variables, where linking reads them.
    shader.setEnvTargetHlslFunctionality1();
    shader.setAutoMapLocations(true);
    // Samplers without a register take free ones, counted apart from the
    // other register kinds as HLSL does.
    shader.setAutoMapBindings(true);
    shader.setHlslIoMapping(true);
    // The constants' block is bound apart (see LayOutBlock); keeping it
    // out of the sampler numbers leaves those to the samplers.
    shader.setShiftBinding(glslang::EResUbo, 64);
    const bool parsed = shader.parse(GetDefaultResources(), 100, false, kRules);
    *messages = shader.getInfoLog();
    if (!parsed)
        return false;
    // Declared after the shader so that it is destroyed first: a linked program has to go before
    // the shaders linked into it.
    glslang::TProgram program;
    program.addShader(&shader);
    // mapIO needs a linked program, hence the order. It carries out the automatic locations and
    // bindings requested on the shader.
    if (!program.link(kRules) || !program.mapIO()) {
        *messages += program.getInfoLog();
        return false;
    }
    {
        // The base traverser does nothing at the nodes but still tracks how deep it has gone. The
        // limit is applied before GlslangToSpv, which walks the same tree recursively and so uses
        // more stack the deeper it nests.
        glslang::TIntermTraverser depth;
        if (TIntermNode* root = program.getIntermediate(language)->getTreeRoot())
            root->traverse(&depth);
        if (depth.getMaxDepth() > kMaxNestingDepth) {
            *messages += "error: expressions and statements nest deeper than " + std::to_string(kMaxNestingDepth) +
                         " levels\n";
            return false;
        }
    }
    glslang::SpvOptions options;
    options.disableOptimizer = true;
    spv::SpvBuildLogger logger;
    glslang::GlslangToSpv(*program.getIntermediate(language), *spirv, &logger, &options);
    *messages += logger.getAllMessages();
    // GlslangToSpv returns no status, so an empty module is what counts as failure.
    return !spirv->empty();
}

// The SPIRV-Cross context of one translation, destroyed with it.
class CrossContext {
public:
    // If creation fails, m_context stays null; the destructor and Error allow for that, and
    // SpirvToGlsl tests for it before use.
    CrossContext() { spvc_context_create(&m_context); }
    ~CrossContext()
    {
        if (m_context)
            spvc_context_destroy(m_context);
    }
    CrossContext(const CrossContext&) = delete;
    CrossContext& operator=(const CrossContext&) = delete;
    spvc_context Get() const { return m_context; }
    std::string Error() const { return m_context ? spvc_context_get_last_error_string(m_context) : "no context"; }

private:
    spvc_context m_context = nullptr;
};

// Values the GLSL gets from GL built-ins instead of its own variables.
constexpr const char* kPositionName = "pavo_position";
constexpr const char* kPointSizeName = "pavo_pointsize";
constexpr const char* kVposName = "pavo_vpos";
constexpr const char* kDepthName = "pavo_depth";
// Indexed by the COLOR semantic's index, as is clampedColors.
constexpr const char* kColorOutputNames[2] = {"pavo_color0", "pavo_color1"};

// The translation, with what finishing the GLSL needs to know of it.
struct GlslTranslation : Translation {
    explicit GlslTranslation(const ShaderTarget& target) : target(target) {}
    ShaderTarget target;
    // This and the fields below are filled by LinkInterface and read by FinishGlsl, so the
    // interface must be linked before the text is finished.
    bool hasVpos = false;
    // Number of components the shader declared for VPOS; it has a meaning only when hasVpos is
    // set.
    unsigned vposSize = 2;
    bool clampedColors[2] = {};
    bool writesDepth = false;
};

// The returned array belongs to the resources object and must not be freed. The call's status is
// ignored: list and count start out as null and zero, so a failed call reads as an empty list.
const spvc_reflected_resource* Resources(spvc_resources resources, spvc_resource_type type, std::size_t* count)
{
    const spvc_reflected_resource* list = nullptr;
    *count = 0;
    spvc_resources_get_resource_list_for_type(resources, type, &list, count);
    return list;
}

std::string SemanticOf(spvc_compiler compiler, SpvId id)
{
    // The decoration is present because HlslToSpirv turns on HLSL functionality 1. A null result
    // becomes an empty string, since a std::string cannot be built from null.
    const char* text = spvc_compiler_get_decoration_string(compiler, id, SpvDecorationHlslSemanticGOOGLE);
    return text ? text : "";
}

// Places the inputs and outputs of the stage by semantic.
bool LinkInterface(spvc_compiler compiler, spvc_resources resources, ShaderStage stage, GlslTranslation* out,
                   std::string* messages)
{
    // A variable that stands for a GL built-in is renamed and leaves the loop body early;
    // FinishGlsl later replaces its declaration. The others fall through to the end, where a
    // location that is still negative means the semantic is unsupported.
    for (const bool input : {true, false}) {
        std::size_t count = 0;
        const spvc_reflected_resource* list =
            Resources(resources, input ? SPVC_RESOURCE_TYPE_STAGE_INPUT : SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &count);
        for (std::size_t i = 0; i < count; ++i) {
            const SpvId id = list[i].id;
            if (spvc_compiler_has_decoration(compiler, id, SpvDecorationBuiltIn))
                continue;
            const std::string text = SemanticOf(compiler, id);
            const Semantic semantic = ParseSemantic(text);
            int location = -1;
            if (stage == ShaderStage::Vertex && input) {
                location = VertexInputLocation(semantic);
            } else if (stage == ShaderStage::Vertex) {
                if (semantic.name == "POSITION" && semantic.index == 0) {
                    spvc_compiler_set_name(compiler, id, kPositionName);
                    continue;
                }
                if (semantic.name == "PSIZE" && semantic.index == 0) {
                    spvc_compiler_set_name(compiler, id, kPointSizeName);
                    continue;
                }
                // Pixel inputs go through the same function, so a vertex output and a pixel input
                // with equal semantics meet at one location even though the two shaders are
                // translated apart.
                location = VaryingLocation(semantic);
                const spvc_type type = spvc_compiler_get_type_handle(compiler, list[i].type_id);
                // Only float colours qualify, because the clamp is written with float bounds.
                // There is no continue here: the output keeps its role as a varying and still
                // needs its location, and the new name merely lets FinishGlsl refer to it.
                if (out->target.clampsColors && semantic.name == "COLOR" && (semantic.index == 0 || semantic.index == 1) &&
                    spvc_type_get_basetype(type) == SPVC_BASETYPE_FP32) {
                    spvc_compiler_set_name(compiler, id, kColorOutputNames[semantic.index]);
                    out->clampedColors[semantic.index] = true;
                }
            } else if (input) {
                if (semantic.name == "VPOS" && semantic.index == 0) {
                    spvc_compiler_set_name(compiler, id, kVposName);
                    out->hasVpos = true;
                    out->vposSize = spvc_type_get_vector_size(spvc_compiler_get_type_handle(compiler, list[i].type_id));
                    continue;
                }
                location = VaryingLocation(semantic);
            } else if (semantic.name == "COLOR" && semantic.index >= 0 && semantic.index < 4) {
                // COLOR0 to COLOR3 become fragment output locations 0 to 3 unchanged. COLOR4
                // matches no branch, keeps location -1 and is reported below.
                location = semantic.index;
            } else if (out->target.allowsDepth && semantic.name == "DEPTH" && semantic.index == 0) {
                const spvc_type type = spvc_compiler_get_type_handle(compiler, list[i].type_id);
                // gl_FragDepth is a single float and takes this variable's place by macro, so
                // another type would give GLSL that does not compile.
                if (spvc_type_get_basetype(type) != SPVC_BASETYPE_FP32 || spvc_type_get_vector_size(type) != 1) {
                    *messages += "error: the DEPTH output '" + std::string(list[i].name) + "' is not a float\n";
                    return false;
                }
                spvc_compiler_set_name(compiler, id, kDepthName);
                out->writesDepth = true;
                continue;
            }
            if (location < 0) {
                *messages += "error: unsupported " + std::string(input ? "input" : "output") + " semantic '" + text +
                             "' of '" + list[i].name + "'\n";
                return false;
            }
            // Overrides the location that automatic mapping chose, which follows no semantic.
            spvc_compiler_set_decoration(compiler, id, SpvDecorationLocation, static_cast<unsigned>(location));
            // True for vertex outputs (true != false) and pixel inputs (false != true), false for
            // vertex inputs and pixel outputs. The component count is recorded under the location.
            const bool varying = (stage == ShaderStage::Vertex) != input;
            if (varying)
                out->varyings[location] = static_cast<std::uint8_t>(
                    spvc_type_get_vector_size(spvc_compiler_get_type_handle(compiler, list[i].type_id)));
        }
    }
    return true;
}

ConstantType TypeOf(spvc_basetype base)
{
    // Unsigned integers are reported as Int. Other marks types that DescribeMember treats as not
    // settable.
    switch (base) {
    case SPVC_BASETYPE_FP32: return ConstantType::Float;
    case SPVC_BASETYPE_INT32:
    case SPVC_BASETYPE_UINT32: return ConstantType::Int;
    case SPVC_BASETYPE_BOOLEAN: return ConstantType::Bool;
    default: return ConstantType::Other;
    }
}

// Describes member m of the constants' block as a register-file constant
// and sets its strides; false for a member no Set call can reach (a struct,
// an array of arrays), which still takes its registers.
bool DescribeMember(spvc_compiler compiler, spvc_type_id structId, spvc_type structType, unsigned m,
                    ConstantDesc* c)
{
    const spvc_type_id memberId = spvc_type_get_member_type(structType, m);
    const spvc_type type = spvc_compiler_get_type_handle(compiler, memberId);
    const char* name = spvc_compiler_get_member_name(compiler, structId, m);
    c->name = name ? name : "";
    c->type = TypeOf(spvc_type_get_basetype(type));
    const unsigned dimensions = spvc_type_get_num_array_dimensions(type);
    const unsigned vector = spvc_type_get_vector_size(type);
    const unsigned columns = spvc_type_get_columns(type);
    bool settable = c->type != ConstantType::Other && dimensions <= 1;
    // A dimension that is not literal holds the id of a specialization constant, not a length, so
    // it cannot be used as an element count.
    if (dimensions == 1 && !spvc_type_array_dimension_is_literal(type, 0))
        settable = false;
    if (!settable) {
        std::size_t size = 0;
        // The size is rounded up to whole registers: 20 bytes give (20 + 15) / 16 = 2. The
        // member's inner layout is left as it was.
        spvc_compiler_get_declared_struct_member_size(compiler, structType, m, &size);
        c->constantClass = ConstantClass::Struct;
        c->registerCount = static_cast<std::uint32_t>((size + 15) / 16);
        return false;
    }
    std::uint32_t perElement = 1;
    c->elements = dimensions == 1 ? spvc_type_get_array_dimension(type, 0) : 1;
    if (columns > 1) {
        // The front end swaps HLSL's rows and columns: an
        // HLSL RxC matrix is R SPIR-V columns of C rows.
        c->rows = columns;
        c->columns = vector;
        // For an HLSL 4x3 matrix, columns is 4 and vector is 3. With RowMajor each register holds
        // one HLSL column, so an element takes 3 registers; without it each register holds an HLSL
        // row and the element takes 4.
        if (spvc_compiler_has_member_decoration(compiler, structId, m, SpvDecorationRowMajor)) {
            c->constantClass = ConstantClass::MatrixColumns;
            perElement = vector;
        } else {
            c->constantClass = ConstantClass::MatrixRows;
            perElement = columns;
        }
        // Every vector of the matrix starts a new 16-byte register, whatever its length.
        spvc_compiler_set_member_decoration(compiler, structId, m, SpvDecorationMatrixStride, 16);
    } else {
        c->constantClass = vector > 1 ? ConstantClass::Vector : ConstantClass::Scalar;
        c->columns = vector;
    }
    // The stride covers a whole element: for float4x4 m[3], perElement is 4, so the stride is 64
    // bytes and the member takes 12 registers. A float array also spends one register per element.
    if (dimensions == 1)
        spvc_compiler_set_decoration(compiler, memberId, SpvDecorationArrayStride, 16 * perElement);
    c->registerCount = perElement * c->elements;
    return true;
}

// Lays the global uniform block out as the stage's register file and
// records the constants that the shader reads.
bool LayOutBlock(spvc_compiler compiler, const spvc_reflected_resource& block, ShaderStage stage,
                 GlslTranslation* out, std::string* messages)
{
    // glslang gathers uniforms declared outside any cbuffer into a block named $Global; a block
    // under another name is refused.
    if (std::strcmp(block.name, "$Global") != 0) {
        *messages += std::string("error: constant buffer '") + block.name + "' is not supported\n";
        return false;
    }
    const spvc_type_id structId = block.base_type_id;
    const spvc_type structType = spvc_compiler_get_type_handle(compiler, structId);
    spvc_compiler_set_decoration(compiler, block.id, SpvDecorationDescriptorSet, 0);
    // GL's uniform buffer binding points are shared by the stages, so each stage's block has its
    // own.
    spvc_compiler_set_decoration(
        compiler, block.id, SpvDecorationBinding,
        static_cast<unsigned>(stage == ShaderStage::Vertex ? kVertexConstantBinding : kPixelConstantBinding));

    const spvc_buffer_range* ranges = nullptr;
    std::size_t rangeCount = 0;
    // Yields the members that the shader's code accesses, by member index. A failed call leaves
    // rangeCount at 0, and then no member counts as read.
    spvc_compiler_get_active_buffer_ranges(compiler, block.id, &ranges, &rangeCount);
    const unsigned members = spvc_type_get_num_member_types(structType);
    std::vector<bool> active(members, false);
    for (std::size_t r = 0; r < rangeCount; ++r)
        if (ranges[r].index < members)
            active[ranges[r].index] = true;

    // Read members first, in declaration order; the others behind them.
    for (const bool placeActive : {true, false}) {
        // Suppose the block declares an unread float4 a, then a read float4x4 b and a read float
        // c, and numbering starts at 0. The first pass puts b at register 0 and c at register 4
        // (offset 64); the second puts a at register 5 (offset 80).
        for (unsigned m = 0; m < members; ++m) {
            if (active[m] != placeActive)
                continue;
            ConstantDesc c;
            const bool settable = DescribeMember(compiler, structId, structType, m, &c);
            c.registerIndex = out->registers;
            // The offset in the module and registerIndex in the table come from the same counter,
            // so a value written to that register is the one the GLSL reads. Members that are not
            // settable advance the counter as well, which keeps the ranges from overlapping.
            spvc_compiler_set_member_decoration(compiler, structId, m, SpvDecorationOffset, 16 * out->registers);
            out->registers += c.registerCount;
            // Constants the shader never reads are not in its table.
            if (placeActive && settable)
                out->constants.push_back(c);
        }
    }
    return true;
}

// Samplers: an explicit register is kept, the others take the free
// registers in declaration order.
bool BindSamplers(spvc_compiler compiler, spvc_resources resources, GlslTranslation* out, std::string* messages)
{
    std::size_t count = 0;
    const spvc_reflected_resource* samplers = Resources(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &count);
    std::vector<bool> taken(kMaxSamplers, false);
    // Explicit registers are all reserved before any free one is handed out. With an unnumbered
    // sampler followed by one at register 0, a single pass would give both register 0; here the
    // first gets 1.
    for (std::size_t s = 0; s < count; ++s)
        if (spvc_compiler_has_decoration(compiler, samplers[s].id, SpvDecorationBinding)) {
            const unsigned binding = spvc_compiler_get_decoration(compiler, samplers[s].id, SpvDecorationBinding);
            if (binding >= static_cast<unsigned>(kMaxSamplers)) {
                *messages += std::string("error: sampler register of '") + samplers[s].name + "' out of range\n";
                return false;
            }
            taken[binding] = true;
        }
    for (std::size_t s = 0; s < count; ++s) {
        const SpvId id = samplers[s].id;
        unsigned binding = 0;
        if (spvc_compiler_has_decoration(compiler, id, SpvDecorationBinding)) {
            binding = spvc_compiler_get_decoration(compiler, id, SpvDecorationBinding);
        } else {
            // The search restarts at 0 for each sampler, so gaps between explicit registers are
            // filled from the lowest up.
            while (binding < taken.size() && taken[binding])
                ++binding;
            if (binding >= taken.size()) {
                *messages += "error: too many samplers\n";
                return false;
            }
            taken[binding] = true;
            spvc_compiler_set_decoration(compiler, id, SpvDecorationBinding, binding);
        }
        spvc_compiler_set_decoration(compiler, id, SpvDecorationDescriptorSet, 0);
        ConstantDesc c;
        c.name = samplers[s].name;
        c.constantClass = ConstantClass::Object;
        // Only 3D and cube images are told apart; the remaining dimensions are listed as
        // Sampler2D.
        switch (spvc_type_get_image_dimension(spvc_compiler_get_type_handle(compiler, samplers[s].type_id))) {
        case SpvDim3D: c.type = ConstantType::Sampler3D; break;
        case SpvDimCube: c.type = ConstantType::SamplerCube; break;
        default: c.type = ConstantType::Sampler2D; break;
        }
        c.registerIndex = binding;
        c.registerCount = 1;
        out->constants.push_back(c);
    }
    return true;
}

// The stage's constants: the uniform block as its register file, then the
// samplers.
bool LayOutConstants(spvc_compiler compiler, spvc_resources resources, ShaderStage stage, GlslTranslation* out,
                     std::string* messages)
{
    std::size_t count = 0;
    const spvc_reflected_resource* blocks = Resources(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &count);
    for (std::size_t b = 0; b < count; ++b)
        if (!LayOutBlock(compiler, blocks[b], stage, out, messages))
            return false;
    if (!BindSamplers(compiler, resources, out, messages))
        return false;
    // The comma operator runs the query first, which refills count, and the condition then tests
    // only count. The returned list is not needed.
    if (Resources(resources, SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, &count), count > 0) {
        *messages += "error: textures without samplers are not supported\n";
        return false;
    }
    return true;
}

// Replaces the declaration of a variable that stands for a GL built-in.
void ReplaceDeclaration(std::vector<std::string>* lines, const std::string& name, const std::string& replacement)
{
    // The leading space makes the whole name match, so a longer identifier that merely ends in the
    // same letters is not taken.
    const std::string ending = " " + name + ";";
    for (std::string& line : *lines)
        if (line.rfind("layout(", 0) == 0 && line.size() > ending.size() &&
            line.compare(line.size() - ending.size(), ending.size(), ending) == 0) {
            // For example, "layout(location = 0) out vec4 pavo_position;" becomes "#define
            // pavo_position gl_Position", and the uses further down expand to the built-in.
            // Without a matching line the text stays unchanged.
            line = "#define " + name + " " + replacement;
            return;
        }
}

// Works line by line: swaps declarations for macros, inserts the vertex stage's own declarations
// after the leading directives, and wraps the vertex entry point so that more code can run after
// it.
std::string FinishGlsl(const std::string& glsl, ShaderStage stage, const GlslTranslation& t)
{
    std::vector<std::string> lines;
    std::istringstream in(glsl);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // These two names are given to vertex outputs alone, so for a pixel shader the calls normally
    // find nothing to replace.
    ReplaceDeclaration(&lines, kPositionName, "gl_Position");
    ReplaceDeclaration(&lines, kPointSizeName, "gl_PointSize");
    if (t.writesDepth)
        ReplaceDeclaration(&lines, kDepthName, "gl_FragDepth");
    // The macro must have the type of the variable it replaces, hence one form per component
    // count, with zeros for z and w. A pixel whose gl_FragCoord.x is 10.5 reads 10.
    if (t.hasVpos) {
        // Direct3D 9 gives the pixel's corner; GL's window position is its centre.
        const char* value = t.vposSize == 1   ? "(gl_FragCoord.x - 0.5)"
                            : t.vposSize == 2 ? "(gl_FragCoord.xy - vec2(0.5))"
                            : t.vposSize == 3 ? "vec3(gl_FragCoord.xy - vec2(0.5), 0.0)"
                                              : "vec4(gl_FragCoord.xy - vec2(0.5), 0.0, 0.0)";
        ReplaceDeclaration(&lines, kVposName, value);
    }
    std::string text;
    std::size_t header = 0;
    // Skips the leading #version and #extension lines, which must come before declarations. It
    // stops at #define because such a line may be a replaced declaration and so already part of
    // the body.
    while (header < lines.size() && lines[header].rfind("#", 0) == 0 && lines[header].rfind("#define", 0) != 0)
        ++header;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == header && stage == ShaderStage::Vertex) {
            // A separable program has to redeclare the gl_PerVertex members it uses. SPIRV-Cross
            // saw the position as an ordinary output, so the block is added unless the text
            // already has one.
            if (glsl.find("out gl_PerVertex") == std::string::npos)
                text += "out gl_PerVertex\n{\n    vec4 gl_Position;\n    float gl_PointSize;\n};\n\n";
            text += "layout(location = " + std::to_string(kHalfPixelUniform) + ") uniform vec2 pavo_halfPixel;\n\n";
        }
        // The original entry point becomes an ordinary function, leaving the name main to the
        // wrapper appended below.
        text += stage == ShaderStage::Vertex && lines[i] == "void main()" ? "void pavo_main()" : lines[i];
        text += '\n';
    }
    if (stage == ShaderStage::Vertex) {
        // Since the wrapper calls the shader's body, an early return in it still reaches the
        // clamps and the clip-space code.
        text += "\nvoid main()\n{\n    pavo_main();\n";
        // Clamping happens after the body has finished, so any value it reads back from its own
        // colour output is still unclamped.
        for (int c = 0; c < 2; ++c)
            if (t.clampedColors[c])
                text += std::string("    ") + kColorOutputNames[c] + " = clamp(" + kColorOutputNames[c] + ", 0.0, 1.0);\n";
        text += std::string(kClipSpaceEnding) + "}\n";
    }
    return text;
}

bool SpirvToGlsl(const std::vector<std::uint32_t>& spirv, ShaderStage stage, GlslTranslation* out, std::string* messages)
{
    // The context owns the parsed module, compiler, resources, options and GLSL string created
    // through it, so none is released separately and none may be used after this function returns.
    CrossContext context;
    if (!context.Get()) {
        *messages += "error: no SPIR-V translator\n";
        return false;
    }
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    spvc_resources resources = nullptr;
    spvc_compiler_options options = nullptr;
    // The calls depend on each other in this order, and the first failure skips the rest, so Error
    // describes that one. The compiler takes ownership of ir, which must not be used again.
    if (spvc_context_parse_spirv(context.Get(), spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
        spvc_context_create_compiler(context.Get(), SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                     &compiler) != SPVC_SUCCESS ||
        spvc_compiler_create_shader_resources(compiler, &resources) != SPVC_SUCCESS ||
        spvc_compiler_create_compiler_options(compiler, &options) != SPVC_SUCCESS) {
        *messages += "error: " + context.Error() + "\n";
        return false;
    }
    // Both steps must run before the compile, which writes the names, locations, bindings and
    // offsets they set into the GLSL.
    if (!LinkInterface(compiler, resources, stage, out, messages) ||
        !LayOutConstants(compiler, resources, stage, out, messages))
        return false;
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
    // Vertex and pixel programs are bound separately, as Direct3D sets them.
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_SEPARATE_SHADER_OBJECTS, SPVC_TRUE);
    spvc_compiler_install_compiler_options(compiler, options);
    const char* glsl = nullptr;
    if (spvc_compiler_compile(compiler, &glsl) != SPVC_SUCCESS || !glsl) {
        *messages += "error: " + context.Error() + "\n";
        return false;
    }
    // Copies the text into a std::string while the context that owns glsl is still alive.
    out->glsl = FinishGlsl(glsl, stage, *out);
    return true;
}


} // namespace

// Returns the same flag it stores in result->translated. The messages are filled on success too,
// so they alone do not signal an error.
bool TranslateHlsl(const char* source, std::size_t length, const ShaderTarget& target, TranslationResult* result)
{
    const ShaderStage stage = target.stage;
    try {
        std::vector<std::uint32_t> spirv;
        GlslTranslation translation(target);
        // The second half runs only if the first succeeded. Results gather in a local object, so a
        // failed step leaves result->translation untouched.
        result->translated = HlslToSpirv(source, length, stage, &spirv, &result->messages) &&
                             SpirvToGlsl(spirv, stage, &translation, &result->messages);
        if (result->translated)
            result->translation = std::move(translation);
    } catch (const std::exception& e) {
        // Exceptions derived from std::exception, such as a failed allocation, end here as an
        // ordinary failure with their text added to the messages.
        result->translated = false;
        result->messages += std::string("error: ") + e.what() + "\n";
    }
    return result->translated;
}

} // namespace d3d9
