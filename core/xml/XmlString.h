// The text a node or an attribute holds: either a view of its document's
// storage, where everything read from a file goes (names once per document,
// each value once and at its exact length), or a buffer of its own for what
// is set through the tree's functions. One pointer either way, so that a
// node costs a few dozen bytes and not a string object and a heap block for
// each of its texts: the text's length is kept in the character before it,
// and the pointer's lowest bit (characters are four bytes) says whether the
// buffer is the string's own.
#pragma once

#include <cstdint>
#include <string_view>

class XmlString {
public:
    XmlString() = default;
    explicit XmlString(std::wstring_view text)
    {
        if (!text.empty())
            Assign(text);
    }
    ~XmlString() { Release(); }
    XmlString(const XmlString&) = delete;
    XmlString& operator=(const XmlString&) = delete;

    // Always terminated; L"" when empty.
    const wchar_t* c_str() const { return reinterpret_cast<const wchar_t*>(m_bits & ~kOwned); }
    std::size_t Size() const { return static_cast<std::uint32_t>(c_str()[-1]); }
    std::wstring_view View() const { return {c_str(), Size()}; }
    bool Empty() const { return Size() == 0; }

    // A copy of its own; text may be this string's own.
    void Assign(std::wstring_view text);
    // Text made by an XmlStorage (its length before it, a terminator after
    // it), which stays where it is for as long as this string refers to it.
    void Refer(std::wstring_view stored);
    void Clear();
    // Takes other's text, leaving it empty.
    void Take(XmlString& other)
    {
        if (&other == this)
            return;
        Release();
        m_bits = other.m_bits;
        other.m_bits = reinterpret_cast<std::uintptr_t>(kEmpty + 1);
    }

    // The length kept before a text; four billion characters at most.
    static void SetLength(wchar_t* text, std::size_t length);
    // The empty text, as Refer takes it.
    static std::wstring_view EmptyText() { return {kEmpty + 1, 0}; }

private:
    static constexpr std::uintptr_t kOwned = 1;
    static const wchar_t kEmpty[2];

    void Release();

    std::uintptr_t m_bits = reinterpret_cast<std::uintptr_t>(kEmpty + 1);
};
