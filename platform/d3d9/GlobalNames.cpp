#include "platform/d3d9/GlobalNames.h"

#include "platform/d3d9/HlslTokens.h"

#include <set>
#include <vector>

namespace d3d9 {
namespace {

bool IsScalarType(const std::string& name)
{
    static const std::set<std::string> kScalars = {"bool", "int", "uint", "dword", "half", "float", "double",
                                                   "min16float", "min10float", "min16int", "min12int", "min16uint"};
    return kScalars.count(name) > 0;
}

// What may follow the name in a declaration of a variable.
bool EndsDeclarator(const std::string& text)
{
    return text == ";" || text == "=" || text == ":" || text == "[" || text == "," || text == "<";
}

} // namespace

bool GlobalNamesDistinct(const char* source, std::size_t length, std::string* reason)
{
    std::vector<Token> tokens;
    for (Line& line : Tokenize(source, length))
        if (line.tokens.empty() || line.tokens[0].text != "#")
            tokens.insert(tokens.end(), line.tokens.begin(), line.tokens.end());
    std::set<std::string> declared;
    int braces = 0, parentheses = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.text == "{")
            ++braces;
        else if (t.text == "}")
            --braces;
        else if (t.text == "(" || t.text == "(!")
            ++parentheses;
        else if (t.text == ")")
            --parentheses;
        if (!t.identifier || i == 0 || !tokens[i - 1].identifier)
            continue;
        const bool named = i + 1 < tokens.size() && EndsDeclarator(tokens[i + 1].text);
        const bool structName = tokens[i - 1].text == "struct";
        if (named && IsScalarType(t.text)) {
            *reason = "error: '" + t.text + "' is a type and cannot name a variable\n";
            return false;
        }
        if (braces != 0 || parentheses != 0 || !(named || structName))
            continue;
        if (!declared.insert(t.text).second) {
            *reason = "error: '" + t.text + "' is declared twice at file scope\n";
            return false;
        }
    }
    return true;
}

} // namespace d3d9
