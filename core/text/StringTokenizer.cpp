/*
 * Cuts wide text into a singly linked list of tokens in one pass of the constructor. Each run
 * between separators is trimmed and handed to Append, which classifies it, reads its numbers and
 * links it at the tail. The head owns the chain through next; the tail is a plain pointer into it.
 */
#include "core/text/StringTokenizer.h"

#include "core/text/CLocale.h"

#include <cwchar>

namespace {

bool IsSeparator(wchar_t c, int count, const wchar_t* separators)
{
    for (int i = 0; i < count; ++i)
        if (separators[i] == c)
            return true;
    return false;
}

// Tests characters, not grammar: "-" and "1-2" pass too, and Append keeps what swscanf can read of
// them, here 0 and 1.
bool IsNumeric(const std::wstring& t)
{
    for (std::size_t i = 0; i < t.size(); ++i) {
        const wchar_t c = t[i];
        if ((c >= L'0' && c <= L'9') || c == L'-' || c == L'.')
            continue;
        if (c == L'f' && i + 1 == t.size())
            continue;
        return false;
    }
    return true;
}

} // namespace

StringTokenizer::StringTokenizer(const wchar_t* text, int separatorCount, const wchar_t* separators)
{
    if (!text)
        return;
    if (!separators)
        separatorCount = 0;
    const wchar_t* p = text;
    while (*p) {
        while (*p && IsSeparator(*p, separatorCount, separators))
            ++p;
        const wchar_t* start = p;
        while (*p && !IsSeparator(*p, separatorCount, separators))
            ++p;
        const wchar_t* end = p;
        while (start < end && *start == L' ')
            ++start;
        while (end > start && end[-1] == L' ')
            --end;
        if (end > start)
            Append(std::wstring(start, end));
    }
}

// Tokens are freed one by one so that a long list cannot recurse deeply.
StringTokenizer::~StringTokenizer()
{
    // The move empties next before the old head is deleted, so each deletion frees one token.
    while (m_head)
        m_head = std::move(m_head->next);
}

void StringTokenizer::Append(const std::wstring& text)
{
    auto token = std::make_unique<Token>();
    token->text = text;
    if (IsNumeric(text)) {
        CLocaleScope cLocale;
        token->isFloat = true;
        token->isInteger = true;
        if (std::swscanf(text.c_str(), L"%f", &token->floatValue) != 1)
            token->floatValue = 0.0f;
        // %d stops at the point: "2.75" gives 2 beside the float 2.75.
        if (std::swscanf(text.c_str(), L"%d", &token->intValue) != 1)
            token->intValue = 0;
    }
    // Taken before the moves below, which leave token null.
    Token* raw = token.get();
    if (m_tail)
        m_tail->next = std::move(token);
    else
        m_head = std::move(token);
    m_tail = raw;
    ++m_count;
}
