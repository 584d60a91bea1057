// A bound on what the preprocessor makes of a shader source, worked out
// from its #define directives before the compiler sees it. The compiler's
// preprocessor has no limit of its own: a few lines of macros that use
// each other twice over expand to billions of tokens, and shader text can
// come from user files.
//
// The bound is an upper one: every definition of a name counts (whichever
// is in force), every #if branch counts, a function-like macro multiplies
// its arguments by how often its body uses them, and a macro that may
// leave a function-like name at its end multiplies the group after it by
// the largest such factor. As in the preprocessor, a name met again inside
// its own expansion stays one token, and a paste (##) makes one token of
// its operands, which counts as the largest macro it can spell.
#pragma once

#include <cstddef>
#include <string>

namespace d3d9 {

// True when the source cannot expand beyond `maxTokens` tokens; otherwise
// false with the reason in `reason`.
bool MacroExpansionWithin(const char* source, std::size_t length, double maxTokens, std::string* reason);

} // namespace d3d9
