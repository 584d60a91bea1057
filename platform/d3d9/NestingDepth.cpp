/*
 * Walks the tokens once, keeping the number of open brackets and the length of the current run of
 * unary operators, and stops at the first token where their sum passes the limit. The state
 * carries over from line to line, since an expression may span several.
 */
#include "platform/d3d9/NestingDepth.h"

#include "platform/d3d9/HlslTokens.h"

#include <cctype>

namespace d3d9 {

bool NestingWithin(const char* source, std::size_t length, int maxDepth, std::string* reason)
{
    int brackets = 0;
    int unary = 0;  // unary operators in a row just before this token
    bool operand = false;  // the last token ends an operand, so a '-' after it is binary
    for (const Line& line : Tokenize(source, length)) {
        // Directive lines add nothing and leave the state as it was, so an expression continues
        // across them.
        if (!line.tokens.empty() && line.tokens[0].text == "#")
            continue;
        for (const Token& t : line.tokens) {
            const std::string& s = t.text;
            if (s == "(" || s == "[" || s == "{") {
                ++brackets;
                operand = false;
                unary = 0;
            } else if (s == ")" || s == "]" || s == "}") {
                --brackets;
                operand = true;
                unary = 0;
            } else if (s == "!" || s == "~" || ((s == "-" || s == "+") && !operand)) {
                ++unary;
            } else {
                // A binary operator lands here too and ends the operand: in "a - -b" the first '-'
                // is binary and clears the flag, so the second counts as unary.
                operand = t.identifier || (!s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.'));
                unary = 0;
            }
            if (brackets + unary > maxDepth) {
                *reason = "error: expressions and statements nest deeper than " + std::to_string(maxDepth) +
                          " levels\n";
                return false;
            }
        }
    }
    return true;
}

} // namespace d3d9
