// printf-style formatting into a caller's buffer, in the C locale whatever
// the process locale is. The formats are the ones the traces, messages and
// file texts of this program use ("%ls", "%d", "%08X", "%f", "%3.3f", ...);
// the arguments are typed, so that:
//   - "%s", "%S" and "%ls" print a wide string, "%hs" (or a narrow argument
//     under "%s") an 8-bit one, taken as Latin-1;
//   - "%X" and "%x" with a pointer argument print the whole pointer;
//   - length modifiers (h, l, ll, z, I64) follow the argument, not the format;
//   - output that does not fit is cut at capacity - 1, always terminated;
//   - "%n" prints nothing and writes nothing.
// Outside text is never a format: pass it as an argument of "%ls".
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Double, Wide, Narrow, Pointer };

    template <class I>
        requires(std::is_integral_v<I> && std::is_signed_v<I>)
    FormatArg(I v) : m_kind(Kind::Signed), m_bytes(sizeof(I)), m_signed(v) {}
    template <class U>
        requires(std::is_integral_v<U> && std::is_unsigned_v<U>)
    FormatArg(U v) : m_kind(Kind::Unsigned), m_bytes(sizeof(U)), m_unsigned(v) {}
    FormatArg(bool v) : m_kind(Kind::Signed), m_signed(v ? 1 : 0) {}
    FormatArg(wchar_t c) : m_kind(Kind::Unsigned), m_unsigned(static_cast<std::uint32_t>(c)) {}
    template <class E>
        requires std::is_enum_v<E>
    FormatArg(E v) : FormatArg(static_cast<std::underlying_type_t<E>>(v)) {}
    FormatArg(double v) : m_kind(Kind::Double), m_double(v) {}
    FormatArg(float v) : m_kind(Kind::Double), m_double(v) {}
    FormatArg(long double v) : m_kind(Kind::Double), m_double(static_cast<double>(v)) {}
    FormatArg(const wchar_t* s) : m_kind(Kind::Wide), m_wide(s) {}
    FormatArg(wchar_t* s) : m_kind(Kind::Wide), m_wide(s) {}
    FormatArg(const std::wstring& s) : m_kind(Kind::Wide), m_wide(s.c_str()) {}
    FormatArg(const wxString& s) : m_kind(Kind::Wide), m_wide(s.wc_str()) {}
    FormatArg(const char* s) : m_kind(Kind::Narrow), m_narrow(s) {}
    FormatArg(char* s) : m_kind(Kind::Narrow), m_narrow(s) {}
    FormatArg(const std::string& s) : m_kind(Kind::Narrow), m_narrow(s.c_str()) {}
    FormatArg(const void* p)
        : m_kind(Kind::Pointer), m_bytes(sizeof(void*)), m_unsigned(reinterpret_cast<std::uintptr_t>(p))
    {
    }
    FormatArg(std::nullptr_t) : m_kind(Kind::Pointer), m_bytes(sizeof(void*)), m_unsigned(0) {}

    Kind kind() const { return m_kind; }
    // Size of the integer argument: "%X" of a 32-bit -1 prints 8 digits.
    int bytes() const { return m_bytes; }
    long long asSigned() const;
    unsigned long long asUnsigned() const;
    double asDouble() const;
    const wchar_t* wide() const { return m_wide; }
    const char* narrow() const { return m_narrow; }

private:
    Kind m_kind;
    int m_bytes = 4;
    union {
        long long m_signed;
        unsigned long long m_unsigned;
        double m_double;
        const wchar_t* m_wide;
        const char* m_narrow;
    };
};

// Formats into buffer (capacity characters, capacity >= 1); returns the number
// of characters written, not counting the terminator.
std::size_t FormatWideArgs(wchar_t* buffer, std::size_t capacity, const wchar_t* format,
                           const FormatArg* args, std::size_t count);

template <class... A>
std::size_t FormatWide(wchar_t* buffer, std::size_t capacity, const wchar_t* format, const A&... args)
{
    const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)..., FormatArg(0)};
    return FormatWideArgs(buffer, capacity, format, list, sizeof...(A));
}

// The same into a string, with no length limit.
std::wstring FormatWideStringArgs(const wchar_t* format, const FormatArg* args, std::size_t count);

template <class... A> std::wstring FormatWideString(const wchar_t* format, const A&... args)
{
    const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)..., FormatArg(0)};
    return FormatWideStringArgs(format, list, sizeof...(A));
}
