// A bound on how deeply shader text nests, read from its tokens before the
// compiler sees it: brackets of every kind, plus the unary operators in a
// row ("!!!!x" nests four deep). The compiler's parser recurses once per
// level, so text past the bound is refused with a message rather than
// parsed; the compiler then checks the nesting of what it parsed itself.
// Every #if branch counts, so the bound is an upper one.
#pragma once

#include <cstddef>
#include <string>

namespace d3d9 {

// True when the text nests no deeper than `maxDepth`; otherwise false with
// the reason in `reason`.
bool NestingWithin(const char* source, std::size_t length, int maxDepth, std::string* reason);

} // namespace d3d9
