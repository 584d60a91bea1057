// The file-scope name check that runs before the compiler's parser:
// redeclared globals and variables named after scalar types are refused,
// ordinary declarations and annotation blocks pass.
#include "platform/d3d9/GlobalNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs GlobalNamesDistinct over short sources and checks its verdict and, on refusal, the name it
// reports. A null reasonPart stands for a source that must pass, so one table serves both
// outcomes.
TEST(GlobalNames, RedeclarationsAndTypeNamedVariablesAreRefused)
{
    // The passing sources reuse names where that is legal: members, parameters, locals, a
    // prototype with its definition, comments, macros and annotations. An annotation's '<' must
    // also be told from the comparison in 1 < 2. The refused ones show that a clash counts
    // whatever the two kinds are, such as a struct and a variable, and that a type name is refused
    // for a local too.
    const struct {
        const char* source;
        const char* reasonPart;  // null: it passes
    } cases[] = {
        {"float a; float4 b : register(c1); float c[3]; sampler2D s : register(s0);\n"
         "struct S { float a; float b; };\n"
         "float f(float a, int b);\n"
         "static const int k = 3;\n"
         "float f(float a, int b) { float c = a; return c + b + k; }\n"
         "float4 main(float4 a : COLOR0) : COLOR { S s; s.a = a.x; return a * f(s.a, 1); }",
         nullptr},
        {"#define X 1\n#define X 2\n// float a; float a;\nfloat a;", nullptr},
        {"float a < string UIName = \"A\"; >; float4 b : COLOR < string UIName = \"B\"; int UIMin = 0; > = 1;\n"
         "static const bool c = 1 < 2; float d < string UIName = \"D\"; >;",
         nullptr},
        {"float4x4 world; float4 world;", "'world' is declared twice"},
        {"float a < string UIName = \"A\"; >; float a;", "'a' is declared twice"},
        {"sampler image; float image;", "'image' is declared twice"},
        {"struct S { float x; }; float S;", "'S' is declared twice"},
        {"float int; float4", "'int' is a type"},
        {"float4 main() : COLOR { float half = 1; return half; }", "'half' is a type"},
    };
    for (const auto& c : cases) {
        std::string reason;
        const std::string source = c.source;
        // reason is streamed as well, so an unexpected refusal explains itself.
        EXPECT_EQ(d3d9::GlobalNamesDistinct(source.data(), source.size(), &reason), c.reasonPart == nullptr)
            << c.source << ": " << reason;
        if (c.reasonPart) {
            EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.source << ": " << reason;
        }
    }
}

} // namespace
