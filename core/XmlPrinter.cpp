// Writing the tree out: four blanks of indentation per level, LF line ends,
// " />" for empty elements, an element whose only child is a text on one
// line. Every text goes through PutText, so no value is ever cut or taken
// as a format.
#include "core/VexFile.h"
#include "core/WideFormat.h"
#include "core/XmlDocument.h"

namespace {

void Indent(VexFile* file, int depth)
{
    static const std::wstring kLevel = L"    ";
    std::wstring blanks;
    for (int i = 0; i < depth; ++i)
        blanks += kLevel;
    file->PutText(blanks);
}

// Characters below 32 become hexadecimal references, the five markup
// characters their entities; '&' is always escaped, so a text that holds
// "&#x" reads back as written.
std::wstring Escape(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
        case L'"': out += L"&quot;"; break;
        case L'\'': out += L"&apos;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'&': out += L"&amp;"; break;
        default:
            if (c >= 0 && c < 32) {
                wchar_t reference[8];
                FormatWide(reference, 8, L"&#x%02X;", static_cast<unsigned>(c));
                out += reference;
            } else {
                out += c;
            }
        }
    }
    return out;
}

} // namespace

void XmlDocument::Print(VexFile* file, int) const
{
    for (const XmlNode* node = FirstChild(); node; node = node->NextSibling()) {
        node->Print(file, 0);
        file->PutText(L"\n");
    }
}

void XmlElement::Print(VexFile* file, int depth) const
{
    Indent(file, depth);
    file->PutText(L"<" + m_value);
    for (const XmlAttribute* a = m_attributes.First(); a; a = a->Next()) {
        file->PutText(L" ");
        a->Print(file, depth);
    }
    if (!m_firstChild) {
        file->PutText(L" />");
        return;
    }
    if (m_firstChild == m_lastChild && m_firstChild->ToText()) {
        file->PutText(L">");
        m_firstChild->Print(file, depth + 1);
        file->PutText(L"</" + m_value + L">");
        return;
    }
    file->PutText(L">");
    for (const XmlNode* child = m_firstChild; child; child = child->NextSibling()) {
        if (!child->ToText())
            file->PutText(L"\n");
        child->Print(file, depth + 1);
    }
    file->PutText(L"\n");
    Indent(file, depth);
    file->PutText(L"</" + m_value + L">");
}

void XmlAttribute::Print(VexFile* file, int) const
{
    const wchar_t* quote = m_value.find(L'"') == std::wstring::npos ? L"\"" : L"'";
    file->PutText(Escape(m_name) + L"=" + quote + Escape(m_value) + quote);
}

void XmlText::Print(VexFile* file, int depth) const
{
    if (!m_cdata) {
        file->PutText(Escape(m_value));
        return;
    }
    file->PutText(L"\n");
    Indent(file, depth);
    file->PutText(L"<![CDATA[" + m_value + L"]]>\n");
}

void XmlComment::Print(VexFile* file, int depth) const
{
    Indent(file, depth);
    file->PutText(L"<!--" + m_value + L"-->");
}

void XmlUnknown::Print(VexFile* file, int depth) const
{
    Indent(file, depth);
    file->PutText(L"<" + m_value + L">");
}

void XmlDeclaration::Print(VexFile* file, int) const
{
    std::wstring out = L"<?xml ";
    const std::pair<const wchar_t*, const std::wstring*> fields[] = {
        {L"version", &m_version}, {L"encoding", &m_encoding}, {L"standalone", &m_standalone}};
    for (const auto& [name, value] : fields)
        if (!value->empty())
            out += std::wstring(name) + L"=\"" + *value + L"\" ";
    file->PutText(out + L"?>");
}
