// A tree written out as one line of text for comparing trees in tests:
// kind letter, value, attributes and children, CDATA marked.
#pragma once

#include "core/xml/XmlDocument.h"

#include <string>

inline std::wstring DumpTree(const XmlNode* node)
{
    static const wchar_t kKinds[] = L"DECUTX";
    std::wstring out(1, kKinds[node->Type()]);
    out += L"'" + std::wstring(node->ValueText()) + L"'";
    if (const XmlElement* e = node->ToElement())
        for (const XmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
            out += L" " + std::wstring(a->NameText()) + L"='" + std::wstring(a->ValueText()) + L"'";
    if (const XmlText* t = node->ToText(); t && t->IsCData())
        out += L" cdata";
    if (node->Type() == XmlNode::Declaration) {
        const auto* d = static_cast<const XmlDeclaration*>(node);
        out += std::wstring(L" v='") + d->Version() + L"' e='" + d->Encoding() + L"' s='" + d->Standalone() + L"'";
    }
    if (node->FirstChild()) {
        out += L"[";
        for (const XmlNode* c = node->FirstChild(); c; c = c->NextSibling())
            out += DumpTree(c) + (c->NextSibling() ? L"," : L"");
        out += L"]";
    }
    return out;
}
