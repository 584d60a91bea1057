// Writing the tree out: four blanks of indentation per level (up to 16
// levels), LF line ends, " />" for empty elements, an element whose only
// child is a text on one line. Every text goes through PutText, so no value
// is ever cut or taken as a format.
//
// The nodes append their text to one buffer, which is reused: it goes to the
// file whenever it has grown past a large piece, so printing a document costs
// a few large writes and no allocation per node.
#include "core/files/VexFile.h"
#include "core/xml/XmlDocument.h"

#include <string>
#include <string_view>

class XmlOutput {
public:
    explicit XmlOutput(VexFile* file) : m_file(file) { m_text.reserve(kPiece + kPiece / 4); }
    XmlOutput(const XmlOutput&) = delete;
    XmlOutput& operator=(const XmlOutput&) = delete;

    void Put(wchar_t c) { m_text.push_back(c); }
    void Put(const wchar_t* text) { m_text.append(text); }
    void Put(std::wstring_view text) { m_text.append(text); }
    // Indentation stops growing at kMaxIndent levels: every line of a deeper
    // element would otherwise carry four blanks per level, and a file of deep
    // nesting would be written many times larger than it was read.
    void Indent(int depth)
    {
        if (depth > 0)
            m_text.append(static_cast<std::size_t>(depth < kMaxIndent ? depth : kMaxIndent) * 4, L' ');
    }
    // Characters below 32 become hexadecimal references, the five markup
    // characters their entities; '&' is always escaped, so a text that holds
    // "&#x" reads back as written.
    void PutEscaped(std::wstring_view text)
    {
        static const wchar_t kHex[] = L"0123456789ABCDEF";
        for (wchar_t c : text) {
            switch (c) {
            case L'"': m_text.append(L"&quot;"); break;
            case L'\'': m_text.append(L"&apos;"); break;
            case L'<': m_text.append(L"&lt;"); break;
            case L'>': m_text.append(L"&gt;"); break;
            case L'&': m_text.append(L"&amp;"); break;
            default:
                if (c >= 0 && c < 32) {
                    const wchar_t reference[] = {L'&', L'#', L'x', kHex[c >> 4], kHex[c & 15], L';'};
                    m_text.append(reference, 6);
                } else {
                    m_text.push_back(c);
                }
            }
        }
    }
    // Called between nodes: a full buffer goes to the file.
    void Step()
    {
        if (m_text.size() >= kPiece)
            Flush();
    }
    void Flush()
    {
        if (m_file)
            m_file->PutText(m_text);
        m_text.clear();
    }

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    static constexpr int kMaxIndent = 16;

    VexFile* m_file;
    std::wstring m_text;
};

void XmlBase::Print(VexFile* file, int depth) const
{
    XmlOutput out(file);
    PrintTo(out, depth);
    out.Flush();
}

void XmlDocument::PrintTo(XmlOutput& out, int) const
{
    for (const XmlNode* node = FirstChild(); node; node = node->NextSibling()) {
        node->PrintTo(out, 0);
        out.Put(L'\n');
        out.Step();
    }
}

void XmlElement::PrintTo(XmlOutput& out, int depth) const
{
    out.Indent(depth);
    out.Put(L'<');
    out.Put(m_value.View());
    for (const XmlAttribute* a = m_attributes.First(); a; a = a->Next()) {
        out.Put(L' ');
        a->PrintTo(out, depth);
    }
    if (!m_firstChild) {
        out.Put(L" />");
        return;
    }
    if (!m_firstChild->NextSibling() && m_firstChild->ToText()) {
        out.Put(L'>');
        m_firstChild->PrintTo(out, depth + 1);
        out.Put(L"</");
        out.Put(m_value.View());
        out.Put(L'>');
        return;
    }
    out.Put(L'>');
    for (const XmlNode* child = m_firstChild; child; child = child->NextSibling()) {
        if (!child->ToText())
            out.Put(L'\n');
        child->PrintTo(out, depth + 1);
        out.Step();
    }
    out.Put(L'\n');
    out.Indent(depth);
    out.Put(L"</");
    out.Put(m_value.View());
    out.Put(L'>');
}

void XmlAttribute::PrintTo(XmlOutput& out, int) const
{
    const wchar_t quote = m_value.View().find(L'"') == std::wstring_view::npos ? L'"' : L'\'';
    out.PutEscaped(m_name.View());
    out.Put(L'=');
    out.Put(quote);
    out.PutEscaped(m_value.View());
    out.Put(quote);
}

void XmlText::PrintTo(XmlOutput& out, int depth) const
{
    if (!m_cdata) {
        out.PutEscaped(m_value.View());
        return;
    }
    out.Put(L'\n');
    out.Indent(depth);
    out.Put(L"<![CDATA[");
    out.Put(m_value.View());
    out.Put(L"]]>\n");
}

void XmlComment::PrintTo(XmlOutput& out, int depth) const
{
    out.Indent(depth);
    out.Put(L"<!--");
    out.Put(m_value.View());
    out.Put(L"-->");
}

void XmlUnknown::PrintTo(XmlOutput& out, int depth) const
{
    out.Indent(depth);
    out.Put(L'<');
    out.Put(m_value.View());
    out.Put(L'>');
}

void XmlDeclaration::PrintTo(XmlOutput& out, int) const
{
    out.Put(L"<?xml ");
    const std::pair<const wchar_t*, const std::wstring*> fields[] = {
        {L"version", &m_version}, {L"encoding", &m_encoding}, {L"standalone", &m_standalone}};
    for (const auto& [name, value] : fields) {
        if (value->empty())
            continue;
        out.Put(name);
        out.Put(L"=\"");
        out.Put(*value);
        out.Put(L"\" ");
    }
    out.Put(L"?>");
}
