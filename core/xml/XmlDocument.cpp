#include "core/xml/XmlDocument.h"

#include "core/files/Path.h"
#include "core/files/RegularFile.h"
#include "core/files/SysFileSystem.h"
#include "core/Trace.h"
#include "core/files/VexFile.h"
#include "core/text/WideFormat.h"
#include "core/xml/XmlParsingData.h"
#include "platform/files/SaveTemporaries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <new>

namespace {

const wchar_t* const kErrorDescriptions[] = {
    L"No error",
    L"Error",
    L"Failed to open file",
    L"Memory allocation failed.",
    L"Error parsing Element.",
    L"Failed to read Element name",
    L"Error reading Element value.",
    L"Error reading Attributes.",
    L"Error: empty tag.",
    L"Error reading end tag.",
    L"Error parsing Unknown.",
    L"Error parsing Comment.",
    L"Error parsing Declaration.",
    L"Error document empty.",
    L"Error null (0) or unexpected EOF found in input stream.",
    L"Error parsing CDATA.",
    L"File too large to read (more than 64 MiB).",
    L"Not a regular file.",
};

// Why a file may not be read, or XmlNoError; a missing file and a folder are
// left to the open, which fails as it always did.
XmlErrorId CheckReadable(const std::wstring& name, std::int64_t maxBytes)
{
    struct stat info;
    if (name.empty() || ::stat(wxString(Path(name).Resolve()).fn_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return XmlNoError;
    if (!S_ISREG(info.st_mode)) {
        TraceLog(L"XML file %ls is not a regular file and is not read", name);
        return XmlErrorNotAFile;
    }
    if (info.st_size > maxBytes) {
        TraceLog(L"XML file %ls holds %lld bytes, more than the %lld that are read", name,
                 static_cast<long long>(info.st_size), static_cast<long long>(maxBytes));
        return XmlErrorFileTooLarge;
    }
    return XmlNoError;
}

// The rename is on the disk once the folder that holds it is; a failure
// leaves the rename done all the same, so it is not reported.
void SyncFolderOf(const wchar_t* fileName)
{
    const std::string path(wxString(Path(fileName).Resolve()).fn_str());
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

XmlDocument::XmlDocument() : XmlNode(Document) {}

XmlDocument::XmlDocument(const std::wstring& fileName) : XmlNode(Document)
{
    m_value.Assign(fileName);
}

// The children refer to the storage, so they go first.
XmlDocument::~XmlDocument()
{
    Clear();
}

std::wstring XmlDocument::ErrorText() const
{
    std::wstring text = m_errorDesc;
    if (m_errorRow > 0)
        text += FormatWideString(L" at row %d, column %d", m_errorRow, m_errorColumn);
    return text;
}

const wchar_t* XmlDocument::ErrorDescription(int id)
{
    constexpr int count = sizeof(kErrorDescriptions) / sizeof(kErrorDescriptions[0]);
    return (id >= 0 && id < count) ? kErrorDescriptions[id] : kErrorDescriptions[XmlErrorGeneral];
}

void XmlDocument::SetError(XmlErrorId id, const wchar_t* p, XmlParsingData* data)
{
    if (m_error)
        return;
    m_error = true;
    m_errorId = id;
    m_errorDesc = ErrorDescription(id);
    m_errorRow = -1;
    m_errorColumn = -1;
    if (p && data) {
        data->Stamp(p);
        m_errorRow = data->Row();
        m_errorColumn = data->Column();
    }
}

void XmlDocument::ClearError()
{
    m_error = false;
    m_errorId = XmlNoError;
    m_errorDesc.clear();
    m_errorRow = -1;
    m_errorColumn = -1;
}

XmlNode* XmlDocument::Clone() const
{
    auto* copy = new (std::nothrow) XmlDocument;
    if (!copy)
        return nullptr;
    CopyTo(copy);
    copy->m_error = m_error;
    copy->m_errorId = m_errorId;
    copy->m_errorDesc = m_errorDesc;
    for (const XmlNode* child = FirstChild(); child; child = child->NextSibling())
        copy->LinkEndChild(child->Clone());
    return copy;
}

bool XmlDocument::LoadFile(XmlEncoding encoding)
{
    return LoadFile(m_value.c_str(), encoding);
}

bool XmlDocument::LoadFile(const wchar_t* fileName, XmlEncoding encoding)
{
    const std::wstring name = fileName ? fileName : L""; // fileName may be our own value
    Clear();
    m_storage.Clear();
    ClearError();
    m_value.Assign(name);
    if (const XmlErrorId refused = CheckReadable(name, m_maxFileBytes); refused != XmlNoError) {
        SetError(refused, nullptr, nullptr);
        if (refused == XmlErrorFileTooLarge && m_maxFileBytes != kMaxFileBytes)
            m_errorDesc = FormatWideString(L"File too large to read (more than %lld KiB).",
                                           static_cast<long long>(m_maxFileBytes >> 10));
        return false;
    }
    SysFileSystem* files = SysFileSystem::Get();
    std::unique_ptr<VexFile> file(files ? files->Open(name.c_str(), "rb") : nullptr);
    std::wstring text;
    if (!file || !file->ReadAll(text)) {
        SetError(XmlErrorOpeningFile, nullptr, nullptr);
        // Which of the ways a path names no file it is: a folder, a link
        // that loops, a file that is not there.
        if (const std::wstring why = WhyNotARegularFile(Path(name).Resolve()); !why.empty())
            m_errorDesc += L": " + why;
        return false;
    }
    file.reset();

    // CRLF and a lone CR both become LF.
    std::size_t out = 0;
    for (std::size_t in = 0; in < text.size(); ++in) {
        if (text[in] == L'\r') {
            text[out++] = L'\n';
            if (in + 1 < text.size() && text[in + 1] == L'\n')
                ++in;
        } else {
            text[out++] = text[in];
        }
    }
    text.resize(out);

    // Read from the storage's own copy, which long values may be left in;
    // it is let go at once when none was.
    const wchar_t* own = m_storage.Adopt(std::move(text));
    XmlParsingData data(own, TabSize());
    data.ownText = true;
    ParseText(own, &data, encoding);
    m_storage.DropInputUnlessKept();
    return !Error();
}

bool XmlDocument::SaveFile() const
{
    return SaveFile(m_value.c_str());
}

bool XmlDocument::SaveFile(const wchar_t* fileName) const
{
    SysFileSystem* files = SysFileSystem::Get();
    if (!files || !fileName || !*fileName)
        return false;
    // Written beside the target and moved over it, so that the previous file
    // survives any failure on the way. Each save has a temporary file of its
    // own, created only if no other has that name, so two saves of one file
    // at once cannot write into each other's. The temporaries that killed
    // saves left beside it go first.
    files::RemoveDeadSaveTemporaries(std::string(wxString(Path(fileName).Resolve()).fn_str()));
    static std::atomic<unsigned> s_saves{0};
    std::wstring temporary;
    std::unique_ptr<VexFile> file;
    for (int attempt = 0; !file && attempt < 100; ++attempt) {
        temporary = std::wstring(fileName) + wxString(files::SaveTemporaryName("", s_saves.fetch_add(1))).ToStdWstring();
        file.reset(files->Open(temporary.c_str(), "wbx"));
        if (!file && errno != EEXIST)
            break;
    }
    if (!file)
        return false;
    static const unsigned char kByteOrderMark[2] = {0xFF, 0xFE};
    bool written = file->Write(kByteOrderMark, 2, 1) == 1;
    if (written)
        Print(file.get(), 0);
    // On the disk before the rename, so that a power loss leaves the old
    // file or the new one, never an empty one.
    written = written && !file->WriteFailed() && file->Sync();
    written = file->Close() && written;
    file.reset();
    if (written && files->Rename(temporary.c_str(), fileName)) {
        SyncFolderOf(fileName);
        return true;
    }
    files->Delete(temporary.c_str());
    return false;
}
