/*
 * Compiles shader source into a self-contained block of code and reads such a block back.
 * CompileShader checks the arguments, then the limits on the text, and only then has the source
 * translated. It packs the resulting GLSL behind a CodeHeader, and ReadShaderCode takes the same
 * layout apart. The two must change together.
 */
#include "platform/d3d9/ShaderCompiler.h"

#include "platform/d3d9/GlobalNames.h"
#include "platform/d3d9/MacroBudget.h"
#include "platform/d3d9/NestingDepth.h"
#include "platform/d3d9/ShaderTranslator.h"

#include <cstring>
#include <exception>
#include <new>

namespace d3d9 {
namespace {

constexpr std::uint32_t kCodeMagic = 0x48535650;  // "PVSH"

// Copied byte for byte to the front of the compiled code, with the GLSL and a closing zero right
// behind it. A change of fields or their order makes code compiled earlier unreadable.
struct CodeHeader {
    std::uint32_t magic;
    std::uint32_t stage;
    std::uint32_t constantRegisters;
    std::uint8_t varyings[kVaryingLocations];
    std::uint32_t textLength;
};

// Matches the whole name, case included. CompileShader relies on this when it picks out single
// characters of the profile.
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

// Tokens the preprocessor may make of the source (what a long shader makes
// with its macros many times over; parsing that many takes about a second).
constexpr double kMaxExpandedTokens = 200000;

} // namespace

Buffer* Buffer::Create(const void* data, std::size_t size)
{
    Buffer* buffer = new (std::nothrow) Buffer;
    // With size 0 the data pointer is not touched, so it may be null.
    if (buffer && size > 0)
        buffer->m_data.assign(static_cast<const char*>(data), size);
    return buffer;
}

Result CompileShader(const char* source, std::size_t length, const void* defines, const void* include,
                     const char* entry, const char* profile, std::uint32_t flags, Buffer** code, Buffer** messages,
                     ConstantTable** constantTable)
{
    // The outputs are cleared before any check, so a caller finds null in them after a refused
    // call.
    if (code)
        *code = nullptr;
    if (messages)
        *messages = nullptr;
    if (constantTable)
        *constantTable = nullptr;
    std::string text;
    // Stores the message with its closing zero counted in the buffer's size, so it can be read as
    // a C string. Without `messages` the text is dropped and the result is the same.
    const auto fail = [&](const std::string& message) {
        if (messages) {
            const std::string zeroEnded = message + '\0';
            *messages = Buffer::Create(zeroEnded.data(), zeroEnded.size());
        }
        return kFail;
    };
    // Misuse of the call itself returns a different code from a failed compilation, and no
    // message.
    if (!source || !entry || !profile || defines || include || flags != 0)
        return kErrInvalidCall;
    if (std::strcmp(entry, "main") != 0)
        return fail("error: only the entry point 'main' is supported\n");
    ShaderStage stage;
    if (!StageOfProfile(profile, &stage))
        return fail(std::string("error: unknown profile '") + profile + "'\n");
    if (length > kMaxShaderSourceLength)
        return fail("error: the source is longer than " + std::to_string(kMaxShaderSourceLength) + " bytes\n");
    // Character 3 is the major version. "vs_2_0" sets the first flag, "ps_2_0" and "ps_3_0" set
    // the second, and "vs_3_0" and "ps_1_1" set neither.
    const ShaderTarget target{stage, profile[0] == 'v' && profile[3] != '3', profile[0] == 'p' && profile[3] != '1'};
    try {
        // The prelude's macros count too: nested fmod calls double their arguments.
        const std::string withPrelude = kShaderPrelude + std::string(source, length);
        // The checks run in order and stop at the first failure, so `text` holds that one's
        // reason. Just the macro check sees the prelude; the other two read the caller's source
        // alone.
        if (!MacroExpansionWithin(withPrelude.data(), withPrelude.size(), kMaxExpandedTokens, &text) ||
            !NestingWithin(source, length, kMaxNestingDepth, &text) || !GlobalNamesDistinct(source, length, &text))
            return fail(text);
        const std::shared_ptr<const TranslationResult> result =
            ShaderTranslator::Shared().Translate(target, source, length);
        // Taken before the outcome is tested, because messages can accompany a success as well and
        // are then handed out at the end.
        text = result->messages;
        if (!result->translated)
            return fail(text.empty() ? "error: compilation failed\n" : text);
        // A reference into `result`, which keeps the translation alive until the code and the
        // table are built.
        const Translation& translation = result->translation;

        std::string blob(sizeof(CodeHeader), '\0');
        // textLength leaves out the closing zero: 100 bytes of GLSL make a blob of the header plus
        // 101 bytes.
        CodeHeader header{kCodeMagic, static_cast<std::uint32_t>(stage), translation.registers, {},
                          static_cast<std::uint32_t>(translation.glsl.size())};
        std::memcpy(header.varyings, translation.varyings, sizeof header.varyings);
        std::memcpy(blob.data(), &header, sizeof header);
        blob += translation.glsl;
        blob += '\0';
        Buffer* compiled = Buffer::Create(blob.data(), blob.size());
        ConstantTable* table = new (std::nothrow) ConstantTable(stage, translation.constants);
        // Neither output is set until both objects exist. If one allocation fails, the other
        // object is released, so the caller gets both or nothing.
        if (!compiled || !table) {
            if (compiled)
                compiled->Release();
            if (table)
                table->Release();
            return kErrOutOfMemory;
        }
        // The caller takes over the reference each object was created with. An object nobody asked
        // for is released here, and the casts to void give both arms of the conditional one type.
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
    // Copied out rather than read through a cast, as `code` need not be aligned for a CodeHeader.
    std::memcpy(&header, code, sizeof header);
    if (header.magic != kCodeMagic || header.stage > 1)
        return false;
    info->stage = static_cast<ShaderStage>(header.stage);
    info->constantRegisters = header.constantRegisters;
    std::memcpy(info->varyings, header.varyings, sizeof info->varyings);
    // Points into the caller's code without copying, so `info->glsl` is valid only as long as that
    // memory is.
    info->glsl = static_cast<const char*>(code) + sizeof header;
    return info->glsl[header.textLength] == '\0';
}

} // namespace d3d9
