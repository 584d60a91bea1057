// Reading text into the tree: a forgiving recursive-descent reader. It takes
// unquoted attribute values, condenses white space in text, decodes the five
// predefined entities and numeric character references, and stops at the
// first error, which the document keeps.
#include "core/text/TextConversions.h"
#include "core/xml/XmlDocument.h"
#include "core/xml/XmlParsingData.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <cwchar>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The C locale's white space.
bool IsWhite(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

// Letters of the C locale, and every character beyond ASCII.
bool IsLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || static_cast<std::uint32_t>(c) > 126;
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

bool IsNameStart(wchar_t c)
{
    return IsLetter(c) || c == L'_';
}

bool IsNameChar(wchar_t c)
{
    return IsLetter(c) || IsDigit(c) || c == L'-' || c == L'.' || c == L':' || c == L'_';
}

// The position of the first character that is no white space (the
// terminator at the end of the text).
const wchar_t* Skip(const wchar_t* p)
{
    while (*p && IsWhite(*p))
        ++p;
    return p;
}

wchar_t Lower(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool StartsWith(const wchar_t* p, const wchar_t* marker, bool ignoreCase = false)
{
    for (; *marker; ++p, ++marker) {
        if (!*p)
            return false;
        if (ignoreCase ? Lower(*p) != Lower(*marker) : *p != *marker)
            return false;
    }
    return true;
}

// The name at p; empty when no name begins there.
std::wstring_view ReadName(const wchar_t* p)
{
    if (!IsNameStart(*p))
        return {};
    const wchar_t* start = p;
    while (IsNameChar(*p))
        ++p;
    return {start, static_cast<std::size_t>(p - start)};
}

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// A numeric reference's digits up to ';'. Null when a digit is missing or
// wrong, the ';' is missing, or the code is beyond Unicode.
const wchar_t* ReadNumericReference(const wchar_t* p, int base, wchar_t& out)
{
    std::uint32_t code = 0;
    const wchar_t* start = p;
    for (; *p != L';'; ++p) {
        const int digit = base == 16 ? HexDigit(*p) : (IsDigit(*p) ? *p - L'0' : -1);
        if (digit < 0)
            return nullptr;
        code = code * base + digit;
        if (code > 0x10FFFF)
            return nullptr;
    }
    if (p == start)
        return nullptr;
    out = static_cast<wchar_t>(code);
    return p + 1;
}

struct Entity {
    const wchar_t* text;
    std::size_t length;
    wchar_t character;
};

constexpr Entity kEntities[] = {
    {L"&amp;", 5, L'&'}, {L"&lt;", 4, L'<'}, {L"&gt;", 4, L'>'}, {L"&quot;", 6, L'"'}, {L"&apos;", 6, L'\''},
};

// One character at p, references decoded; null on a malformed numeric reference.
const wchar_t* ReadChar(const wchar_t* p, wchar_t& out)
{
    if (*p != L'&') {
        out = *p;
        return p + 1;
    }
    if (p[1] == L'#') {
        if (p[2] == L'x')
            return ReadNumericReference(p + 3, 16, out);
        return ReadNumericReference(p + 2, 10, out);
    }
    for (const Entity& e : kEntities) {
        if (std::wcsncmp(p, e.text, e.length) == 0) {
            out = e.character;
            return p + e.length;
        }
    }
    out = L'&'; // a lone ampersand stands for itself
    return p + 1;
}

enum class Trim { No, Yes };
enum class AtEnd { Consume, Keep };

// Characters written into room made for them. What is read is never longer
// than what is written (references and runs of white space only shrink), so
// room for the written text up to its end marker is enough; the bound is
// kept all the same, so that no input can write past it.
class TextOut {
public:
    TextOut(wchar_t* start, std::size_t room) : m_start(start), m_at(start), m_end(start + room) {}

    void Put(wchar_t c)
    {
        if (m_at < m_end)
            *m_at++ = c;
    }
    void Put(const wchar_t* from, const wchar_t* to)
    {
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(to - from),
                                                        static_cast<std::size_t>(m_end - m_at));
        std::wmemcpy(m_at, from, count);
        m_at += count;
    }
    std::size_t Used() const { return static_cast<std::size_t>(m_at - m_start); }

private:
    wchar_t* m_start;
    wchar_t* m_at;
    wchar_t* m_end;
};

// Reads into out up to the end marker. With trimming, leading and trailing
// white space goes and each inner run becomes one blank; white space is
// judged as written, so a reference to a line feed stays a line feed. The
// position after the marker (at it with AtEnd::Keep), the end of the text
// when the marker never comes, or null on a malformed reference.
const wchar_t* ReadTextPieces(const wchar_t* p, TextOut& out, Trim trim, const wchar_t* end, AtEnd atEnd)
{
    const wchar_t first = end[0];
    const bool trimming = trim == Trim::Yes;
    if (trimming)
        p = Skip(p);
    while (*p && !(*p == first && StartsWith(p, end))) {
        if (trimming && IsWhite(*p)) {
            const wchar_t* next = Skip(p);
            if (*next && !StartsWith(next, end))
                out.Put(L' ');
            p = next;
            continue;
        }
        if (*p == L'&') {
            wchar_t c;
            p = ReadChar(p, c);
            if (!p)
                return nullptr;
            out.Put(c);
            continue;
        }
        // A run of plain characters goes in at once.
        const wchar_t* run = p;
        while (*p && *p != L'&' && *p != first && !(trimming && IsWhite(*p)))
            ++p;
        if (p == run)
            ++p;
        out.Put(run, p);
    }
    if (*p && atEnd == AtEnd::Consume)
        p += std::wcslen(end);
    return p;
}

// The storage of the document being read; null when a node is read on its
// own, and keeps its texts itself.
XmlStorage* StorageOf(XmlParsingData* data)
{
    return data && data->document ? &data->document->Storage() : nullptr;
}

// A tag or attribute name: the document keeps each distinct one once.
void StoreName(XmlString& target, std::wstring_view name, XmlParsingData* data)
{
    if (XmlStorage* storage = StorageOf(data))
        target.Refer(storage->Intern(name));
    else
        target.Assign(name);
}

void StoreCopy(XmlString& target, std::wstring_view text, XmlParsingData* data)
{
    if (XmlStorage* storage = StorageOf(data))
        target.Refer(storage->Keep(text));
    else
        target.Assign(text);
}

// A quoted value of at least this many characters is left in place when it can be.
constexpr std::size_t kInPlaceChars = 256;

// A long quoted value without references, read from a text the document
// owns, is left where it is: its opening quote becomes its length and its
// closing quote its terminator, so that a value of many megabytes is not held
// twice. Its rows and columns are counted first; the two characters that
// change count as any character would (a length of 256 or more is no line
// feed or tab). Null when the value is not such a one.
const wchar_t* ReadInPlace(const wchar_t* quote, XmlString& target, XmlParsingData* data)
{
    if (!data || !data->ownText || !data->document)
        return nullptr;
    const wchar_t* start = quote + 1;
    const wchar_t* close = std::wcschr(start, *quote);
    if (!close)
        return nullptr;
    const auto size = static_cast<std::size_t>(close - start);
    if (size < kInPlaceChars || std::wmemchr(start, L'&', size))
        return nullptr;
    data->Stamp(close + 1);
    auto* text = const_cast<wchar_t*>(start);
    XmlString::SetLength(text, size);
    text[size] = L'\0';
    target.Refer({text, size});
    data->document->Storage().KeepInput();
    return close + 1;
}

// ReadTextPieces into target, the text kept once at its length: written
// straight into the document's storage (a long text grown piece by piece
// would hold up to twice its length, and a copy would hold it twice).
const wchar_t* ReadText(const wchar_t* p, XmlString& target, Trim trim, const wchar_t* end, XmlParsingData* data,
                        AtEnd atEnd = AtEnd::Consume)
{
    const wchar_t* stop = std::wcsstr(p, end);
    const std::size_t most = stop ? static_cast<std::size_t>(stop - p) : std::wcslen(p);
    if (XmlStorage* storage = StorageOf(data)) {
        wchar_t* start = storage->Reserve(most);
        TextOut out(start, most);
        p = ReadTextPieces(p, out, trim, end, atEnd);
        target.Refer(storage->Commit(start, out.Used()));
        return p;
    }
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[most + 1]);
    TextOut out(buffer.get(), most);
    p = ReadTextPieces(p, out, trim, end, atEnd);
    target.Assign({buffer.get(), out.Used()});
    return p;
}

// Restores the nesting depth when an element's parse ends.
class DepthGuard {
public:
    explicit DepthGuard(XmlParsingData& data) : m_data(data) { ++m_data.depth; }
    ~DepthGuard() { --m_data.depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    XmlParsingData& m_data;
};

void Fail(XmlNode* node, XmlErrorId id, const wchar_t* p, XmlParsingData* data)
{
    if (XmlDocument* document = node->GetDocument())
        document->SetError(id, p, data);
}

// The names of one element's attributes, to find a repeated one in constant
// time: an element may carry many thousands of attributes. A flat table, at
// most half full, of slots of eight bytes (a name's hash and its attribute's
// place in the list read so far), so that a look-up reads one or two
// neighbouring slots instead of a chain of scattered nodes.
class AttributeNames {
public:
    // Starts loading the slot where `name` will be looked for. Past some ten
    // thousand names the table outgrows the processor's cache, and a look-up
    // would otherwise wait for memory at every attribute; announced before
    // the attribute is read, the load overlaps the reading.
    void Expect(std::wstring_view name) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[Hash(name) & (m_slots.size() - 1)]);
    }

    // The attribute read earlier under the name of `attribute`; otherwise
    // null, and `attribute` is added. Only pointers are kept: the element
    // owns its attributes.
    XmlAttribute* FindOrAdd(XmlAttribute* attribute)
    {
        if ((m_read.size() + 1) * 2 > m_slots.size())
            Grow();
        const std::wstring_view name = attribute->NameText();
        const std::uint32_t hash = Hash(name);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.place == 0) {
                m_read.push_back(attribute);
                slot = {hash, static_cast<std::uint32_t>(m_read.size())};
                return nullptr;
            }
            if (slot.hash == hash && name == m_read[slot.place - 1]->NameText())
                return m_read[slot.place - 1];
        }
    }

    void Clear()
    {
        m_slots = {};
        m_read = {};
    }

private:
    static std::uint32_t Hash(std::wstring_view name)
    {
        return static_cast<std::uint32_t>(std::hash<std::wstring_view>{}(name));
    }

    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t place = 0; // 1 + the attribute's index in m_read; 0 when free
    };

    void Grow()
    {
        std::vector<Slot> old(std::max<std::size_t>(16, m_slots.size() * 2));
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.place == 0)
                continue;
            std::size_t i = slot.hash & mask;
            while (m_slots[i].place != 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots; // a power of two long
    std::vector<XmlAttribute*> m_read;
};

} // namespace

// --- locations ---

XmlParsingData::XmlParsingData(const wchar_t* start, int tabSize)
    : m_start(start), m_end(start ? start + std::wcslen(start) : nullptr), m_at(start),
      m_tabSize(tabSize > 0 ? tabSize : 1)
{
}

void XmlParsingData::Stamp(const wchar_t* p)
{
    if (!p || !m_start)
        return;
    if (p < m_at) {
        m_at = m_start;
        m_row = 1;
        m_column = 1;
    }
    for (const wchar_t* end = p < m_end ? p : m_end; m_at < end; ++m_at) {
        const wchar_t c = *m_at;
        if (c == L'\n' || (c == L'\r' && m_at[1] != L'\n')) {
            ++m_row;
            m_column = 1;
        } else if (c == L'\t') {
            m_column = ((m_column - 1) / m_tabSize + 1) * m_tabSize + 1;
        } else if (c != L'\r') {
            ++m_column;
        }
    }
}

// --- the document ---

const wchar_t* XmlDocument::Parse(const wchar_t* text, XmlParsingData* data, XmlEncoding encoding)
{
    // Nothing refers to the storage while the document holds no node.
    if (!FirstChild())
        m_storage.Clear();
    return ParseText(text, data, encoding);
}

const wchar_t* XmlDocument::ParseText(const wchar_t* text, XmlParsingData* data, XmlEncoding encoding)
{
    ClearError();
    if (!text || !*text) {
        SetError(XmlErrorDocumentEmpty, nullptr, nullptr);
        return nullptr;
    }
    // Made only when needed: it measures the whole text.
    std::optional<XmlParsingData> local;
    if (!data)
        data = &local.emplace(text, TabSize());
    data->document = this;
    SetLocation(data, text);
    const wchar_t* p = Skip(text);
    try {
        while (*p) {
            XmlNode* node = Identify(p, data, encoding);
            if (!node)
                break;
            LinkEndChild(node);
            const wchar_t* next = node->Parse(p, data, encoding);
            if (!next) {
                // Every construct records its own error; this one is a safety net.
                SetError(XmlErrorGeneral, p, data);
                return nullptr;
            }
            if (encoding == XmlEncodingUnknown && node->Type() == Declaration) {
                std::wstring declared = static_cast<XmlDeclaration*>(node)->Encoding();
                ToLowerCase(declared);
                if (!declared.empty())
                    encoding = (declared == L"utf-8" || declared == L"utf8") ? XmlEncodingUtf8 : XmlEncodingLegacy;
            }
            p = Skip(next);
        }
    } catch (const std::bad_alloc&) {
        SetError(XmlErrorOutOfMemory, nullptr, nullptr);
        return nullptr;
    }
    if (FirstChild())
        return p;
    SetError(XmlErrorDocumentEmpty, nullptr, nullptr);
    return nullptr;
}

XmlNode* XmlNode::Identify(const wchar_t* p, XmlParsingData* data, XmlEncoding)
{
    p = Skip(p);
    if (*p != L'<')
        return nullptr;
    XmlStorage* storage = StorageOf(data);
    XmlNode* node;
    if (StartsWith(p, L"<?xml", true)) {
        node = Make<XmlDeclaration>(storage);
    } else if (StartsWith(p, L"<!--")) {
        node = Make<XmlComment>(storage);
    } else if (StartsWith(p, L"<![CDATA[")) {
        auto* text = Make<XmlText>(storage);
        if (text)
            text->SetCData(true);
        node = text;
    } else if (StartsWith(p, L"<!")) {
        node = Make<XmlUnknown>(storage);
    } else if (IsNameStart(p[1])) {
        node = Make<XmlElement>(storage);
    } else {
        node = Make<XmlUnknown>(storage);
    }
    if (!node) {
        Fail(this, XmlErrorOutOfMemory, p, nullptr);
        return nullptr;
    }
    node->m_parent = this;
    return node;
}

// --- elements ---

const wchar_t* XmlElement::Parse(const wchar_t* p, XmlParsingData* data, XmlEncoding encoding)
{
    std::optional<XmlParsingData> local;
    if (!data) {
        data = &local.emplace(p, 4);
        data->document = GetDocument();
    }
    DepthGuard depth(*data);
    p = Skip(p);
    if (*p != L'<') {
        Fail(this, XmlErrorElement, p, data);
        return nullptr;
    }
    SetLocation(data, p);
    if (data->depth > XmlParsingData::kMaxDepth) {
        Fail(this, XmlErrorElement, p, data);
        return nullptr;
    }
    p = Skip(p + 1);
    const std::wstring_view name = ReadName(p);
    if (name.empty()) {
        Fail(this, XmlErrorElementName, p, data);
        return nullptr;
    }
    StoreName(m_value, name, data);
    p += name.size();
    AttributeNames names;
    XmlAttribute* last = nullptr;

    for (;;) {
        if (!*p) {
            // The text ended inside the start tag.
            Fail(this, XmlErrorEndOfInput, p, data);
            return nullptr;
        }
        p = Skip(p);
        if (!*p) {
            Fail(this, XmlErrorAttributes, p, data);
            return nullptr;
        }
        if (*p == L'/') {
            if (p[1] == L'>')
                return p + 2;
            Fail(this, XmlErrorEmptyTag, p, data);
            return nullptr;
        }
        if (*p == L'>') {
            names.Clear();
            p = ReadContent(p + 1, data, encoding);
            if (!p)
                return nullptr;
            // "</" is there; the name and '>' must follow.
            if (std::wcsncmp(p + 2, name.data(), name.size()) == 0 && p[2 + name.size()] == L'>')
                return p + 3 + name.size();
            Fail(this, XmlErrorEndTag, p, data);
            return nullptr;
        }
        const wchar_t* nameEnd = p;
        while (IsNameChar(*nameEnd))
            ++nameEnd;
        names.Expect({p, static_cast<std::size_t>(nameEnd - p)});
        XmlAttribute* attribute = MakeAttribute({}, {}, StorageOf(data));
        if (!attribute) {
            Fail(this, XmlErrorOutOfMemory, p, data);
            return nullptr;
        }
        const wchar_t* next = attribute->Parse(p, data, encoding);
        if (!next || !*next) {
            Fail(this, XmlErrorElement, p, data);
            DestroyAttribute(attribute);
            return nullptr;
        }
        if (XmlAttribute* earlier = names.FindOrAdd(attribute)) {
            // The later value wins, and the element is in error.
            earlier->SetValue(attribute->ValueText());
            DestroyAttribute(attribute);
            Fail(this, XmlErrorAttributes, p, data);
            return nullptr;
        }
        m_attributes.AddAfter(last, attribute);
        last = attribute;
        p = next;
    }
}

// The content after the start tag, up to the "</" that ends it.
const wchar_t* XmlElement::ReadContent(const wchar_t* p, XmlParsingData* data, XmlEncoding encoding)
{
    for (;;) {
        p = Skip(p);
        if (!*p) {
            Fail(this, XmlErrorElementValue, p, data);
            return nullptr;
        }
        if (StartsWith(p, L"</"))
            return p;
        if (*p == L'<') {
            XmlNode* node = Identify(p, data, encoding);
            if (!node)
                return nullptr;
            LinkEndChild(node);
            const wchar_t* next = node->Parse(p, data, encoding);
            if (!next) {
                Fail(this, XmlErrorElementValue, p, data);
                return nullptr;
            }
            p = next;
            continue;
        }
        // Read first and made only when it holds something: most texts
        // between elements are white space that reads as nothing.
        XmlText read;
        Adopt(&read);
        const wchar_t* next = read.Parse(p, data, encoding);
        if (!read.ValueText().empty()) {
            XmlText* text = Make<XmlText>(StorageOf(data));
            if (!text) {
                Fail(this, XmlErrorOutOfMemory, p, data);
                return nullptr;
            }
            read.MoveParsedTo(*text);
            LinkEndChild(text);
        }
        if (!next) {
            Fail(this, XmlErrorElementValue, p, data);
            return nullptr;
        }
        p = next;
    }
}

// --- attributes ---

const wchar_t* XmlAttribute::Parse(const wchar_t* p, XmlParsingData* data, XmlEncoding)
{
    auto fail = [&](const wchar_t* at) -> const wchar_t* {
        if (data && data->document)
            data->document->SetError(XmlErrorAttributes, at, data);
        return nullptr;
    };
    p = Skip(p);
    if (!*p)
        return nullptr;
    SetLocation(data, p);
    const std::wstring_view name = ReadName(p);
    if (name.empty() || !p[name.size()])
        return fail(p);
    StoreName(m_name, name, data);
    p = Skip(p + name.size());
    if (*p != L'=')
        return fail(p);
    p = Skip(p + 1);
    if (!*p)
        return fail(p);
    if (*p == L'\'' || *p == L'"') {
        if (const wchar_t* next = ReadInPlace(p, m_value, data))
            return next;
        return ReadText(p + 1, m_value, Trim::No, *p == L'"' ? L"\"" : L"'", data);
    }
    // Unquoted: taken as written, up to white space, '/' or '>'.
    const wchar_t* start = p;
    while (*p && !IsWhite(*p) && *p != L'/' && *p != L'>')
        ++p;
    StoreCopy(m_value, {start, static_cast<std::size_t>(p - start)}, data);
    return p;
}

// --- texts, comments, unknown markup, declarations ---

const wchar_t* XmlText::Parse(const wchar_t* p, XmlParsingData* data, XmlEncoding)
{
    m_value.Clear();
    SetLocation(data, p);
    if (!m_cdata)
        return ReadText(p, m_value, Trim::Yes, L"<", data, AtEnd::Keep);
    if (!StartsWith(p, L"<![CDATA[")) {
        Fail(this, XmlErrorCData, p, data);
        return nullptr;
    }
    p += 9;
    const wchar_t* start = p;
    while (*p && !StartsWith(p, L"]]>"))
        ++p;
    StoreCopy(m_value, {start, static_cast<std::size_t>(p - start)}, data);
    return *p ? p + 3 : p;
}

const wchar_t* XmlComment::Parse(const wchar_t* p, XmlParsingData* data, XmlEncoding)
{
    p = Skip(p);
    SetLocation(data, p);
    if (!StartsWith(p, L"<!--")) {
        Fail(this, XmlErrorComment, p, data);
        return nullptr;
    }
    const wchar_t* next = ReadText(p + 4, m_value, Trim::No, L"-->", data);
    if (!next)
        Fail(this, XmlErrorComment, p, data);
    return next;
}

const wchar_t* XmlUnknown::Parse(const wchar_t* p, XmlParsingData* data, XmlEncoding)
{
    p = Skip(p);
    SetLocation(data, p);
    if (*p != L'<') {
        Fail(this, XmlErrorUnknown, p, data);
        return nullptr;
    }
    ++p;
    const wchar_t* start = p;
    while (*p && *p != L'>')
        ++p;
    StoreCopy(m_value, {start, static_cast<std::size_t>(p - start)}, data);
    return *p ? p + 1 : p;
}

const wchar_t* XmlDeclaration::Parse(const wchar_t* p, XmlParsingData* data, XmlEncoding encoding)
{
    p = Skip(p);
    SetLocation(data, p);
    if (!StartsWith(p, L"<?xml", true)) {
        Fail(this, XmlErrorDeclaration, p, data);
        return nullptr;
    }
    m_version.clear();
    m_encoding.clear();
    m_standalone.clear();
    p += 5;
    while (*p) {
        if (*p == L'>')
            return p + 1;
        p = Skip(p);
        std::wstring* field = nullptr;
        if (StartsWith(p, L"version", true))
            field = &m_version;
        else if (StartsWith(p, L"encoding", true))
            field = &m_encoding;
        else if (StartsWith(p, L"standalone", true))
            field = &m_standalone;
        if (field) {
            XmlAttribute attribute;
            const wchar_t* next = attribute.Parse(p, data, encoding);
            if (!next) {
                Fail(this, XmlErrorDeclaration, p, data);
                return nullptr;
            }
            field->assign(attribute.ValueText());
            p = next;
            continue;
        }
        while (*p && !IsWhite(*p) && *p != L'>')
            ++p;
    }
    return p; // the text ended inside the declaration
}
