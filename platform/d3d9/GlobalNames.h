// A check of shader text before compiling: no name is declared twice at
// file scope (outside every brace and parenthesis), and no variable is
// named after a scalar type. Both are errors in HLSL, and the compiler's
// front end crashes on some of them (a global declared again with another
// type) instead of reporting them. The check is lexical: declarations
// that macros produce are not seen, "#if 0" groups are left out, and the
// branches of any other conditional group are read as alternatives (a name
// declared in each of them is declared once). Annotation blocks after a
// global's name ("< string UIName = "..."; >") declare nothing at file
// scope.
#pragma once

#include <cstddef>
#include <string>

namespace d3d9 {

// True when the text passes; otherwise false with the reason in `reason`.
bool GlobalNamesDistinct(const char* source, std::size_t length, std::string* reason);

} // namespace d3d9
