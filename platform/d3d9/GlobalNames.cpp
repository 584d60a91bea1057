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
    // The tokens outside "#if 0" groups, with a mark where each other
    // conditional group begins, changes branch and ends.
    std::vector<Token> tokens;
    std::vector<bool> skipping;  // per open #if: whether this branch is left out
    for (Line& line : Tokenize(source, length)) {
        const bool directive = !line.tokens.empty() && line.tokens[0].text == "#";
        const std::string word = directive && line.tokens.size() > 1 ? line.tokens[1].text : "";
        const bool outerSkipped = !skipping.empty() && skipping.back();
        if (word == "if" || word == "ifdef" || word == "ifndef") {
            const bool never = word == "if" && line.tokens.size() == 3 && line.tokens[2].text == "0";
            skipping.push_back(outerSkipped || never);
            tokens.push_back(Token{"#if", false});
        } else if ((word == "elif" || word == "else") && !skipping.empty()) {
            skipping.back() = skipping.size() > 1 && skipping[skipping.size() - 2];
            tokens.push_back(Token{"#else", false});
        } else if (word == "endif" && !skipping.empty()) {
            skipping.pop_back();
            tokens.push_back(Token{"#endif", false});
        } else if (!directive && !outerSkipped) {
            tokens.insert(tokens.end(), line.tokens.begin(), line.tokens.end());
        }
    }
    // Names declared in one branch of a group do not clash with those of
    // another: each branch starts from the names before the group.
    struct Group {
        std::set<std::string> before, branches;
    };
    std::vector<Group> groups;
    std::set<std::string> declared;
    int braces = 0, parentheses = 0;
    bool initializer = false;  // between a file-scope '=' and its ';'
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.text == "#if") {
            groups.push_back({declared, {}});
            continue;
        }
        if ((t.text == "#else" || t.text == "#endif") && !groups.empty()) {
            groups.back().branches.insert(declared.begin(), declared.end());
            declared = t.text == "#else" ? groups.back().before : groups.back().branches;
            if (t.text == "#endif")
                groups.pop_back();
            continue;
        }
        if (braces == 0 && parentheses == 0) {
            if (t.text == "=") {
                initializer = true;
            } else if (t.text == ";") {
                initializer = false;
            } else if (t.text == "<" && !initializer) {
                // An annotation block, "< string UIName = "..."; >", or a
                // template's arguments: neither declares a global.
                while (i + 1 < tokens.size() && tokens[i + 1].text != ">")
                    ++i;
                continue;
            }
        }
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
