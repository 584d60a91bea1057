// Splits a parameter list (as shader-effect files write them) into tokens at
// any of the given separators. Each token is trimmed of blanks (U+0020
// only); blank tokens are dropped. A token made only of digits, '-' and '.'
// (the last character may also be 'f') is numeric and carries its float and
// integer readings, both in the C locale.
#pragma once

#include <memory>
#include <string>

class StringTokenizer {
public:
    struct Token {
        bool isText = true;
        bool isFloat = false;
        bool isInteger = false;
        float floatValue = 0.0f;
        int intValue = 0;
        std::wstring text;
        std::unique_ptr<Token> next;
    };

    StringTokenizer(const wchar_t* text, int separatorCount, const wchar_t* separators);
    ~StringTokenizer();
    StringTokenizer(const StringTokenizer&) = delete;
    StringTokenizer& operator=(const StringTokenizer&) = delete;

    // The first token, or null; walk on through next.
    const Token* First() const { return m_head.get(); }
    int Count() const { return m_count; }

private:
    void Append(const std::wstring& text);

    std::unique_ptr<Token> m_head;
    Token* m_tail = nullptr;
    int m_count = 0;
};
