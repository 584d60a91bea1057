// The in-process HLSL compiler and its constant table: HLSL in, GLSL and
// the reflected constants out, without a device.
#include "platform/d3d9/ConstantTable.h"
#include "platform/d3d9/ShaderCompiler.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace d3d9;

// Compiles HLSL text in process and checks the GLSL, messages and reflected constants that come
// out, then the values that the constant table's setters write. Compile runs the compiler and
// gathers its output in a Compiled, which holds the table until it goes out of scope.
// ExpectOutcome wraps that for tables of sources that either compile or fail with a known message.
// RecordingStore stands in for a device, so the setter test can look at the registers written.
struct Compiled {
    // Starts as a failure, so a Compiled that was not filled in cannot pass for a success.
    Result result = kFail;
    std::string glsl;
    std::string messages;
    // The number of constant registers the shader takes, so register indices lie below it. It
    // stays 0 when no code came out.
    std::uint32_t registers = 0;
    // Owned: the destructor releases it. Hand a Compiled on by pointer, since a copy would release
    // the same table again.
    ConstantTable* table = nullptr;
    ~Compiled()
    {
        if (table)
            table->Release();
    }
};

// Compiles the entry point "main" and copies the messages and GLSL into strings before releasing
// the buffers that held them. The table goes straight into out, which keeps it.
void Compile(const std::string& source, const char* profile, Compiled* out)
{
    Buffer* code = nullptr;
    Buffer* messages = nullptr;
    out->result = CompileShader(source.data(), source.size(), nullptr, nullptr, "main", profile, 0, &code, &messages,
                                &out->table);
    if (messages) {
        out->messages = static_cast<const char*>(messages->GetBufferPointer());
        messages->Release();
    }
    // Without code the GLSL stays empty, which the failure tests rely on.
    if (code) {
        ShaderCodeInfo info;
        EXPECT_TRUE(ReadShaderCode(code->GetBufferPointer(), &info));
        out->glsl = info.glsl;
        out->registers = info.constantRegisters;
        code->Release();
    }
}

// Compiles for ps_2_0: a null messagePart expects success, any other a
// failure whose messages hold it.
void ExpectOutcome(const char* what, const std::string& source, const char* messagePart)
{
    Compiled c;
    Compile(source, "ps_2_0", &c);
    if (!messagePart) {
        EXPECT_EQ(c.result, kOk) << what << ": " << c.messages;
        return;
    }
    EXPECT_EQ(c.result, kFail) << what;
    EXPECT_NE(c.messages.find(messagePart), std::string::npos) << what << ": " << c.messages;
}

// Records what the setters write, register by register.
class RecordingStore : public ConstantStore {
public:
    // Takes four floats per register: with start 5 and count 2, data[0..3] goes to register 5 and
    // data[4..7] to register 6. A later write to a register replaces the earlier one.
    Result SetShaderConstantF(ShaderStage stage, std::uint32_t start, const float* data, std::uint32_t count) override
    {
        lastStage = stage;
        for (std::uint32_t r = 0; r < count; ++r)
            registers[start + r] = std::vector<float>(data + 4 * r, data + 4 * r + 4);
        return kOk;
    }
    // Keyed by register, so its size is the number of different registers written since the last
    // clear.
    std::map<std::uint32_t, std::vector<float>> registers;
    // Starts as Vertex, so finding Pixel after a pixel shader's table was used shows that the
    // setter passed the stage on.
    ShaderStage lastStage = ShaderStage::Vertex;
};

// Shared by several tests. It mixes scalars, a vector, an array and both matrix orders, leaves one
// constant unread, and pins the middle one of three samplers to a register. Renaming or reordering
// its globals affects the expectations below.
const char kPixelShader[] = R"(
float brightness;
float2 offset;
float weights[3];
float4x4 colourMatrix;
row_major float4x4 rowMatrix;
float neverRead;
sampler2D image;
sampler3D volume : register(s2);
sampler2D second;

float4 main(float2 uv : TEXCOORD0, float4 colour : COLOR0) : COLOR
{
    float4 t = tex2D(image, uv) + tex3D(volume, float3(uv, 0.5)) + tex2D(second, uv);
    return mul(t * brightness + float4(offset, weights[2], 1), colourMatrix) + mul(rowMatrix, colour);
}
)";

TEST(ShaderCompiler, ReflectsTheConstantsThatTheShaderReads)
{
    Compiled c;
    Compile(kPixelShader, "ps_2_0", &c);
    ASSERT_EQ(c.result, kOk) << c.messages;
    EXPECT_TRUE(c.messages.empty()) << c.messages;
    ASSERT_NE(c.table, nullptr);
    EXPECT_EQ(c.table->GetStage(), ShaderStage::Pixel);
    // A constant that the shader does not read is left out of the table.
    EXPECT_EQ(c.table->GetConstantByName(nullptr, "neverRead"), nullptr);
    // Names are matched with their case.
    EXPECT_EQ(c.table->GetConstantByName(nullptr, "Brightness"), nullptr);

    struct Expected {
        const char* name;
        ConstantClass constantClass;
        std::uint32_t registerCount, rows, columns, elements;
    };
    // weights takes a register per element, three in all, although the shader reads only
    // weights[2]. Both matrices take four registers and differ only in their class, which tells
    // the setters whether a register holds a column or a row.
    const Expected expected[] = {
        {"brightness", ConstantClass::Scalar, 1, 1, 1, 1},
        {"offset", ConstantClass::Vector, 1, 1, 2, 1},
        {"weights", ConstantClass::Scalar, 3, 1, 1, 3},
        {"colourMatrix", ConstantClass::MatrixColumns, 4, 4, 4, 1},
        {"rowMatrix", ConstantClass::MatrixRows, 4, 4, 4, 1},
    };
    // Marks the registers of the constants seen so far, so two constants with overlapping ranges
    // are caught whatever order they were placed in.
    std::vector<bool> used(32, false);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        ConstantDesc desc;
        ASSERT_EQ(c.table->GetConstantDesc(c.table->GetConstantByName(nullptr, e.name), &desc), kOk);
        EXPECT_EQ(desc.constantClass, e.constantClass);
        EXPECT_EQ(desc.registerCount, e.registerCount);
        EXPECT_EQ(desc.rows, e.rows);
        EXPECT_EQ(desc.columns, e.columns);
        EXPECT_EQ(desc.elements, e.elements);
        for (std::uint32_t r = desc.registerIndex; r < desc.registerIndex + desc.registerCount; ++r) {
            // The count reported with the code has to cover the registers of all the constants in
            // the table.
            ASSERT_LT(r, c.registers);
            EXPECT_FALSE(used[r]) << "register " << r << " shared";
            used[r] = true;
        }
    }
    // Samplers: the explicit register is kept, the others fill the gaps in order.
    const std::pair<const char*, std::uint32_t> samplers[] = {{"image", 0}, {"volume", 2}, {"second", 1}};
    for (const auto& [name, stage] : samplers) {
        ConstantDesc desc;
        ASSERT_EQ(c.table->GetConstantDesc(c.table->GetConstantByName(nullptr, name), &desc), kOk) << name;
        EXPECT_EQ(desc.constantClass, ConstantClass::Object);
        EXPECT_EQ(desc.registerIndex, stage) << name;
    }
    EXPECT_NE(c.glsl.find("#version 450"), std::string::npos);
    EXPECT_NE(c.glsl.find("uniform sampler3D volume"), std::string::npos) << c.glsl;
}

// A struct in the constants takes its registers but no Set call reaches it:
// the constants behind it lie past its registers, and it is not in the table.
TEST(ShaderCompiler, AStructConstantTakesItsRegistersOutsideTheTable)
{
    Compiled c;
    Compile("struct Light { float4 colour; float4 direction; };\nLight light;\nfloat gain;\n"
            "float4 main() : COLOR { return light.colour * gain + light.direction; }",
            "ps_2_0", &c);
    ASSERT_EQ(c.result, kOk) << c.messages;
    EXPECT_EQ(c.table->GetConstantByName(nullptr, "light"), nullptr);
    ConstantDesc gain;
    ASSERT_EQ(c.table->GetConstantDesc(c.table->GetConstantByName(nullptr, "gain"), &gain), kOk);
    EXPECT_EQ(gain.registerIndex, 2u);
    // Registers 0 and 1 hold the two float4 members of light and 2 holds gain, so the count is 3
    // although the table leaves light out.
    EXPECT_EQ(c.registers, 3u);
}

TEST(ShaderCompiler, ConstantsAndSamplersOutsideTheRegisterFilesFail)
{
    // Seventeen samplers, s0 to s16, one more than the registers s0 to s15. sum reads each of
    // them, because a global that is not read may be dropped.
    std::string manySamplers;
    std::string sum = "0";
    for (int s = 0; s < 17; ++s) {
        manySamplers += "sampler2D s" + std::to_string(s) + ";\n";
        sum += " + tex2D(s" + std::to_string(s) + ", uv)";
    }
    // Left open after "return ", so each case supplies its own expression and the closing brace.
    const std::string body = "float4 main(float2 uv : TEXCOORD0) : COLOR { return ";
    const struct {
        const char* what;
        std::string source;
        const char* messagePart;
    } cases[] = {
        {"a constant buffer of its own", "cbuffer Extra { float k; };\n" + body + "k; }",
         "constant buffer 'Extra' is not supported"},
        {"a sampler register past the last", "sampler2D s : register(s16);\n" + body + "tex2D(s, uv); }",
         "sampler register of 's' out of range"},
        // The front end numbers samplers without a register itself: the 17th is out of range.
        {"more samplers than registers", manySamplers + body + sum + "; }", "sampler register of 's16' out of range"},
        {"a texture read through a sampler state",
         "Texture2D t;\nSamplerState state;\n" + body + "t.Sample(state, uv); }",
         "textures without samplers are not supported"},
    };
    for (const auto& t : cases)
        ExpectOutcome(t.what, t.source, t.messagePart);
}

TEST(ShaderCompiler, LinksByLocationsOfSemanticsAndMakesPositionTheClipPosition)
{
    // The output struct declares colour before uv, so locations given in order of declaration
    // would differ from those expected below.
    const char source[] = R"(
float4x4 worldViewProjection;
struct Out { float4 position : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD1; };
Out main(float4 position : POSITION, float2 uv : TEXCOORD0, float4 colour : COLOR0)
{
    Out o;
    o.position = mul(position, worldViewProjection);
    o.colour = colour;
    o.uv = uv;
    return o;
}
)";
    Compiled c;
    Compile(source, "vs_2_0", &c);
    ASSERT_EQ(c.result, kOk) << c.messages;
    EXPECT_NE(c.glsl.find("#define pavo_position gl_Position"), std::string::npos) << c.glsl;
    // The locations follow the semantic: output TEXCOORD1 is 1 and COLOR0 is 10. Inputs have their
    // own numbering, where TEXCOORD0 is 4.
    EXPECT_NE(c.glsl.find("layout(location = 1) out vec2"), std::string::npos) << c.glsl;
    EXPECT_NE(c.glsl.find("layout(location = 10) out vec4"), std::string::npos) << c.glsl;
    EXPECT_NE(c.glsl.find("layout(location = 4) in vec2"), std::string::npos) << c.glsl;
    // The offset is multiplied by w because the later division by w would otherwise shrink it with
    // distance; this way the shift on screen is the same at any depth.
    EXPECT_NE(c.glsl.find("gl_Position.xy += pavo_halfPixel * gl_Position.w;"), std::string::npos) << c.glsl;
    EXPECT_EQ(c.table->GetStage(), ShaderStage::Vertex);
}

TEST(ShaderCompiler, FmodKeepsTheSignOfItsFirstArgument)
{
    // Folded by the front end, so the sign shows in the GLSL's constant.
    Compiled c;
    // The quotient is cut towards zero: -3 - 2 * (-1) = -1, and 3 - (-2) * (-1) = 1. GLSL's mod
    // rounds the quotient down instead and would give 1 and -1.
    Compile("float4 main() : COLOR { return float4(fmod(-3.0, 2.0), fmod(3.0, -2.0), 0, 1); }", "ps_2_0", &c);
    ASSERT_EQ(c.result, kOk) << c.messages;
    EXPECT_NE(c.glsl.find("vec4(-1.0, 1.0, 0.0, 1.0)"), std::string::npos) << c.glsl;
}

TEST(ShaderCompiler, FailuresCarryTheMessageAndNoCode)
{
    // The bad profiles include a known one in capitals, so profile names are matched with their
    // case. An empty source counts as one without an entry point.
    const struct {
        const char* source;
        const char* profile;
        // "ntry point" leaves out the first letter, so the message may begin with a capital or
        // not.
        const char* messagePart;
    } cases[] = {
        {"float4 main() : COLOR { return undefinedThing; }", "ps_2_0", "undefinedThing"},
        {"float4 main() : COLOR { return 1; }", "ps_4_0", "ps_4_0"},
        {"float4 main() : COLOR { return 1; }", "PS_2_0", "PS_2_0"},
        {"float4 notMain() : COLOR { return 1; }", "ps_2_0", "ntry point"},
        {"float4 main(float4 p : BLENDWEIGHT3) : COLOR { return p; }", "ps_2_0", "BLENDWEIGHT3"},
        {"", "ps_2_0", "ntry point"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.source);
        Compiled c;
        Compile(t.source, t.profile, &c);
        EXPECT_EQ(c.result, kFail);
        // A failed compile must hand out no table, not even a partly filled one.
        EXPECT_EQ(c.table, nullptr);
        EXPECT_TRUE(c.glsl.empty());
        EXPECT_NE(c.messages.find(t.messagePart), std::string::npos) << c.messages;
    }
}

TEST(ShaderCompiler, ErrorLinesCountFromTheFirstLineOfTheSource)
{
    Compiled c;
    Compile("float4 main() : COLOR\n{\n    return oops;\n}\n", "ps_2_0", &c);
    ASSERT_EQ(c.result, kFail);
    EXPECT_NE(c.messages.find(":3:"), std::string::npos) << c.messages;
}

TEST(ShaderCompiler, HostileSourcesFailWithAMessageInsteadOfExhaustingTheProcess)
{
    // x comes from an input, so the expressions built on it cannot be folded to a constant. Each
    // source has to add its own ending.
    const std::string head = "float4 main(float4 c : COLOR0) : COLOR { float x = c.x; return ";
    std::string parentheses = head;
    // Builds (x+(x+ ... x)), one level per pass, and closes all 8000 at once. The same shape 500
    // deep must still compile, so the limit lies between the two.
    for (int i = 0; i < 8000; ++i)
        parentheses += "(x+";
    parentheses += "x" + std::string(8000, ')') + "; }";
    std::string moderate = head;
    for (int i = 0; i < 500; ++i)
        moderate += "(x+";
    moderate += "x" + std::string(500, ')') + "; }";
    std::string doubling = "#define M0 x\n";
    // Each macro names the one before it twice, so M40 stands for 2^40 copies of x, over a million
    // million. This has to be refused before it is expanded.
    for (int i = 1; i <= 40; ++i)
        doubling += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " + M" + std::to_string(i - 1) + "\n";
    doubling += head + "M40; }";
    // The last case is long only through 70000 trailing spaces, so blanks count towards the length
    // as well.
    const struct {
        const char* what;
        std::string source;
        const char* messagePart;  // null: it compiles
    } cases[] = {
        {"8000 nested parentheses, deeper than an ordinary stack parses", parentheses, "nest deeper"},
        {"60000 nested negations", head + std::string(60000, '!') + "x; }", "nest deeper"},
        {"500 nested parentheses", moderate, nullptr},
        {"a chain of 990 else-ifs, the deepest accepted code for the compiler's stack",
         head + "0; if (x > 0) x = 1;" + [] {
             // Each else-if is the else branch of the one before it, so a chain that looks flat on
             // the page nests 990 deep for a parser.
             std::string s;
             for (int i = 0; i < 990; ++i)
                 s += " else if (x > 0) x = 1;";
             return s;
         }() + " }", nullptr},
        {"macros doubling forty times", doubling, "expand beyond"},
        {"fmod nested in its own arguments", head + [] {
             // Refused with the message for macros: the text of fmod's argument multiplies at each
             // level, so thirty levels outgrow the limit although the source is short.
             std::string s = "x";
             for (int i = 0; i < 30; ++i)
                 s = "fmod(" + s + ", 2.0)";
             return s;
         }() + "; }", "expand beyond"},
        {"a global declared again with another type", "float4x4 m; float4 m;\n" + head + "m; }", "declared twice"},
        {"more text than the compiler takes", head + "x; }" + std::string(70000, ' '), "longer than"},
    };
    for (const auto& t : cases)
        ExpectOutcome(t.what, t.source, t.messagePart);
}

TEST(ShaderCompiler, GlobalsInAnnotationsAndConditionalGroupsAreNoRedeclarations)
{
    const std::string body = "float4 main() : COLOR { return k; }";
    // WIDE is not defined in these sources, so the #else and #ifndef groups are the ones compiled.
    // Both refused cases therefore have two declarations of k in text that counts, while the
    // accepted ones have one. UIName in two annotations is no clash either.
    const struct {
        const char* what;
        std::string source;
        const char* messagePart;  // null: it compiles
    } cases[] = {
        {"annotations on two globals",
         "float k < string UIName = \"Key\"; > = 1;\nfloat amount < string UIName = \"Amount\"; float UIMin = 0; >;\n" +
             body,
         nullptr},
        {"one declaration in each branch", "#ifdef WIDE\nfloat4 k;\n#else\nfloat k;\n#endif\n" + body, nullptr},
        {"a declaration left out", "#if 0\nfloat k;\n#endif\nfloat k;\n" + body, nullptr},
        {"a second declaration in one branch", "#ifdef WIDE\nfloat k;\n#else\nfloat k;\nfloat4 k;\n#endif\n" + body,
         "'k' is declared twice"},
        {"a declaration in a branch and after the group", "#ifndef WIDE\nfloat k;\n#endif\nfloat4x4 k;\n" + body,
         "'k' is declared twice"},
    };
    for (const auto& t : cases)
        ExpectOutcome(t.what, t.source, t.messagePart);
}

TEST(ShaderCompiler, PastesAndMacrosThatMeetTheirOwnNamesCompile)
{
    const std::string body = "float4 main(float4 c : COLOR0) : COLOR { return ";
    // A macro is not expanded again inside its own expansion: gain becomes level and then gain,
    // where it stops. Declaration and use thus end up with the same name, and the call f(c) comes
    // back to the function f. The last case clashes on gain2 as plainly declared, whatever the
    // paste does.
    const struct {
        const char* what;
        std::string source;
        const char* messagePart;  // null: it compiles
    } cases[] = {
        {"a pasted name", "#define CAT(a, b) a ## b\nfloat CAT(gain, 2);\n" + body + "c * gain2; }", nullptr},
        {"names that use themselves through another",
         "#define gain level\n#define level gain\nfloat gain;\n" + body + "c * gain; }", nullptr},
        {"a call that comes back to itself",
         "#define f(x) g(x)\n#define g(x) f(x)\nfloat4 f(float4 v) { return v * 0.5; }\n" + body + "f(c); }", nullptr},
        {"a name declared twice through a paste and plainly",
         "#define CAT(a, b) a ## b\nfloat gain2;\nfloat4 gain2;\n" + body + "c * CAT(gain, 2); }", "declared twice"},
    };
    for (const auto& t : cases)
        ExpectOutcome(t.what, t.source, t.messagePart);
}

// Texts on which the front end itself crashes (found by the fuzzer): each
// is a failed compile, and the compiler works on afterwards.
TEST(ShaderCompiler, TextThatCrashesTheFrontEndIsAFailedCompile)
{
    // The texts put two names in a row before a bracket, at file scope, after static and inside a
    // function, so the failure must be caught wherever the declaration stands.
    const struct {
        const char* profile;
        std::string source;
    } cases[] = {
        {"ps_2_0", "float k k["},
        {"vs_2_0", "float4 k k[1]"},
        {"ps_2_0", "sampler k k["},
        {"ps_3_0", "static float k k["},
        {"ps_2_0", "float4 main() : COLOR { float k k["},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.source.c_str());
        Compiled c;
        Compile(t.source, t.profile, &c);
        EXPECT_EQ(c.result, kFail);
        EXPECT_EQ(c.table, nullptr);
        EXPECT_NE(c.messages.find("the shader compiler failed on this text"), std::string::npos) << c.messages;
    }
    // Compiled in the same process after the failures above, with a full shader, so that damage
    // left behind by them would show.
    Compiled after;
    Compile(kPixelShader, "ps_2_0", &after);
    EXPECT_EQ(after.result, kOk) << after.messages;
}

TEST(ConstantTable, SettersWriteRegistersSoThatTheShaderSeesTheGivenValues)
{
    Compiled c;
    Compile(kPixelShader, "ps_2_0", &c);
    ASSERT_EQ(c.result, kOk) << c.messages;
    ConstantTable* t = c.table;
    // Looks the register up by name, because the compiler places the constants and the test must
    // not assume where. It is meant for names that are in the table, since the results of the
    // lookups are not checked.
    const auto reg = [&](const char* name) {
        ConstantDesc desc;
        t->GetConstantDesc(t->GetConstantByName(nullptr, name), &desc);
        return desc.registerIndex;
    };
    RecordingStore store;
    const float v[4] = {1, 2, 3, 4};
    ASSERT_EQ(t->SetVector(&store, t->GetConstantByName(nullptr, "brightness"), v), kOk);
    EXPECT_EQ(store.lastStage, ShaderStage::Pixel);
    // Only as many components as the constant has are taken from v and the rest of the register is
    // zero: one for brightness, two for offset.
    EXPECT_EQ(store.registers[reg("brightness")], (std::vector<float>{1, 0, 0, 0}));
    ASSERT_EQ(t->SetVector(&store, t->GetConstantByName(nullptr, "offset"), v), kOk);
    EXPECT_EQ(store.registers[reg("offset")], (std::vector<float>{1, 2, 0, 0}));

    // One value per register; never more than the array holds.
    const float w[5] = {5, 6, 7, 8, 9};
    // Cleared so that the size checked below counts the registers of this call alone.
    store.registers.clear();
    // Five values are offered to an array of three: 5, 6 and 7 are written, 8 and 9 dropped.
    // Writing them would spill into registers behind the array.
    ASSERT_EQ(t->SetFloatArray(&store, t->GetConstantByName(nullptr, "weights"), w, 5), kOk);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(store.registers[reg("weights") + i], (std::vector<float>{w[i], 0, 0, 0}));
    EXPECT_EQ(store.registers.size(), 3u);

    Matrix m;
    // The digits of each value name its row and column, so m[2][3] is 23 and a transposed matrix
    // is easy to tell.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.m[i][j] = static_cast<float>(10 * i + j);
    store.registers.clear();
    // With columns in the registers, register 1 of the matrix holds 1, 11, 21, 31. The same m set
    // on rowMatrix below puts 10, 11, 12, 13 there.
    ASSERT_EQ(t->SetMatrix(&store, t->GetConstantByName(nullptr, "colourMatrix"), m), kOk);
    for (int k = 0; k < 4; ++k)  // columns
        EXPECT_EQ(store.registers[reg("colourMatrix") + k],
                  (std::vector<float>{m.m[0][k], m.m[1][k], m.m[2][k], m.m[3][k]}));
    ASSERT_EQ(t->SetMatrix(&store, t->GetConstantByName(nullptr, "rowMatrix"), m), kOk);
    for (int k = 0; k < 4; ++k)  // rows
        EXPECT_EQ(store.registers[reg("rowMatrix") + k], (std::vector<float>(m.m[k], m.m[k] + 4)));
    // Four registers for each matrix since the last clear, so neither wrote outside its block or
    // over the other's.
    EXPECT_EQ(store.registers.size(), 8u);

    // A null handle is what looking up an unknown name gives, so the setters must refuse it. A
    // sampler is in the table but has no float registers to write.
    EXPECT_NE(t->SetVector(&store, nullptr, v), kOk);
    EXPECT_NE(t->SetVector(&store, t->GetConstantByName(nullptr, "image"), v), kOk);
}

} // namespace
