/*
 * Builds, searches, copies and frees the XML tree. Children hang in a chain that ends in null
 * through m_next, while the first child's m_previous points at the last child; LinkEndChild sets
 * this up and Clear takes it down. Each node's m_stored flag says whether its memory belongs to
 * the document's storage or to the heap, and an element's attributes follow the flag of their
 * element. The searches are written once for const trees, and the other overloads forward to them.
 */
#include "core/xml/XmlNode.h"

#include "core/text/CLocale.h"
#include "core/text/WideFormat.h"
#include "core/xml/XmlDocument.h"
#include "core/xml/XmlParsingData.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <new>

void XmlBase::SetLocation(XmlParsingData* data, const wchar_t* p)
{
    if (!data || !p)
        return;
    // Stamp brings the parse's row and column to p, so it has to come before they are read.
    data->Stamp(p);
    m_row = data->Row();
    m_column = data->Column();
}

// --- attributes ---

int XmlAttribute::IntValue() const
{
    // Clamped to 32 bits, as a 32-bit long would be.
    const long long v = std::wcstoll(m_value.c_str(), nullptr, 0);
    // A number too large even for wcstoll comes back as the limit of long long, so it is clamped
    // here too: "3000000000" gives 2147483647, "0x10" gives 16.
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

double XmlAttribute::DoubleValue() const
{
    // wcstod takes its decimal point from the current locale; under one with a comma, "1.5" would
    // stop at 1. The scope lasts until the result is computed.
    CLocaleScope cLocale;
    return std::wcstod(m_value.c_str(), nullptr);
}

XmlAttribute* XmlAttribute::Next()
{
    return m_next;
}

const XmlAttribute* XmlAttribute::Next() const
{
    return m_next;
}

XmlAttributeSet::~XmlAttributeSet()
{
    // The set cannot tell where its attributes were made. An element therefore clears it with its
    // own flag first, and this call then finds an empty list.
    Clear(false);
}

void XmlAttributeSet::Clear(bool stored)
{
    while (XmlAttribute* a = m_first) {
        // The head moves on before the attribute is destroyed, because the link to the next one
        // goes with it.
        m_first = a->m_next;
        if (stored)
            a->~XmlAttribute();
        else
            delete a;
    }
}

// Does not look for an equal name; SetAttribute does that before it calls this.
void XmlAttributeSet::Add(XmlAttribute* attribute)
{
    XmlAttribute* last = m_first;
    while (last && last->m_next)
        last = last->m_next;
    AddAfter(last, attribute);
}

// `last` must really be the end of the list: attributes behind it, or the whole list when null is
// passed for a set that is not empty, would be cut off and never freed.
void XmlAttributeSet::AddAfter(XmlAttribute* last, XmlAttribute* attribute)
{
    attribute->m_next = nullptr;
    if (last)
        last->m_next = attribute;
    else
        m_first = attribute;
}

XmlAttribute* XmlAttributeSet::First()
{
    return m_first;
}

const XmlAttribute* XmlAttributeSet::First() const
{
    return m_first;
}

const XmlAttribute* XmlAttributeSet::Find(const wchar_t* name) const
{
    if (!name)
        return nullptr;
    // With duplicate names the first one is found.
    for (const XmlAttribute* a = m_first; a; a = a->m_next)
        if (a->m_name.View() == name)
            return a;
    return nullptr;
}

XmlAttribute* XmlAttributeSet::Find(const wchar_t* name)
{
    return const_cast<XmlAttribute*>(static_cast<const XmlAttributeSet*>(this)->Find(name));
}

// --- nodes ---

XmlNode::~XmlNode()
{
    Clear();
}

void XmlNode::operator delete(XmlNode* node, std::destroying_delete_t)
{
    // Read before the destructor runs, since the node's members are gone afterwards.
    const bool stored = node->m_stored;
    node->~XmlNode();
    if (!stored)
        ::operator delete(node);
}

// Only the text and the place go over; children, links and user data stay behind.
void XmlNode::MoveParsedTo(XmlNode& target)
{
    target.m_value.Take(m_value);
    target.m_row = m_row;
    target.m_column = m_column;
}

void XmlNode::Clear()
{
    XmlNode* node = m_firstChild;
    while (node) {
        XmlNode* next = node->m_next;
        delete node;
        node = next;
    }
    // Without this, a later LinkEndChild would reach for the last child through a deleted node.
    m_firstChild = nullptr;
}

// The node must not be linked elsewhere, because its old parent and siblings are not updated.
XmlNode* XmlNode::LinkEndChild(XmlNode* node)
{
    if (!node)
        return nullptr;
    node->m_parent = this;
    node->m_next = nullptr;
    if (m_firstChild) {
        XmlNode* last = m_firstChild->m_previous;
        node->m_previous = last;
        last->m_next = node;
    } else {
        m_firstChild = node;
    }
    // An only child A points back at itself. After B is added, B's previous is A and A's previous
    // is B, which LastChild returns; PreviousSibling hides this link for the first child.
    m_firstChild->m_previous = node;
    return node;
}

XmlNode* XmlNode::InsertEndChild(const XmlNode& node)
{
    XmlNode* copy = node.Clone();
    return copy ? LinkEndChild(copy) : nullptr;
}

const XmlNode* XmlNode::FirstChild(const wchar_t* name) const
{
    if (!name)
        return nullptr;
    for (const XmlNode* n = m_firstChild; n; n = n->m_next)
        if (n->m_value.View() == name)
            return n;
    return nullptr;
}

const XmlNode* XmlNode::NextSibling(const wchar_t* name) const
{
    if (!name)
        return nullptr;
    for (const XmlNode* n = m_next; n; n = n->m_next)
        if (n->m_value.View() == name)
            return n;
    return nullptr;
}

const XmlElement* XmlNode::FirstChildElement() const
{
    for (const XmlNode* n = m_firstChild; n; n = n->m_next)
        if (const XmlElement* e = n->ToElement())
            return e;
    return nullptr;
}

const XmlElement* XmlNode::NextSiblingElement() const
{
    for (const XmlNode* n = m_next; n; n = n->m_next)
        if (const XmlElement* e = n->ToElement())
            return e;
    return nullptr;
}

const XmlElement* XmlNode::FirstChildElement(const wchar_t* name) const
{
    // The name is compared with the value of any kind of node, so a text reading "a" matches as
    // well; ToElement skips it and the search goes on behind it.
    for (const XmlNode* n = FirstChild(name); n; n = n->NextSibling(name))
        if (const XmlElement* e = n->ToElement())
            return e;
    return nullptr;
}

const XmlElement* XmlNode::NextSiblingElement(const wchar_t* name) const
{
    for (const XmlNode* n = NextSibling(name); n; n = n->NextSibling(name))
        if (const XmlElement* e = n->ToElement())
            return e;
    return nullptr;
}

XmlNode* XmlNode::FirstChild(const wchar_t* name)
{
    // The cast to const selects the other overload; without it the function would call itself.
    return const_cast<XmlNode*>(static_cast<const XmlNode*>(this)->FirstChild(name));
}

XmlNode* XmlNode::NextSibling(const wchar_t* name)
{
    return const_cast<XmlNode*>(static_cast<const XmlNode*>(this)->NextSibling(name));
}

XmlElement* XmlNode::FirstChildElement()
{
    return const_cast<XmlElement*>(static_cast<const XmlNode*>(this)->FirstChildElement());
}

XmlElement* XmlNode::NextSiblingElement()
{
    return const_cast<XmlElement*>(static_cast<const XmlNode*>(this)->NextSiblingElement());
}

XmlElement* XmlNode::FirstChildElement(const wchar_t* name)
{
    return const_cast<XmlElement*>(static_cast<const XmlNode*>(this)->FirstChildElement(name));
}

XmlElement* XmlNode::NextSiblingElement(const wchar_t* name)
{
    return const_cast<XmlElement*>(static_cast<const XmlNode*>(this)->NextSiblingElement(name));
}

const XmlDocument* XmlNode::GetDocument() const
{
    // Only parent links are followed, so a node that was adopted but not yet linked as a child
    // finds its document too.
    for (const XmlNode* n = this; n; n = n->m_parent)
        if (n->m_type == Document)
            return static_cast<const XmlDocument*>(n);
    return nullptr;
}

XmlDocument* XmlNode::GetDocument()
{
    return const_cast<XmlDocument*>(static_cast<const XmlNode*>(this)->GetDocument());
}

const XmlElement* XmlNode::ToElement() const
{
    return m_type == Element ? static_cast<const XmlElement*>(this) : nullptr;
}

XmlElement* XmlNode::ToElement()
{
    return m_type == Element ? static_cast<XmlElement*>(this) : nullptr;
}

const XmlText* XmlNode::ToText() const
{
    return m_type == Text ? static_cast<const XmlText*>(this) : nullptr;
}

XmlText* XmlNode::ToText()
{
    return m_type == Text ? static_cast<XmlText*>(this) : nullptr;
}

// Place and links are not copied: a copy keeps row and column -1 until it is parsed.
void XmlNode::CopyTo(XmlNode* target) const
{
    target->m_value.Assign(m_value.View());
    target->m_userData = m_userData;
}

// --- elements ---

const wchar_t* XmlElement::Attribute(const wchar_t* name) const
{
    const XmlAttribute* a = m_attributes.Find(name);
    return a ? a->Value() : nullptr;
}

void XmlElement::SetAttribute(const wchar_t* name, const wchar_t* value)
{
    if (!name)
        return;
    if (XmlAttribute* existing = m_attributes.Find(name)) {
        // Keeps the attribute's position in the list; a null value becomes an empty one.
        existing->SetValue(value);
        return;
    }
    XmlAttribute* added = MakeAttribute(name, value ? value : L"");
    if (!added) {
        // An element outside a document has nowhere to record the error, and the attribute is then
        // just not added.
        if (XmlDocument* document = GetDocument())
            document->SetError(XmlErrorOutOfMemory, nullptr, nullptr);
        return;
    }
    m_attributes.Add(added);
}

void XmlElement::SetAttribute(const wchar_t* name, int value)
{
    wchar_t buffer[32];
    // The longest result, "-2147483648", takes 11 characters and the terminator.
    FormatWide(buffer, 32, L"%d", value);
    SetAttribute(name, buffer);
}

void XmlElement::SetDoubleAttribute(const wchar_t* name, double value)
{
    wchar_t buffer[64];
    FormatWide(buffer, 64, L"%f", value);
    SetAttribute(name, buffer);
}

XmlAttribute* XmlElement::MakeAttribute(std::wstring_view name, std::wstring_view value, XmlStorage* storage)
{
    if (m_stored && !storage) {
        XmlDocument* document = GetDocument();
        if (!document)
            return nullptr; // a stored element always has its document above it
        storage = &document->Storage();
    }
    try {
        // The element's flag decides, even when a storage is passed: the set is cleared with one
        // flag for all, so a mixed list would delete storage memory or leak heap memory.
        if (!m_stored)
            return new XmlAttribute(name, value);
        return ::new (storage->Place(sizeof(XmlAttribute))) XmlAttribute(name, value);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// For an attribute that is not in the list, as nothing is unlinked here.
void XmlElement::DestroyAttribute(XmlAttribute* attribute)
{
    if (m_stored)
        attribute->~XmlAttribute();
    else
        delete attribute;
}

const wchar_t* XmlElement::GetText() const
{
    // Only the very first child counts: for <a><b/>text</a> the result is null.
    const XmlText* text = m_firstChild ? m_firstChild->ToText() : nullptr;
    return text ? text->Value() : nullptr;
}

XmlAttribute* XmlElement::FirstAttribute()
{
    return m_attributes.First();
}

const XmlAttribute* XmlElement::FirstAttribute() const
{
    return m_attributes.First();
}

// --- clones ---

XmlNode* XmlElement::Clone() const
{
    // The copy is made on the heap even when this element is in a storage, so it does not depend
    // on the source document's lifetime.
    auto* copy = new (std::nothrow) XmlElement(m_value.View());
    if (!copy)
        return nullptr;
    CopyTo(copy);
    for (const XmlAttribute* a = m_attributes.First(); a; a = a->Next())
        copy->SetAttribute(a->Name(), a->Value());
    // Each child clones its own subtree, so the recursion goes as deep as the tree.
    for (const XmlNode* child = m_firstChild; child; child = child->NextSibling())
        copy->LinkEndChild(child->Clone());
    return copy;
}

XmlNode* XmlText::Clone() const
{
    auto* copy = new (std::nothrow) XmlText(m_value.View());
    if (!copy)
        return nullptr;
    CopyTo(copy);
    // CopyTo knows only what all nodes share, so the CDATA mark is carried over here.
    copy->m_cdata = m_cdata;
    return copy;
}

XmlNode* XmlComment::Clone() const
{
    auto* copy = new (std::nothrow) XmlComment;
    if (copy)
        CopyTo(copy);
    return copy;
}

XmlNode* XmlUnknown::Clone() const
{
    auto* copy = new (std::nothrow) XmlUnknown;
    if (copy)
        CopyTo(copy);
    return copy;
}

XmlNode* XmlDeclaration::Clone() const
{
    // The three fields are not part of the node's value and so go through the constructor.
    auto* copy = new (std::nothrow) XmlDeclaration(m_version, m_encoding, m_standalone);
    if (copy)
        CopyTo(copy);
    return copy;
}
