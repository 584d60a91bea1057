// The bound on macro expansion that the shader compiler checks before its
// preprocessor runs: ordinary macros pass, sources that would grow without
// bound or nest too deeply are refused, and pastes and names met inside
// their own expansion count as the preprocessor treats them.
#include "platform/d3d9/MacroBudget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds small sources to MacroExpansionWithin under one budget and checks the verdict and, for
// refusals, part of the reason. Chain writes macros that each build on the one before, and Nested
// writes calls inside calls; the table combines them with hand-written sources. The doubling cases
// are far over the budget, since twenty doublings give 2^20 = 1048576 copies, while the nested
// identity calls stay small and are refused for their depth alone.
constexpr double kBudget = 100000;

// Writes first, then one copy of step per level, then use. In step, '@' becomes the level and '$'
// the level before it: "#define M@ M$ + M$" gives "#define M1 M0 + M0" at level 1.
std::string Chain(const std::string& first, const std::string& step, int levels, const std::string& use)
{
    std::string s = first;
    for (int i = 1; i <= levels; ++i) {
        std::string line = step;
        // Ends because the replacement is digits only, so each pass leaves one '$' fewer.
        for (std::size_t p; (p = line.find("$")) != std::string::npos;)
            line.replace(p, 1, std::to_string(i - 1));
        for (std::size_t p; (p = line.find("@")) != std::string::npos;)
            line.replace(p, 1, std::to_string(i));
        // The newline closes the directive; without it the next line, or use, would become part of
        // the macro's body. first must bring its own newline.
        s += line + "\n";
    }
    return s + use;
}

// Nested("D", "y", 2) gives "D(D(y))".
std::string Nested(const std::string& open, const std::string& inner, int levels)
{
    std::string s;
    for (int i = 0; i < levels; ++i)
        s += open + "(";
    return s + inner + std::string(static_cast<std::size_t>(levels), ')');
}

struct Case {
    const char* what;
    std::string source;
    bool within;
    // Looked for only when the source is to be refused; the passing cases leave it empty.
    const char* reason;
};

TEST(MacroBudget, OrdinaryMacrosPassAndExplosiveOnesAreRefused)
{
    // Some counts are chosen closely. D12 needs few levels because copies square at each one: D0
    // gives 2, D1 4, D2 16, D3 256. M12 alone is only 2^12 = 4096 copies of x, but 25 pasted uses
    // make 102400, just over the budget.
    const std::vector<Case> cases = {
        {"no macros", "float4 main() : COLOR { return float4(1, 0, 0, 1); }", true, ""},
        {"constants built from constants",
         "#define PI 3.14159\n#define TWO_PI (2.0 * PI)\n#define SQ(x) ((x) * (x))\n"
         "float f(float y) { return SQ(SQ(y)) * TWO_PI; }",
         true, ""},
        {"a macro that names itself", "#define x x\nfloat f() { return x; }", true, ""},
        {"a bomb inside a comment", "/*\n" + Chain("#define M0 x\n", "#define M@ M$ M$", 40, "M40") + "\n*/ float x;",
         true, ""},
        {"object-like macros doubling", Chain("#define M0 x\n", "#define M@ M$ + M$", 20, "float f() { return M20; }"),
         false, "expand beyond"},
        {"doubling across continued lines",
         Chain("#define M0 x\n", "#define M@ M$ + \\\n M$", 20, "float f() { return M20; }"), false,
         "expand beyond"},
        {"function-like macros doubling in their bodies",
         Chain("#define D0(x) x + x\n", "#define D@(x) D$(D$(x))", 12, "float f(float y) { return D12(y); }"),
         false, "expand beyond"},
        {"calls doubling in the source", "#define D(x) x + x\nfloat f(float y) { return " + Nested("D", "y", 20) + "; }",
         false, "expand beyond"},
        {"a name that becomes a doubling macro",
         "#define D(x) x + x\n#define F D\nfloat f(float y) { return " + Nested("F", "y", 20) + "; }", false,
         "expand beyond"},
        {"a doubling macro passed as an argument",
         "#define D(x) x + x\n#define APPLY(f, x) f(x)\nfloat f(float y) { return " +
             Nested("APPLY", "D, y", 1) + " + " + [] {
                 // Nested cannot repeat the leading argument D, so the calls are built here from
                 // the inside out: APPLY(D, y), then APPLY(D, APPLY(D, y)).
                 std::string s = "y";
                 for (int i = 0; i < 20; ++i)
                     s = "APPLY(D, " + s + ")";
                 return s;
             }() + "; }",
         false, "expand beyond"},
        {"identity calls nested deeply", "#define A(x) x\nfloat f() { return " + Nested("A", "1", 100) + "; }", false,
         "nest deeper"},
        {"macros that use each other, stopped at their own names",
         "#define A B B\n#define B A A\n#define f(x) g(x) + 1\n#define g(x) f(x) * 2\nfloat h(float y) { return A + "
         "f(y); }",
         true, ""},
        {"a doubling chain that leads back to its start",
         "#define M0 M20\n" + Chain("", "#define M@ M$ + M$", 20, "float f() { return M20; }"), false,
         "expand beyond"},
        {"macros that all use one another",
         [] {
             // Each of the twelve macros names the other eleven. Expansion stops only at names
             // already being expanded, so N0 opens 11 * 10 * ... * 1 = 39916800 paths. Either
             // limit may be met first, hence the general "error: ".
             std::string s;
             for (int i = 0; i < 12; ++i) {
                 s += "#define N" + std::to_string(i);
                 for (int j = 0; j < 12; ++j)
                     if (j != i)
                         s += " N" + std::to_string(j);
                 s += "\n";
             }
             return s + "float f() { return N0; }";
         }(),
         false, "error: "},
        {"token pasting",
         "#define CAT(a, b) a ## b\n#define CAT3(a, b, c) a##b##c\nfloat CAT(f, 1)() { return CAT3(1, ., 5); }", true,
         ""},
        {"pasting that spells a doubling macro",
         "#define D0(x) x + x\n#define CALL(f, x) f ## 0(x)\nfloat f(float y) { return " + [] {
             // CALL(D, y) pastes D and 0 into D0, a name that the source text of the call does not
             // show, so the doubling is found only by following the paste.
             std::string s = "y";
             for (int i = 0; i < 20; ++i)
                 s = "CALL(D, " + s + ")";
             return s;
         }() + "; }",
         false, "expand beyond"},
        {"pasting names that grow", Chain("#define M0 x\n", "#define M@ M$ + M$", 12, "") +
             "#define CAT(a, b) a ## b\nfloat f() { return CAT(M, 12) + CAT(M, 12) + CAT(M, 12) + CAT(M, 12) + "
             "CAT(M, 12) + CAT(M, 12) + CAT(M, 12) + CAT(M, 12) + CAT(M, 12) + CAT(M, 12) + CAT(M, 12) + CAT(M, 12) + "
             "CAT(M, 12) + CAT(M, 12) + CAT(M, 12) + CAT(M, 12) + CAT(M, 12) + CAT(M, 12) + CAT(M, 12) + CAT(M, 12) + "
             "CAT(M, 12) + CAT(M, 12) + CAT(M, 12) + CAT(M, 12) + CAT(M, 12); }",
         false, "expand beyond"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(d3d9::MacroExpansionWithin(c.source.data(), c.source.size(), kBudget, &reason), c.within)
            << c.what << ": " << reason;
        if (!c.within) {
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        }
    }
}

} // namespace
