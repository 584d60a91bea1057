// The XML family: the document tree, its reader and its printer. It uses the
// top of core/, core/text for the encodings and core/files for the files.

// The root of an XML tree, with its one error and its file. Files are read
// as UTF-16LE, UTF-16BE, UTF-8 with a mark or 8-bit text, with CR and CRLF
// line ends read as LF, and always written as UTF-16LE with a byte-order
// mark, four blanks of indentation per level and LF line ends.
#pragma once

#include "core/xml/XmlNode.h"
#include "core/xml/XmlStorage.h"

// The first error met while reading is kept; later ones change nothing.
enum XmlErrorId : std::int32_t {
    XmlNoError = 0,
    XmlErrorGeneral = 1,
    XmlErrorOpeningFile = 2,
    XmlErrorOutOfMemory = 3,
    XmlErrorElement = 4,
    XmlErrorElementName = 5,
    XmlErrorElementValue = 6,
    XmlErrorAttributes = 7,
    XmlErrorEmptyTag = 8,
    XmlErrorEndTag = 9,
    XmlErrorUnknown = 10,
    XmlErrorComment = 11,
    XmlErrorDeclaration = 12,
    XmlErrorDocumentEmpty = 13,
    XmlErrorEndOfInput = 14,
    XmlErrorCData = 15,
    XmlErrorFileTooLarge = 16,
    XmlErrorNotAFile = 17,
};

class XmlDocument : public XmlNode {
public:
    XmlDocument();
    explicit XmlDocument(const std::wstring& fileName);
    ~XmlDocument() override;

    // The largest file LoadFile reads unless told otherwise: far above any
    // project, while a file past it would take gigabytes once decoded and
    // parsed (a document costs some 25 times its file).
    static constexpr std::int64_t kMaxFileBytes = std::int64_t(64) << 20;
    // The limit of the files that are never large: preferences, the mapping,
    // generators, shader effects and the settings store are kilobytes.
    static constexpr std::int64_t kMaxSmallFileBytes = std::int64_t(2) << 20;

    // Replaces the content by the file's, through the installed file system;
    // the document's value becomes the file name. True when no error is
    // recorded; an unreadable file is error 2 and leaves no children, a
    // parse error keeps what was read before it. A file past the document's
    // limit (kMaxFileBytes unless SetMaxFileBytes changed it; error 16) and anything but a regular file or a folder, such as a FIFO
    // that would wait for a writer (error 17), are refused before they are
    // opened, with a log line.
    bool LoadFile(XmlEncoding encoding = XmlEncodingUnknown);
    bool LoadFile(const wchar_t* fileName, XmlEncoding encoding = XmlEncodingUnknown);
    // The largest file LoadFile reads from now on; its size is read before
    // the file is opened.
    void SetMaxFileBytes(std::int64_t bytes) { m_maxFileBytes = bytes; }
    // Writes the document beside the target and moves it over the target
    // only when every write and the close succeeded, so a failed save leaves
    // the previous file as it was. True when the file was replaced.
    bool SaveFile() const;
    bool SaveFile(const wchar_t* fileName) const;

    // Reads a whole document from zero-terminated text, after what it holds
    // already; success is !Error(). Returns the position after the last
    // node read, or null. The text is copied; the caller keeps it.
    const wchar_t* Parse(const wchar_t* text, XmlParsingData* data = nullptr,
                         XmlEncoding encoding = XmlEncodingUnknown) override;

    bool Error() const { return m_error; }
    int ErrorId() const { return m_errorId; }
    const wchar_t* ErrorDesc() const { return m_errorDesc.c_str(); }
    // Where the error was met (from 1), -1 when not in the text.
    int ErrorRow() const { return m_errorRow; }
    int ErrorColumn() const { return m_errorColumn; }
    // The description followed by " at row R, column C" when the error has
    // a place in the text; for log lines.
    std::wstring ErrorText() const;
    // Columns a tab counts for in error locations.
    int TabSize() const { return m_tabSize; }
    void SetTabSize(int size) { m_tabSize = size > 0 ? size : 1; }

    // Records the error unless one is recorded already; p (with the parse's
    // data) gives its location.
    void SetError(XmlErrorId id, const wchar_t* p, XmlParsingData* data);
    void ClearError();
    static const wchar_t* ErrorDescription(int id);

    XmlNode* Clone() const override;
    void PrintTo(XmlOutput& out, int depth) const override;

    // Where the texts of the nodes read into this document are kept; freed
    // when the document is emptied and read again, or deleted.
    XmlStorage& Storage() { return m_storage; }

private:
    // Parse without emptying the storage first: LoadFile's text is in it.
    const wchar_t* ParseText(const wchar_t* text, XmlParsingData* data, XmlEncoding encoding);

    XmlStorage m_storage;
    bool m_error = false;
    int m_errorId = XmlNoError;
    std::wstring m_errorDesc;
    int m_tabSize = 4;
    std::int64_t m_maxFileBytes = kMaxFileBytes;
    int m_errorRow = -1;
    int m_errorColumn = -1;
};
