/*
 * Splits HLSL text into logical lines of tokens in one forward pass. Each turn of the loop handles
 * one item at the current position: a line continuation, newline, comment, whitespace character or
 * token. The flag spaceBefore carries over between turns and serves only to tell a macro's
 * parameter list from a body that starts with a parenthesis.
 */
#include "platform/d3d9/HlslTokens.h"

#include <algorithm>
#include <cctype>

namespace d3d9 {
namespace {

bool IsIdentifierStart(char c)
{
    // The cast matters because isalpha is undefined for negative char values.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentifierPart(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

std::vector<Line> Tokenize(const char* s, std::size_t n)
{
    // Starting with one line keeps lines.back() valid; empty input returns a single empty line.
    std::vector<Line> lines(1);
    bool spaceBefore = true;
    for (std::size_t i = 0; i < n;) {
        const char c = s[i];
        if (c == '\\' && i + 1 < n && (s[i + 1] == '\n' || s[i + 1] == '\r')) {
            // Skips the backslash with its line ending, 3 characters for CR LF and otherwise 2,
            // without starting a new line.
            i += (s[i + 1] == '\r' && i + 2 < n && s[i + 2] == '\n') ? 3 : 2;
            continue;
        }
        if (c == '\n') {
            lines.emplace_back();
            spaceBefore = true;
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            i += 2;
            while (i < n && !(s[i] == '*' && i + 1 < n && s[i + 1] == '/')) {
                if (s[i] == '\n')
                    lines.emplace_back();
                ++i;
            }
            // The clamp covers a comment that is never closed.
            i = std::min(n, i + 2);
            spaceBefore = true;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            spaceBefore = true;
            ++i;
            continue;
        }
        Token t;
        const std::size_t start = i;
        if (IsIdentifierStart(c)) {
            while (i < n && IsIdentifierPart(s[i]))
                ++i;
            t.identifier = true;
        } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            // Takes suffixes along, so 1.5f is one token, but a signed exponent splits: 1e-3 gives
            // "1e", "-" and "3".
            while (i < n && (IsIdentifierPart(s[i]) || s[i] == '.'))
                ++i;
        } else if (c == '"') {
            ++i;
            // A backslash skips the next character too, so an escaped quote does not end the
            // string.
            while (i < n && s[i] != '"' && s[i] != '\n')
                i += (s[i] == '\\' && i + 1 < n) ? 2 : 1;
            i = std::min(n, i + 1);
        } else if (c == '#' && i + 1 < n && s[i + 1] == '#') {
            i += 2;
        } else {
            ++i;
        }
        t.text.assign(s + start, i - start);
        std::vector<Token>& tokens = lines.back().tokens;
        // "#", "define", NAME, then "(" with no space: a parameter list.
        if (t.text == "(" && !spaceBefore && tokens.size() == 3 && tokens[0].text == "#" && tokens[1].text == "define")
            t.text = "(!";
        tokens.push_back(std::move(t));
        spaceBefore = false;
    }
    return lines;
}

} // namespace d3d9
