// The tokens of HLSL text as the checks before compiling read it: logical
// lines (continued lines joined), comments removed, identifiers, numbers,
// strings, "##" and single characters. Inside a #define line, a '(' right
// after the macro's name (no space) reads "(!", which marks a parameter
// list.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace d3d9 {

struct Token {
    std::string text;
    bool identifier = false;
};

struct Line {
    std::vector<Token> tokens;
};

std::vector<Line> Tokenize(const char* source, std::size_t length);

} // namespace d3d9
