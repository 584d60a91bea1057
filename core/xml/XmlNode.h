// The in-memory form of every XML file the system reads or writes: a tree of
// nodes over wide text, in document order. A node owns its children and an
// element its attributes; deleting a node deletes everything below it.
// Navigation is by first child and next sibling, optionally by exact
// (case-sensitive) name. Reading text into the tree is XmlParser.cpp,
// writing it out XmlPrinter.cpp, files XmlDocument.
//
// What a document reads, its nodes, attributes and texts, lives in the
// document's XmlStorage and goes with it, so that a node costs a few dozen
// bytes and each text is held once; nodes made and texts set through these
// functions are the nodes' own. A node cannot move to another tree.
//
// Contract: a tree is used by one thread at a time; nothing is shared between
// trees, so different threads may each work on their own.
#pragma once

#include "core/xml/XmlStorage.h"
#include "core/xml/XmlString.h"

#include <cstdint>
#include <new>
#include <string>
#include <string_view>

class VexFile;
class XmlOutput;
class XmlDocument;
class XmlElement;
class XmlText;
class XmlParsingData;

// What a declaration said about the text's encoding; the text itself is wide.
enum XmlEncoding : std::int32_t {
    XmlEncodingUnknown = 0,
    XmlEncodingUtf8 = 1,
    XmlEncodingLegacy = 2,
};

class XmlBase {
public:
    virtual ~XmlBase() = default;
    XmlBase(const XmlBase&) = delete;
    XmlBase& operator=(const XmlBase&) = delete;

    // Writes the construct at an indentation of depth levels. The text is
    // gathered in one buffer that goes to the file in large pieces.
    virtual void Print(VexFile* file, int depth) const;
    // Appends the construct's text to the output.
    virtual void PrintTo(XmlOutput& out, int depth) const = 0;
    // Reads one construct at p; returns the position after it, or null when
    // it failed (the error is recorded in the document).
    virtual const wchar_t* Parse(const wchar_t* p, XmlParsingData* data, XmlEncoding encoding) = 0;

    // Where the construct began in the parsed text (from 1), -1 when not parsed.
    int Row() const { return m_row; }
    int Column() const { return m_column; }
    // Free for the caller; copied by Clone.
    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }

protected:
    XmlBase() = default;
    void SetLocation(XmlParsingData* data, const wchar_t* p);

    int m_row = -1;
    int m_column = -1;
    void* m_userData = nullptr;
};

class XmlAttribute : public XmlBase {
public:
    XmlAttribute() = default;
    XmlAttribute(std::wstring_view name, std::wstring_view value) : m_name(name), m_value(value) {}

    const wchar_t* Name() const { return m_name.c_str(); }
    const wchar_t* Value() const { return m_value.c_str(); }
    std::wstring_view NameText() const { return m_name.View(); }
    std::wstring_view ValueText() const { return m_value.View(); }
    void SetName(std::wstring_view name) { m_name.Assign(name); }
    void SetValue(const wchar_t* value) { m_value.Assign(value ? value : L""); }
    void SetValue(std::wstring_view value) { m_value.Assign(value); }
    // The value read as an integer with base prefixes (0x hexadecimal,
    // 0 octal), 0 when it has no digits, clamped to the 32-bit range.
    int IntValue() const;
    // The value read as a number in the C locale, 0 when it has none.
    double DoubleValue() const;

    // The next attribute of the element, null after the last.
    XmlAttribute* Next();
    const XmlAttribute* Next() const;

    void PrintTo(XmlOutput& out, int depth) const override;
    // name=value, the value in single or double quotes or unquoted.
    const wchar_t* Parse(const wchar_t* p, XmlParsingData* data, XmlEncoding encoding) override;

private:
    friend class XmlAttributeSet;
    friend class XmlElement;

    XmlString m_name;
    XmlString m_value;
    XmlAttribute* m_next = nullptr;
};

// An element's attributes in the order they were added: a list from the
// first. Owns its attributes. One pointer, so that an element without
// attributes costs no more; appending walks the list, as the look-up for a
// name that comes before it does, and the reader keeps its own last.
class XmlAttributeSet {
public:
    XmlAttributeSet() = default;
    ~XmlAttributeSet();
    XmlAttributeSet(const XmlAttributeSet&) = delete;
    XmlAttributeSet& operator=(const XmlAttributeSet&) = delete;

    // Deletes every attribute; `stored` when they were made in a
    // document's storage, which frees them.
    void Clear(bool stored);
    void Add(XmlAttribute* attribute); // at the end, taking ownership
    // The same after `last`, the set's last attribute (null when it is
    // empty), without the walk.
    void AddAfter(XmlAttribute* last, XmlAttribute* attribute);
    XmlAttribute* First();
    const XmlAttribute* First() const;
    XmlAttribute* Find(const wchar_t* name);
    const XmlAttribute* Find(const wchar_t* name) const;

private:
    XmlAttribute* m_first = nullptr;
};

class XmlNode : public XmlBase {
public:
    enum NodeType : std::int32_t {
        Document = 0,
        Element = 1,
        Comment = 2,
        Unknown = 3,
        Text = 4,
        Declaration = 5,
    };

    ~XmlNode() override;
    // A node read into a document lives in the document's storage: deleting
    // it runs its destructor and leaves the memory to the storage.
    void operator delete(XmlNode* node, std::destroying_delete_t);

    // A deep copy with the same value and user data, not linked anywhere;
    // null when it cannot be made.
    virtual XmlNode* Clone() const = 0;

    NodeType Type() const { return m_type; }
    // The tag of an element, the text of a text, comment or unknown node,
    // the file name of a document.
    const wchar_t* Value() const { return m_value.c_str(); }
    std::wstring_view ValueText() const { return m_value.View(); }
    void SetValue(std::wstring_view value) { m_value.Assign(value); }

    XmlNode* Parent() { return m_parent; }
    const XmlNode* Parent() const { return m_parent; }
    XmlNode* FirstChild() { return m_firstChild; }
    const XmlNode* FirstChild() const { return m_firstChild; }
    XmlNode* LastChild() { return m_firstChild ? m_firstChild->m_previous : nullptr; }
    const XmlNode* LastChild() const { return m_firstChild ? m_firstChild->m_previous : nullptr; }
    XmlNode* PreviousSibling() { return IsFirstChild() ? nullptr : m_previous; }
    const XmlNode* PreviousSibling() const { return IsFirstChild() ? nullptr : m_previous; }
    XmlNode* NextSibling() { return m_next; }
    const XmlNode* NextSibling() const { return m_next; }

    // By exact value, of any kind; null when there is none.
    XmlNode* FirstChild(const wchar_t* name);
    const XmlNode* FirstChild(const wchar_t* name) const;
    XmlNode* NextSibling(const wchar_t* name);
    const XmlNode* NextSibling(const wchar_t* name) const;
    // Elements only, optionally by exact tag name.
    XmlElement* FirstChildElement();
    const XmlElement* FirstChildElement() const;
    XmlElement* FirstChildElement(const wchar_t* name);
    const XmlElement* FirstChildElement(const wchar_t* name) const;
    XmlElement* NextSiblingElement();
    const XmlElement* NextSiblingElement() const;
    XmlElement* NextSiblingElement(const wchar_t* name);
    const XmlElement* NextSiblingElement(const wchar_t* name) const;

    // Makes node the last child, taking ownership; returns it.
    XmlNode* LinkEndChild(XmlNode* node);
    // Links a Clone of node as the last child and returns the clone (null
    // when cloning failed); node itself stays the caller's.
    XmlNode* InsertEndChild(const XmlNode& node);
    // Deletes every child.
    void Clear();

    // This node or the nearest ancestor that is a document; null when none is.
    XmlDocument* GetDocument();
    const XmlDocument* GetDocument() const;

    XmlElement* ToElement();
    const XmlElement* ToElement() const;
    XmlText* ToText();
    const XmlText* ToText() const;

protected:
    explicit XmlNode(NodeType type) : m_type(type) {}
    // Value and user data into a fresh node of the same kind.
    void CopyTo(XmlNode* target) const;
    // The node that the markup at p begins (not yet parsed, its parent set to
    // this node, made in the storage of the document being read), or null
    // when p is no markup or the node cannot be made.
    XmlNode* Identify(const wchar_t* p, XmlParsingData* data, XmlEncoding encoding);
    // A node of type T made in storage, or on the heap when there is none;
    // null when memory runs out.
    template <class T>
    static T* Make(XmlStorage* storage);
    // A parsed node's value and place into a node made for it.
    void MoveParsedTo(XmlNode& target);
    // Makes this node the parent of a node that is not linked yet, so that
    // it finds its document while it parses.
    void Adopt(XmlNode* node) { node->m_parent = this; }

    bool IsFirstChild() const { return m_parent && m_parent->m_firstChild == this; }

    XmlNode* m_parent = nullptr;
    XmlNode* m_firstChild = nullptr;
    XmlString m_value;
    // The siblings run from the parent's first child; the first child's
    // previous is the last child, so that appending needs no pointer more.
    XmlNode* m_previous = nullptr;
    XmlNode* m_next = nullptr;
    NodeType m_type;
    bool m_stored = false; // made in its document's storage
};

class XmlElement : public XmlNode {
public:
    explicit XmlElement(std::wstring_view name) : XmlNode(Element) { m_value.Assign(name); }
    ~XmlElement() override { m_attributes.Clear(m_stored); }

    // The value of the attribute with that exact name, null when there is none.
    const wchar_t* Attribute(const wchar_t* name) const;
    // Replaces the value of an attribute of that name, or appends a new one.
    void SetAttribute(const wchar_t* name, const wchar_t* value);
    void SetAttribute(const wchar_t* name, const std::wstring& value) { SetAttribute(name, value.c_str()); }
    // Written with "%d".
    void SetAttribute(const wchar_t* name, int value);
    // Written with "%f" in the C locale: six decimals.
    void SetDoubleAttribute(const wchar_t* name, double value);
    // The first child's text when the first child is a text, else null.
    const wchar_t* GetText() const;
    // Null when the element has no attributes.
    XmlAttribute* FirstAttribute();
    const XmlAttribute* FirstAttribute() const;

    XmlNode* Clone() const override;
    void PrintTo(XmlOutput& out, int depth) const override;
    const wchar_t* Parse(const wchar_t* p, XmlParsingData* data, XmlEncoding encoding) override;

private:
    friend class XmlNode;
    XmlElement() : XmlNode(Element) {}

    const wchar_t* ReadContent(const wchar_t* p, XmlParsingData* data, XmlEncoding encoding);
    // An attribute of this element: in the document's storage when the
    // element is (the reader passes the storage, which it has at hand), else
    // on the heap; null when memory runs out.
    XmlAttribute* MakeAttribute(std::wstring_view name, std::wstring_view value, XmlStorage* storage = nullptr);
    void DestroyAttribute(XmlAttribute* attribute);

    XmlAttributeSet m_attributes;
};

class XmlText : public XmlNode {
public:
    explicit XmlText(std::wstring_view text) : XmlNode(Text) { m_value.Assign(text); }

    // Read from, and written as, a CDATA section.
    bool IsCData() const { return m_cdata; }
    void SetCData(bool cdata) { m_cdata = cdata; }

    XmlNode* Clone() const override;
    void PrintTo(XmlOutput& out, int depth) const override;
    const wchar_t* Parse(const wchar_t* p, XmlParsingData* data, XmlEncoding encoding) override;

private:
    friend class XmlNode;
    friend class XmlElement;
    XmlText() : XmlNode(Text) {}

    bool m_cdata = false;
};

class XmlComment : public XmlNode {
public:
    XmlComment() : XmlNode(Comment) {}
    explicit XmlComment(std::wstring_view text) : XmlNode(Comment) { m_value.Assign(text); }

    XmlNode* Clone() const override;
    void PrintTo(XmlOutput& out, int depth) const override;
    const wchar_t* Parse(const wchar_t* p, XmlParsingData* data, XmlEncoding encoding) override;
};

// Markup the model does not know (a DTD, a processing instruction): kept as
// the text between '<' and '>'.
class XmlUnknown : public XmlNode {
public:
    XmlUnknown() : XmlNode(Unknown) {}

    XmlNode* Clone() const override;
    void PrintTo(XmlOutput& out, int depth) const override;
    const wchar_t* Parse(const wchar_t* p, XmlParsingData* data, XmlEncoding encoding) override;
};

class XmlDeclaration : public XmlNode {
public:
    XmlDeclaration() : XmlNode(Declaration) {}
    XmlDeclaration(const std::wstring& version, const std::wstring& encoding, const std::wstring& standalone)
        : XmlNode(Declaration), m_version(version), m_encoding(encoding), m_standalone(standalone)
    {
    }

    const wchar_t* Version() const { return m_version.c_str(); }
    const wchar_t* Encoding() const { return m_encoding.c_str(); }
    const wchar_t* Standalone() const { return m_standalone.c_str(); }

    XmlNode* Clone() const override;
    void PrintTo(XmlOutput& out, int depth) const override;
    const wchar_t* Parse(const wchar_t* p, XmlParsingData* data, XmlEncoding encoding) override;

private:
    std::wstring m_version;
    std::wstring m_encoding;
    std::wstring m_standalone;
};

template <class T>
T* XmlNode::Make(XmlStorage* storage)
{
    if (!storage)
        return new (std::nothrow) T;
    try {
        T* node = ::new (storage->Place(sizeof(T))) T;
        node->m_stored = true;
        return node;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
