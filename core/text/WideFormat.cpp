/*
 * Formats wide text from typed arguments. Both entry points wrap their destination in a Sink and
 * run Format, which copies plain text, parses each conversion into a Spec, takes the next argument
 * and passes both to PutString or PutNumber. The argument's stored kind decides how it is read,
 * whatever the conversion says. Numbers go through swprintf with the C locale in force for the
 * whole run. Format ends in Sink::Finish, which terminates a fixed buffer.
 */
#include "core/text/WideFormat.h"

#include "core/text/CLocale.h"

#include <algorithm>
#include <cwchar>

// Reads the union through the member that matches the stored kind, so a mismatched conversion
// still gets a value: %d of 2.75 prints 2, and a text argument counts as 0.
long long FormatArg::asSigned() const
{
    switch (m_kind) {
    case Kind::Signed: return m_signed;
    case Kind::Unsigned:
    case Kind::Pointer: return static_cast<long long>(m_unsigned);
    case Kind::Double: return static_cast<long long>(m_double);
    default: return 0;
    }
}

unsigned long long FormatArg::asUnsigned() const
{
    switch (m_kind) {
    case Kind::Signed: {
        // Keep the argument's own width, as a 32-bit printf would.
        const unsigned long long v = static_cast<unsigned long long>(m_signed);
        // A 2-byte -1 is masked to FFFF and a 4-byte one to FFFFFFFF. Eight bytes take the other
        // branch because a shift by 64 is undefined.
        return m_bytes >= 8 ? v : v & ((1ULL << (8 * m_bytes)) - 1);
    }
    case Kind::Unsigned:
    case Kind::Pointer: return m_unsigned;
    case Kind::Double: return static_cast<unsigned long long>(m_double);
    default: return 0;
    }
}

double FormatArg::asDouble() const
{
    switch (m_kind) {
    case Kind::Double: return m_double;
    case Kind::Signed: return static_cast<double>(m_signed);
    case Kind::Unsigned:
    case Kind::Pointer: return static_cast<double>(m_unsigned);
    default: return 0.0;
    }
}

namespace {

// Output that either fills a fixed buffer (cut at capacity - 1) or grows a string.
class Sink {
public:
    Sink(wchar_t* buffer, std::size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}
    explicit Sink(std::wstring* out) : m_out(out) {}

    void Put(wchar_t c)
    {
        if (m_out) {
            m_out->push_back(c);
            return;
        }
        // Keeps one place free for the terminator: with capacity 4, three characters are stored
        // and the rest are dropped.
        if (m_length + 1 < m_capacity)
            m_buffer[m_length++] = c;
    }
    void Put(const wchar_t* s, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            Put(s[i]);
    }
    void Fill(wchar_t c, int n)
    {
        for (int i = 0; i < n; ++i)
            Put(c);
    }
    // Lets Format stop early once a fixed buffer can take no more; a string is never full.
    bool Full() const { return !m_out && m_length + 1 >= m_capacity; }
    // Needs a capacity of at least 1 for the terminator, which FormatWideArgs checks before it
    // builds the sink.
    std::size_t Finish()
    {
        if (m_out)
            return m_out->size();
        m_buffer[m_length] = L'\0';
        return m_length;
    }

private:
    wchar_t* m_buffer = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_length = 0;
    std::wstring* m_out = nullptr;
};

// One parsed conversion; -1 means that no width or precision was given, which differs from a
// precision of 0.
struct Spec {
    std::wstring flags;
    int width = -1;
    int precision = -1;
    wchar_t conversion = 0;
};

// Widths and precisions are capped so that one conversion always fits the
// scratch buffer below.
constexpr int kMaxField = 300;

int Clamp(int v)
{
    return std::min(v, kMaxField);
}

void PutPadded(Sink& sink, const Spec& spec, const wchar_t* text, std::size_t n)
{
    const int pad = spec.width > static_cast<int>(n) ? spec.width - static_cast<int>(n) : 0;
    const bool left = spec.flags.find(L'-') != std::wstring::npos;
    if (!left)
        sink.Fill(L' ', pad);
    sink.Put(text, n);
    if (left)
        sink.Fill(L' ', pad);
}

void PutString(Sink& sink, const Spec& spec, const FormatArg& arg)
{
    if (arg.kind() == FormatArg::Kind::Wide || arg.kind() == FormatArg::Kind::Narrow) {
        const bool wide = arg.kind() == FormatArg::Kind::Wide;
        const void* p = wide ? static_cast<const void*>(arg.wide()) : static_cast<const void*>(arg.narrow());
        if (!p) {
            PutPadded(sink, spec, L"(null)", 6);
            return;
        }
        // The whole length is measured before the precision cuts it, so the text must be
        // terminated even under "%.3ls".
        std::size_t n = wide ? std::wcslen(arg.wide()) : std::char_traits<char>::length(arg.narrow());
        if (spec.precision >= 0)
            n = std::min(n, static_cast<std::size_t>(spec.precision));
        if (wide) {
            PutPadded(sink, spec, arg.wide(), n);
            return;
        }
        // 8-bit text is Latin-1: each byte is its own character.
        std::wstring widened(n, L'\0');
        for (std::size_t i = 0; i < n; ++i)
            widened[i] = static_cast<unsigned char>(arg.narrow()[i]);
        PutPadded(sink, spec, widened.c_str(), n);
        return;
    }
    // A number or pointer under a string conversion prints this mark; its value is not used as an
    // address.
    PutPadded(sink, spec, L"(?)", 3);
}

// Rebuilds a narrow format for swprintf from the parsed parts. The length modifier is chosen here
// to match the 64-bit value that asSigned or asUnsigned returns, so "%hd" and "%d" both end up as
// "%lld".
void PutNumber(Sink& sink, const Spec& spec, const FormatArg& arg)
{
    std::wstring f = L"%" + spec.flags;
    if (spec.width >= 0)
        f += std::to_wstring(Clamp(spec.width));
    if (spec.precision >= 0)
        f += L"." + std::to_wstring(Clamp(spec.precision));
    // Holds the longest %f at the cap: a sign, 309 digits of the largest double, the point and 300
    // decimals make 611 characters.
    wchar_t scratch[1024];
    int n = -1;
    switch (spec.conversion) {
    case L'd':
    case L'i':
        f += L"lld";
        n = std::swprintf(scratch, std::size(scratch), f.c_str(), arg.asSigned());
        break;
    case L'u':
    case L'o':
    case L'x':
    case L'X':
        f += L"ll";
        f += spec.conversion;
        n = std::swprintf(scratch, std::size(scratch), f.c_str(), arg.asUnsigned());
        break;
    case L'p':
        f += L"p";
        n = std::swprintf(scratch, std::size(scratch), f.c_str(),
                          reinterpret_cast<void*>(static_cast<std::uintptr_t>(arg.asUnsigned())));
        break;
    case L'c': {
        const wchar_t c[1] = {static_cast<wchar_t>(arg.asUnsigned())};
        PutPadded(sink, spec, c, 1);
        return;
    }
    default:
        f += spec.conversion;
        n = std::swprintf(scratch, std::size(scratch), f.c_str(), arg.asDouble());
        break;
    }
    // A negative result means that swprintf failed; the conversion then prints nothing.
    if (n > 0)
        sink.Put(scratch, static_cast<std::size_t>(n));
}

std::size_t Format(Sink& sink, const wchar_t* format, const FormatArg* args, std::size_t count)
{
    // Finish still runs, so a null format leaves an empty, terminated buffer.
    if (!format)
        return sink.Finish();
    CLocaleScope cLocale;
    std::size_t next = 0;
    // Hands out the arguments in order, then null; a conversion left without one prints nothing.
    auto take = [&]() -> const FormatArg* { return next < count ? &args[next++] : nullptr; };
    const wchar_t* p = format;
    while (*p && !sink.Full()) {
        if (*p != L'%') {
            sink.Put(*p++);
            continue;
        }
        // Remembers the percent sign so that an unknown or unfinished conversion can be copied out
        // as written.
        const wchar_t* start = p++;
        if (*p == L'%') {
            sink.Put(L'%');
            ++p;
            continue;
        }
        Spec spec;
        // The test of *p is needed because wcschr also finds the terminator, and the loop would
        // run past the end.
        while (*p && std::wcschr(L"-+ #0", *p))
            spec.flags += *p++;
        if (*p == L'*') {
            const FormatArg* a = take();
            spec.width = a ? static_cast<int>(a->asSigned()) : -1;
            // As in printf, a negative width from an argument means left-aligned: -5 becomes the
            // '-' flag and width 5.
            if (spec.width < 0 && a) {
                spec.flags += L'-';
                spec.width = -spec.width;
            }
            ++p;
        } else {
            // The cap inside the loop keeps a long run of digits from overflowing int. In "%08X"
            // the 0 has already been taken as a flag, so the width is 8.
            for (; *p >= L'0' && *p <= L'9'; ++p)
                spec.width = std::min(std::max(spec.width, 0) * 10 + (*p - L'0'), 100000);
        }
        if (*p == L'.') {
            ++p;
            // A point with no digits after it means precision 0.
            spec.precision = 0;
            if (*p == L'*') {
                const FormatArg* a = take();
                // A negative precision counts as none, since its users test for >= 0.
                spec.precision = a ? static_cast<int>(a->asSigned()) : -1;
                ++p;
            } else {
                for (; *p >= L'0' && *p <= L'9'; ++p)
                    spec.precision = std::min(spec.precision * 10 + (*p - L'0'), 100000);
            }
        }
        // Length modifiers follow the argument's real type, not the format.
        while (*p && std::wcschr(L"hlLqjzt", *p))
            ++p;
        // Skips I, I64 and I32 as well; the digits would otherwise be taken for the conversion.
        if (p[0] == L'I') {
            ++p;
            if ((p[0] == L'6' && p[1] == L'4') || (p[0] == L'3' && p[1] == L'2'))
                p += 2;
        }
        spec.conversion = *p;
        // The format ended inside a conversion; going on would step past its terminator.
        if (!spec.conversion) {
            sink.Put(start, static_cast<std::size_t>(p - start));
            break;
        }
        ++p;
        switch (spec.conversion) {
        case L's':
        case L'S':
            if (const FormatArg* a = take())
                PutString(sink, spec, *a);
            break;
        case L'n':
            // Uses up the argument so that the later conversions keep theirs.
            take();
            break;
        case L'd': case L'i': case L'u': case L'o': case L'x': case L'X': case L'p': case L'c':
        case L'e': case L'E': case L'f': case L'F': case L'g': case L'G': case L'a': case L'A':
            if (const FormatArg* a = take())
                PutNumber(sink, spec, *a);
            break;
        default:
            // Not a conversion: the text stands as written.
            sink.Put(start, static_cast<std::size_t>(p - start));
            break;
        }
    }
    return sink.Finish();
}

} // namespace

std::size_t FormatWideArgs(wchar_t* buffer, std::size_t capacity, const wchar_t* format,
                           const FormatArg* args, std::size_t count)
{
    if (!buffer || capacity == 0)
        return 0;
    Sink sink(buffer, capacity);
    return Format(sink, format, args, count);
}

std::wstring FormatWideStringArgs(const wchar_t* format, const FormatArg* args, std::size_t count)
{
    std::wstring out;
    Sink sink(&out);
    Format(sink, format, args, count);
    return out;
}
