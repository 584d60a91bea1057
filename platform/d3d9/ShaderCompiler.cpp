#include "platform/d3d9/ShaderCompiler.h"

#include "platform/d3d9/GlobalNames.h"
#include "platform/d3d9/MacroBudget.h"
#include "platform/d3d9/Semantics.h"

#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <pthread.h>

#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <sstream>
#include <vector>

namespace d3d9 {
namespace {

constexpr std::uint32_t kCodeMagic = 0x48535650;  // "PVSH"

struct CodeHeader {
    std::uint32_t magic;
    std::uint32_t stage;
    std::uint32_t constantRegisters;
    std::uint8_t varyings[kVaryingLocations];
    std::uint32_t textLength;
};

bool StageOfProfile(const std::string& profile, ShaderStage* stage)
{
    static const char* const kVertex[] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_3_0"};
    static const char* const kPixel[] = {"ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4", "ps_2_0", "ps_2_a", "ps_2_b", "ps_3_0"};
    for (const char* p : kVertex)
        if (profile == p) {
            *stage = ShaderStage::Vertex;
            return true;
        }
    for (const char* p : kPixel)
        if (profile == p) {
            *stage = ShaderStage::Pixel;
            return true;
        }
    return false;
}

// HLSL's fmod takes the sign of x; the front end would give GLSL's mod,
// which takes the sign of y. The line directive keeps message lines right.
const char kPrelude[] = "#define fmod(x, y) ((x) - (y) * trunc((x) / (y)))\n#line 1\n";

// The parsers recurse once per nesting level of the source. Shader text is
// user input, so the translation runs on a stack that the longest accepted
// source cannot exhaust, and what comes out of the front end nests no
// deeper than the later stages (and the GL driver) handle on an ordinary
// thread's stack.
constexpr std::size_t kMaxSourceLength = 65536;
constexpr std::size_t kCompilerStackBytes = 512u << 20;  // reserved address space; touched only as deep as used
constexpr int kMaxNestingDepth = 1000;
// Tokens the preprocessor may make of the source (what a long shader makes
// with its macros many times over; parsing that many takes about a second).
constexpr double kMaxExpandedTokens = 200000;

// Runs work() on a thread of its own with the compiler's stack and waits
// for it; false when no such thread can be made.
template <class Work> bool RunOnCompilerStack(Work& work)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attributes, kCompilerStackBytes) == 0 &&
                         pthread_create(&thread, &attributes,
                                        [](void* argument) -> void* {
                                            (*static_cast<Work*>(argument))();
                                            return nullptr;
                                        },
                                        &work) == 0;
    pthread_attr_destroy(&attributes);
    if (started)
        pthread_join(thread, nullptr);
    return started;
}

bool HlslToSpirv(const char* source, std::size_t length, ShaderStage stage, std::vector<std::uint32_t>* spirv,
                 std::string* messages)
{
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });

    const EShLanguage language = stage == ShaderStage::Vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(language);
    const char* strings[2] = {kPrelude, source};
    const int lengths[2] = {static_cast<int>(sizeof kPrelude - 1), static_cast<int>(length)};
    shader.setStringsWithLengths(strings, lengths, 2);
    shader.setEntryPoint("main");
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Keeps the semantics on the SPIR-V variables, where linking reads them.
    shader.setEnvTargetHlslFunctionality1();
    shader.setAutoMapLocations(true);
    // Samplers without a register take free ones, counted apart from the
    // other register kinds as HLSL does.
    shader.setAutoMapBindings(true);
    shader.setHlslIoMapping(true);
    // The constants' block is bound apart (see LayOutConstants); keeping it
    // out of the sampler numbers leaves those to the samplers.
    shader.setShiftBinding(glslang::EResUbo, 64);
    const auto rules =
        static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgSpvRules | EShMsgVulkanRules);
    const bool parsed = shader.parse(GetDefaultResources(), 100, false, rules);
    *messages = shader.getInfoLog();
    if (!parsed)
        return false;
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(rules) || !program.mapIO()) {
        *messages += program.getInfoLog();
        return false;
    }
    {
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
    return !spirv->empty();
}

// The SPIRV-Cross context of one translation, destroyed with it.
class CrossContext {
public:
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
constexpr const char* kColorOutputNames[2] = {"pavo_color0", "pavo_color1"};

struct Translation {
    std::string glsl;
    std::vector<ConstantDesc> constants;
    std::uint32_t registers = 0;
    std::uint8_t varyings[kVaryingLocations] = {};
    bool hasVpos = false;
    unsigned vposSize = 2;
    // What the profile asks: vertex colours clamped to 0..1 before they are
    // interpolated (vs_1_x and vs_2_x), a pixel depth output (ps_2_0 on).
    bool clampsColors = false;
    bool allowsDepth = false;
    bool clampedColors[2] = {};
    bool writesDepth = false;
};

const spvc_reflected_resource* Resources(spvc_resources resources, spvc_resource_type type, std::size_t* count)
{
    const spvc_reflected_resource* list = nullptr;
    *count = 0;
    spvc_resources_get_resource_list_for_type(resources, type, &list, count);
    return list;
}

std::string SemanticOf(spvc_compiler compiler, SpvId id)
{
    const char* text = spvc_compiler_get_decoration_string(compiler, id, SpvDecorationHlslSemanticGOOGLE);
    return text ? text : "";
}

// Places the inputs and outputs of the stage by semantic.
bool LinkInterface(spvc_compiler compiler, spvc_resources resources, ShaderStage stage, Translation* out,
                   std::string* messages)
{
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
                location = VaryingLocation(semantic);
                const spvc_type type = spvc_compiler_get_type_handle(compiler, list[i].type_id);
                if (out->clampsColors && semantic.name == "COLOR" && (semantic.index == 0 || semantic.index == 1) &&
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
                location = semantic.index;
            } else if (out->allowsDepth && semantic.name == "DEPTH" && semantic.index == 0) {
                const spvc_type type = spvc_compiler_get_type_handle(compiler, list[i].type_id);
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
            spvc_compiler_set_decoration(compiler, id, SpvDecorationLocation, static_cast<unsigned>(location));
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
    switch (base) {
    case SPVC_BASETYPE_FP32: return ConstantType::Float;
    case SPVC_BASETYPE_INT32:
    case SPVC_BASETYPE_UINT32: return ConstantType::Int;
    case SPVC_BASETYPE_BOOLEAN: return ConstantType::Bool;
    default: return ConstantType::Other;
    }
}

// Lays the global uniform block out as the stage's register file and
// records the constants that the shader reads.
bool LayOutConstants(spvc_compiler compiler, spvc_resources resources, ShaderStage stage, Translation* out,
                     std::string* messages)
{
    std::size_t count = 0;
    const spvc_reflected_resource* blocks = Resources(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &count);
    for (std::size_t b = 0; b < count; ++b) {
        if (std::strcmp(blocks[b].name, "$Global") != 0) {
            *messages += std::string("error: constant buffer '") + blocks[b].name + "' is not supported\n";
            return false;
        }
        const SpvId block = blocks[b].id;
        const spvc_type_id structId = blocks[b].base_type_id;
        const spvc_type structType = spvc_compiler_get_type_handle(compiler, structId);
        spvc_compiler_set_decoration(compiler, block, SpvDecorationDescriptorSet, 0);
        spvc_compiler_set_decoration(
            compiler, block, SpvDecorationBinding,
            static_cast<unsigned>(stage == ShaderStage::Vertex ? kVertexConstantBinding : kPixelConstantBinding));

        const spvc_buffer_range* ranges = nullptr;
        std::size_t rangeCount = 0;
        spvc_compiler_get_active_buffer_ranges(compiler, block, &ranges, &rangeCount);
        const unsigned members = spvc_type_get_num_member_types(structType);
        std::vector<bool> active(members, false);
        for (std::size_t r = 0; r < rangeCount; ++r)
            if (ranges[r].index < members)
                active[ranges[r].index] = true;

        // Read members first, in declaration order; the others behind them.
        for (const bool placeActive : {true, false}) {
            for (unsigned m = 0; m < members; ++m) {
                if (active[m] != placeActive)
                    continue;
                const spvc_type_id memberId = spvc_type_get_member_type(structType, m);
                const spvc_type type = spvc_compiler_get_type_handle(compiler, memberId);
                ConstantDesc c;
                const char* name = spvc_compiler_get_member_name(compiler, structId, m);
                c.name = name ? name : "";
                c.type = TypeOf(spvc_type_get_basetype(type));
                const unsigned dimensions = spvc_type_get_num_array_dimensions(type);
                const unsigned vector = spvc_type_get_vector_size(type);
                const unsigned columns = spvc_type_get_columns(type);
                bool settable = c.type != ConstantType::Other && dimensions <= 1;
                if (dimensions == 1 && !spvc_type_array_dimension_is_literal(type, 0))
                    settable = false;
                std::uint32_t perElement = 1;
                if (settable) {
                    c.elements = dimensions == 1 ? spvc_type_get_array_dimension(type, 0) : 1;
                    if (columns > 1) {
                        // The front end swaps HLSL's rows and columns: an
                        // HLSL RxC matrix is R SPIR-V columns of C rows.
                        c.rows = columns;
                        c.columns = vector;
                        if (spvc_compiler_has_member_decoration(compiler, structId, m, SpvDecorationRowMajor)) {
                            c.constantClass = ConstantClass::MatrixColumns;
                            perElement = vector;
                        } else {
                            c.constantClass = ConstantClass::MatrixRows;
                            perElement = columns;
                        }
                        spvc_compiler_set_member_decoration(compiler, structId, m, SpvDecorationMatrixStride, 16);
                    } else {
                        c.constantClass = vector > 1 ? ConstantClass::Vector : ConstantClass::Scalar;
                        c.columns = vector;
                    }
                    if (dimensions == 1)
                        spvc_compiler_set_decoration(compiler, memberId, SpvDecorationArrayStride, 16 * perElement);
                    c.registerCount = perElement * c.elements;
                } else {
                    std::size_t size = 0;
                    spvc_compiler_get_declared_struct_member_size(compiler, structType, m, &size);
                    c.constantClass = ConstantClass::Struct;
                    c.registerCount = static_cast<std::uint32_t>((size + 15) / 16);
                }
                c.registerIndex = out->registers;
                spvc_compiler_set_member_decoration(compiler, structId, m, SpvDecorationOffset, 16 * out->registers);
                out->registers += c.registerCount;
                // Constants the shader never reads are not in its table.
                if (placeActive && settable)
                    out->constants.push_back(c);
            }
        }
    }

    // Samplers: an explicit register is kept, the others take the free
    // registers in declaration order.
    const spvc_reflected_resource* samplers = Resources(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &count);
    std::vector<bool> taken(kMaxSamplers, false);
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
        switch (spvc_type_get_image_dimension(spvc_compiler_get_type_handle(compiler, samplers[s].type_id))) {
        case SpvDim3D: c.type = ConstantType::Sampler3D; break;
        case SpvDimCube: c.type = ConstantType::SamplerCube; break;
        default: c.type = ConstantType::Sampler2D; break;
        }
        c.registerIndex = binding;
        c.registerCount = 1;
        out->constants.push_back(c);
    }
    if (Resources(resources, SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, &count), count > 0) {
        *messages += "error: textures without samplers are not supported\n";
        return false;
    }
    return true;
}

// Replaces the declaration of a variable that stands for a GL built-in.
void ReplaceDeclaration(std::vector<std::string>* lines, const std::string& name, const std::string& replacement)
{
    const std::string ending = " " + name + ";";
    for (std::string& line : *lines)
        if (line.rfind("layout(", 0) == 0 && line.size() > ending.size() &&
            line.compare(line.size() - ending.size(), ending.size(), ending) == 0) {
            line = "#define " + name + " " + replacement;
            return;
        }
}

std::string FinishGlsl(const std::string& glsl, ShaderStage stage, const Translation& t)
{
    std::vector<std::string> lines;
    std::istringstream in(glsl);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ReplaceDeclaration(&lines, kPositionName, "gl_Position");
    ReplaceDeclaration(&lines, kPointSizeName, "gl_PointSize");
    if (t.writesDepth)
        ReplaceDeclaration(&lines, kDepthName, "gl_FragDepth");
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
    while (header < lines.size() && lines[header].rfind("#", 0) == 0 && lines[header].rfind("#define", 0) != 0)
        ++header;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == header && stage == ShaderStage::Vertex) {
            if (glsl.find("out gl_PerVertex") == std::string::npos)
                text += "out gl_PerVertex\n{\n    vec4 gl_Position;\n    float gl_PointSize;\n};\n\n";
            text += "layout(location = " + std::to_string(kHalfPixelUniform) + ") uniform vec2 pavo_halfPixel;\n\n";
        }
        text += stage == ShaderStage::Vertex && lines[i] == "void main()" ? "void pavo_main()" : lines[i];
        text += '\n';
    }
    if (stage == ShaderStage::Vertex) {
        text += "\nvoid main()\n{\n    pavo_main();\n";
        for (int c = 0; c < 2; ++c)
            if (t.clampedColors[c])
                text += std::string("    ") + kColorOutputNames[c] + " = clamp(" + kColorOutputNames[c] + ", 0.0, 1.0);\n";
        text += std::string(kClipSpaceEnding) + "}\n";
    }
    return text;
}

bool SpirvToGlsl(const std::vector<std::uint32_t>& spirv, ShaderStage stage, Translation* out, std::string* messages)
{
    CrossContext context;
    if (!context.Get()) {
        *messages += "error: no SPIR-V translator\n";
        return false;
    }
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    spvc_resources resources = nullptr;
    spvc_compiler_options options = nullptr;
    if (spvc_context_parse_spirv(context.Get(), spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
        spvc_context_create_compiler(context.Get(), SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                     &compiler) != SPVC_SUCCESS ||
        spvc_compiler_create_shader_resources(compiler, &resources) != SPVC_SUCCESS ||
        spvc_compiler_create_compiler_options(compiler, &options) != SPVC_SUCCESS) {
        *messages += "error: " + context.Error() + "\n";
        return false;
    }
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
    out->glsl = FinishGlsl(glsl, stage, *out);
    return true;
}

} // namespace

Buffer* Buffer::Create(const void* data, std::size_t size)
{
    Buffer* buffer = new (std::nothrow) Buffer;
    if (buffer && size > 0)
        buffer->m_data.assign(static_cast<const char*>(data), size);
    return buffer;
}

Result CompileShader(const char* source, std::size_t length, const void* defines, const void* include,
                     const char* entry, const char* profile, std::uint32_t flags, Buffer** code, Buffer** messages,
                     ConstantTable** constantTable)
{
    if (code)
        *code = nullptr;
    if (messages)
        *messages = nullptr;
    if (constantTable)
        *constantTable = nullptr;
    std::string text;
    const auto fail = [&](const std::string& message) {
        if (messages) {
            const std::string zeroEnded = message + '\0';
            *messages = Buffer::Create(zeroEnded.data(), zeroEnded.size());
        }
        return kFail;
    };
    if (!source || !entry || !profile || defines || include || flags != 0)
        return kErrInvalidCall;
    if (std::strcmp(entry, "main") != 0)
        return fail("error: only the entry point 'main' is supported\n");
    ShaderStage stage;
    if (!StageOfProfile(profile, &stage))
        return fail(std::string("error: unknown profile '") + profile + "'\n");
    if (length > kMaxSourceLength)
        return fail("error: the source is longer than " + std::to_string(kMaxSourceLength) + " bytes\n");
    try {
        std::vector<std::uint32_t> spirv;
        Translation translation;
        translation.clampsColors = profile[0] == 'v' && profile[3] != '3';
        translation.allowsDepth = profile[0] == 'p' && profile[3] != '1';
        bool translated = false;
        // The prelude's macros count too: nested fmod calls double their arguments.
        const std::string withPrelude = kPrelude + std::string(source, length);
        auto translate = [&] {
            try {
                translated =
                    MacroExpansionWithin(withPrelude.data(), withPrelude.size(), kMaxExpandedTokens, &text) &&
                    GlobalNamesDistinct(source, length, &text) &&
                    HlslToSpirv(source, length, stage, &spirv, &text) && SpirvToGlsl(spirv, stage, &translation, &text);
            } catch (const std::exception& e) {
                text += std::string("error: ") + e.what() + "\n";
            } catch (...) {
                text += "error: the compiler failed\n";
            }
        };
        if (!RunOnCompilerStack(translate))
            return fail("error: no thread for the compiler\n");
        if (!translated)
            return fail(text.empty() ? "error: compilation failed\n" : text);

        std::string blob(sizeof(CodeHeader), '\0');
        CodeHeader header{kCodeMagic, static_cast<std::uint32_t>(stage), translation.registers, {},
                          static_cast<std::uint32_t>(translation.glsl.size())};
        std::memcpy(header.varyings, translation.varyings, sizeof header.varyings);
        std::memcpy(blob.data(), &header, sizeof header);
        blob += translation.glsl;
        blob += '\0';
        Buffer* compiled = Buffer::Create(blob.data(), blob.size());
        ConstantTable* table = new (std::nothrow) ConstantTable(stage, std::move(translation.constants));
        if (!compiled || !table) {
            if (compiled)
                compiled->Release();
            if (table)
                table->Release();
            return kErrOutOfMemory;
        }
        code ? void(*code = compiled) : void(compiled->Release());
        constantTable ? void(*constantTable = table) : void(table->Release());
        if (messages && !text.empty()) {
            text += '\0';
            *messages = Buffer::Create(text.data(), text.size());
        }
        return kOk;
    } catch (const std::exception& e) {
        return fail(std::string("error: ") + e.what() + "\n");
    } catch (...) {
        return fail("error: the compiler failed\n");
    }
}

bool ReadShaderCode(const void* code, ShaderCodeInfo* info)
{
    if (!code || !info)
        return false;
    CodeHeader header;
    std::memcpy(&header, code, sizeof header);
    if (header.magic != kCodeMagic || header.stage > 1)
        return false;
    info->stage = static_cast<ShaderStage>(header.stage);
    info->constantRegisters = header.constantRegisters;
    std::memcpy(info->varyings, header.varyings, sizeof info->varyings);
    info->glsl = static_cast<const char*>(code) + sizeof header;
    return info->glsl[header.textLength] == '\0';
}

} // namespace d3d9
