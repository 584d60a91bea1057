/*
 * Indexes ZIP archives into one flat entry list and serves entries or ordinary files as streams,
 * text, images and bitmaps. A request resolves its path, and the in-archive flag then picks the
 * entry list or the file system. Text and pictures both go through Open, which unpacks an entry
 * whole into memory but leaves a file to be read as a stream. Pictures must pass a header check
 * before they are decoded, and GIFs are rewritten in between. One recursive lock guards the
 * archive streams, the entry list and the noted problems; LoadImage releases its own hold before
 * it decodes.
 */
#include "core/files/VexWxResourcesService.h"

#include "core/files/GifRewrite.h"
#include "core/files/SysFileSystem.h"
#include "core/files/PictureCheck.h"
#include "core/files/RegularFile.h"
#include "core/text/TextDecoding.h"
#include "core/ToolkitLog.h"
#include "core/Trace.h"
#include "core/text/WideFormat.h"

#include <wx/bitmap.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <new>

namespace {

// One lock for every resources service; recursive because image loading and
// text reading open entries while they hold it.
std::recursive_mutex& ResourcesLock()
{
    // A local static is built on first use, and C++ makes that construction thread-safe, so the
    // lock exists whenever a service first needs it.
    static std::recursive_mutex lock;
    return lock;
}

using Lock = std::lock_guard<std::recursive_mutex>;

bool EndsWithSlash(const std::wstring& name)
{
    return !name.empty() && name.back() == L'/';
}

// wxWidgets' image types for the media kinds that name one.
int ImageTypeOfKind(MediaKind kind)
{
    switch (kind) {
    case MediaJpeg: return wxBITMAP_TYPE_JPEG;
    case MediaBmp: return wxBITMAP_TYPE_BMP;
    case MediaGif: return wxBITMAP_TYPE_GIF;
    case MediaPng: return wxBITMAP_TYPE_PNG;
    // Every other kind, MediaNone included, names no handler and leaves the choice open.
    default: return wxBITMAP_TYPE_ANY;
    }
}

} // namespace

// One indexed archive member. The name uses '/' throughout, so it compares directly with a
// resolved path. The archive pointer is borrowed from m_archives, which must keep the stream open
// as long as the entry is in use.
struct VexWxResourcesService::Entry {
    std::wstring name;
    std::unique_ptr<wxZipEntry> zip; // position, sizes and compression
    wxFFileInputStream* archive;
};

VexWxInputStream::VexWxInputStream(std::vector<char> data) : m_data(std::move(data))
{
    // The memory stream reads the caller's bytes in place instead of copying them, so m_data must
    // stay unchanged while m_stream lives; it is declared first and therefore destroyed last. An
    // empty vector may return a null data pointer, so a static byte with length 0 stands in for
    // it.
    static const char kNothing = 0;
    m_stream = std::make_unique<wxMemoryInputStream>(m_data.empty() ? &kNothing : m_data.data(), m_data.size());
}

VexWxInputStream::VexWxInputStream(std::unique_ptr<wxInputStream> file) : m_stream(std::move(file)) {}

VexWxInputStream::~VexWxInputStream() = default;

VexWxResourcesService::VexWxResourcesService() = default;

VexWxResourcesService::~VexWxResourcesService()
{
    Lock lock(ResourcesLock());
    // Entries point into the archive streams, so they are dropped before the streams are closed.
    m_entries.clear();
    m_archives.clear();
}

VexWxResourcesService* VexWxResourcesService::Install()
{
    // The derived pointer is returned because the picture methods and the archive report are not
    // part of the base interface.
    auto* service = new VexWxResourcesService;
    VexResourcesService::Install(service);
    return service;
}

int VexWxResourcesService::GetEntryCount() const
{
    Lock lock(ResourcesLock());
    return static_cast<int>(m_entries.size());
}

void VexWxResourcesService::AddArchive(const Path& archive)
{
    Lock lock(ResourcesLock());
    const std::wstring file = archive.Resolve();
    SysFileSystem* files = SysFileSystem::Get();
    // Tested before opening, so that a missing archive is passed over without a toolkit message.
    if (!files || files->GetEntryKind(file.c_str()) != EntryFile)
        return;
    auto stream = std::make_unique<wxFFileInputStream>(wxString(file), wxT("rb"));
    if (!stream->IsOk())
        return;
    // The entries keep this plain pointer. It stays valid when m_archives grows, because growth
    // moves the unique_ptr and not the stream it owns.
    wxFFileInputStream* opened = stream.get();
    m_archives.push_back(std::move(stream));

    // The toolkit's own word on a damaged archive names no file: it is kept
    // here and logged with the archive's name.
    ToolkitMessages heard;
    // Built on a reference, the ZIP reader does not own the archive stream, which stays open for
    // later ReadEntry calls after this reader is gone.
    wxZipInputStream zip(*opened, wxConvLocal);
    int read = 0;
    while (wxZipEntry* next = zip.GetNextEntry()) {
        std::unique_ptr<wxZipEntry> zipEntry(next);
        std::wstring name = zipEntry->GetName(wxPATH_NATIVE).ToStdWstring();
        for (wchar_t& c : name)
            if (c == L'\\')
                c = L'/';
        // Entries are appended as they are read, so those found before any damage stay usable, and
        // an earlier archive's entries come first in the list.
        m_entries.push_back(Entry{std::move(name), std::move(zipEntry), opened});
        ++read;
    }
    // GetNextEntry gives null both at the end and on an error. Only an end-of-file state with no
    // toolkit message counts as a whole archive.
    if (zip.GetLastError() == wxSTREAM_EOF && heard.Text().empty())
        return;
    const std::wstring said = heard.Text().empty() ? std::wstring(L"it cannot be read") : heard.Text();
    const std::wstring problem =
        FormatWideString(L"The resource archive %ls is damaged (%ls): %d of its entries could be read.",
                         archive.GetAbsolutePath(), said, read);
    TraceLog(L"Error: %ls", problem);
    // One line for each damaged archive: the separator is added only when an earlier problem is
    // already there.
    m_archiveProblem += (m_archiveProblem.empty() ? L"" : L"\n") + problem;
}

std::wstring VexWxResourcesService::GetArchiveProblem() const
{
    Lock lock(ResourcesLock());
    return m_archiveProblem;
}

// Searches linearly and returns the first exact, case-sensitive match, which is what lets earlier
// archives win. The pointer leads into m_entries, so it must be used under the lock and before
// another archive is added.
const VexWxResourcesService::Entry* VexWxResourcesService::FindEntry(const std::wstring& name) const
{
    for (const Entry& entry : m_entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

bool VexWxResourcesService::ReadEntry(const Entry& entry, std::vector<char>& data)
{
    const wxFileOffset size = entry.zip->GetSize();
    // Tested before the cast to an unsigned size below, which would turn a negative size into a
    // huge one.
    if (size < 0 || size > kMaxEntryBytes) {
        TraceLog(L"Error: resource %ls declares a size of %lld bytes and is not read", entry.name,
                 static_cast<long long>(size));
        return false;
    }
    // Each read sets up its own ZIP reader, but all readers of one archive move the position of
    // the same underlying stream. Two reads must therefore not overlap, which the callers' lock
    // ensures.
    wxZipInputStream zip(*entry.archive, wxConvLocal);
    if (!zip.OpenEntry(*entry.zip))
        return false;
    // The declared size is only a claim of the archive: the buffer grows with
    // what really arrives (never past twice that plus one step), so a damaged
    // size costs nothing before the entry is refused.
    const std::size_t declared = static_cast<std::size_t>(size);
    constexpr std::size_t kFirstStep = 64 * 1024;
    std::size_t have = 0;
    try {
        data.clear();
        while (have < declared) {
            // The step doubles the data held, starting from 64 KiB and capped by what is left. An
            // entry declared as 300 KiB is read in steps of 64, 64, 128 and 44 KiB.
            const std::size_t step = std::min(declared - have, std::max(have, kFirstStep));
            data.resize(have + step);
            zip.Read(data.data() + have, step);
            const std::size_t got = zip.LastRead();
            have += got;
            if (got < step)
                break;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Cuts off the unfilled tail of a last step that came up short; such an entry is then refused
    // because it is not whole.
    data.resize(have);
    const bool whole = have == declared;
    // The stream checks the length and the checksum once a read meets the
    // end of the entry: one more byte is asked for to get there.
    char beyond;
    // An entry that yields another byte is longer than declared and is refused too. One declared
    // empty skips the loop above and is judged by this read alone.
    const bool ended = whole && zip.Read(&beyond, 1).LastRead() == 0 && zip.GetLastError() == wxSTREAM_EOF;
    if (!ended) {
        TraceLog(L"Error: resource %ls could not be read from its archive", entry.name);
        return false;
    }
    return true;
}

VexInputStream* VexWxResourcesService::Open(const Path& path)
{
    Lock lock(ResourcesLock());
    const std::wstring name = path.Resolve();
    try {
        if (path.IsInArchive()) {
            const Entry* entry = FindEntry(name);
            std::vector<char> data;
            if (!entry || !ReadEntry(*entry, data))
                return nullptr;
            // The stream takes over the unpacked bytes and no longer depends on the archive, so
            // the caller can read it after the lock is released.
            return new VexWxInputStream(std::move(data));
        }
        // Checked first: wx would log a failed open, and a folder opens as a file.
        if (name.empty() || !wxFileExists(name))
            return nullptr;
        auto file = std::make_unique<wxFFileInputStream>(wxString(name), wxT("rb"));
        if (!file->IsOk())
            return nullptr;
        return new VexWxInputStream(std::move(file));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

EntryKind VexWxResourcesService::GetEntryKind(const Path& path)
{
    Lock lock(ResourcesLock());
    const std::wstring name = path.Resolve();
    if (path.IsInArchive()) {
        const Entry* entry = FindEntry(name);
        if (!entry)
            return EntryMissing;
        // The slash is the only mark of a folder in the index; the entry's data is not looked at.
        return EndsWithSlash(entry->name) ? EntryFolder : EntryFile;
    }
    SysFileSystem* files = SysFileSystem::Get();
    return files ? files->GetEntryKind(name.c_str()) : EntryMissing;
}

// Open only answers null, so the reason is worked out afterwards by repeating its checks in the
// same order: the archive index, then the kind of file, then an actual attempt to open it.
std::wstring VexWxResourcesService::WhyNotOpened(const Path& path) const
{
    const std::wstring name = path.Resolve();
    if (path.IsInArchive())
        return FindEntry(name) ? L"the entry could not be read from the resource archive"
                               : L"the resource archive holds no such entry";
    SysFileSystem* files = SysFileSystem::Get();
    // An empty name is treated as missing without asking the file system.
    switch (files && !name.empty() ? files->GetEntryKind(name.c_str()) : EntryMissing) {
    case EntryMissing:
        if (const std::wstring why = WhyNotARegularFile(name); !why.empty())
            return why;
        return L"the file does not exist";
    case EntryFolder: return L"it is a folder, not a file";
    case EntryFile: break;
    }
    // Opens the file once more, only to get the system's error code for the message. O_CLOEXEC
    // keeps the descriptor from passing to a program started meanwhile.
    const int descriptor = ::open(wxString(name).fn_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return FormatWideString(L"the file cannot be opened: %hs", std::strerror(errno));
    ::close(descriptor);
    // This second attempt succeeded where the first did not, so there is no system error to quote.
    return L"the file cannot be opened";
}

wchar_t* VexWxResourcesService::ReadText(const Path& path, std::size_t* length, std::wstring* why, std::int64_t maxBytes)
{
    // maxBytes can lower the limit but not raise it: 0 gives 64 MiB, 1 MiB gives 1 MiB, and 100
    // MiB gives 64 MiB again.
    const std::int64_t limit = maxBytes > 0 ? std::min(maxBytes, kMaxTextBytes) : kMaxTextBytes;
    Lock lock(ResourcesLock());
    // Gives every failure the same ending: the reason is stored if the caller asked for one, and
    // the result is null.
    const auto fail = [why](std::wstring reason) -> wchar_t* {
        if (why)
            *why = std::move(reason);
        return nullptr;
    };
    std::unique_ptr<VexInputStream> opened(Open(path));
    // The reason is looked up only on request, as finding it may query the file system again.
    if (!opened)
        return why ? fail(WhyNotOpened(path)) : nullptr;
    // The cast holds because this class's Open creates nothing but VexWxInputStream objects.
    wxInputStream& stream = static_cast<VexWxInputStream*>(opened.get())->GetStream();
    const wxFileOffset size = stream.GetLength();
    if (size < 0)
        return fail(L"the file's size cannot be read");
    if (size > limit) {
        if (!why)
            TraceLog(L"Text file %ls holds %lld bytes, more than the %lld that are read", Path(path).GetFullPath(),
                     static_cast<long long>(size), static_cast<long long>(limit));
        return fail(FormatWideString(L"the file holds %lld bytes, more than the %lld that are read",
                                     static_cast<long long>(size), static_cast<long long>(limit)));
    }
    try {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
        if (!bytes.empty()) {
            stream.Read(bytes.data(), bytes.size());
            // A file may shrink between the size query and the read. A short read is refused
            // rather than decoded as truncated text.
            if (stream.LastRead() != bytes.size())
                return fail(FormatWideString(L"only %lld of the file's %lld bytes could be read",
                                             static_cast<long long>(stream.LastRead()),
                                             static_cast<long long>(size)));
        }
        std::wstring text;
        if (!DecodeTextBytes(bytes.data(), bytes.size(), text))
            return fail(L"the file's text cannot be decoded");
        // One extra element takes the terminating zero, which c_str() supplies to the copy. After
        // this allocation nothing throws, so the plain pointer cannot leak.
        auto* result = new wchar_t[text.size() + 1];
        std::wmemcpy(result, text.c_str(), text.size() + 1);
        // Written only on success; a failed call leaves the caller's value as it was.
        if (length)
            *length = text.size();
        return result;
    } catch (const std::bad_alloc&) {
        return fail(L"there is not enough memory to read the file");
    }
}

std::vector<Path> VexWxResourcesService::List(const Path& folder, const std::wstring& pattern)
{
    Lock lock(ResourcesLock());
    const std::wstring prefix = folder.Resolve();
    const bool everything = pattern.empty() || pattern == L"*.*";
    std::vector<Path> listed;
    for (const Entry& entry : m_entries) {
        // A name shorter than the prefix compares unequal, and an empty prefix accepts every name.
        // With the prefix "skins/", "skins/a.png" passes and "skin.png" does not.
        if (entry.name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // The pattern is matched against the full entry name, not the part after the folder, so
        // "*.png" finds "skins/a.png" while "a.png" does not. The last argument turns off the
        // special treatment of a leading dot.
        if (!everything && !wxMatchWild(pattern, entry.name, false))
            continue;
        Path path(entry.name);
        // Without the flag, Open would look for the listed name in the file system.
        path.SetInArchive(true);
        listed.push_back(path);
    }
    return listed;
}

std::unique_ptr<VexInputStream> VexWxResourcesService::OpenCheckedPicture(const Path& path, int imageType,
                                                                           std::int32_t largestSide, PictureCheck& checked)
{
    // The full path is for the log lines, while the resolved text is the key for finding the entry
    // and remembering its refusal.
    const std::wstring name = Path(path).GetFullPath();
    const std::wstring resolved = path.Resolve();
    if (path.IsInArchive()) {
        const Entry* entry = FindEntry(resolved);
        // An entry that is not found counts as 0 here, passes the limit and is turned away by Open
        // below.
        const wxFileOffset declared = entry ? entry->zip->GetSize() : 0;
        // The index already knows the declared size, so an oversized entry is refused before any
        // of it is unpacked.
        if (declared > kMaxPictureEntryBytes) {
            ReportPictureOnce(resolved, FormatWideString(L"Error: picture %ls of the resource archive declares %lld bytes, "
                                                         L"more than the %lld a picture entry holds: not read",
                                                         name, static_cast<long long>(declared), kMaxPictureEntryBytes));
            return nullptr;
        }
    }
    std::unique_ptr<VexInputStream> opened(Open(path));
    if (!opened)
        return nullptr;
    wxBitmapType type = wxBITMAP_TYPE_ANY;
    if (imageType != kAnyImageType) {
        SysFileSystem* files = SysFileSystem::Get();
        // Replaces the requested type with that of the path's media kind; without a file-system
        // service it falls back to the open choice.
        type = static_cast<wxBitmapType>(ImageTypeOfKind(files ? files->GetMediaKind(resolved.c_str()) : MediaNone));
    }
    wxInputStream& stream = static_cast<VexWxInputStream*>(opened.get())->GetStream();
    checked = CheckPicture(stream, type, largestSide);
    const std::wstring& refused = checked.refusal;
    // An archive picture is reported once, since its entry stays the same, whereas an ordinary
    // file is reported at every refusal.
    if (checked.tooLarge) {
        const std::wstring line = FormatWideString(L"Error: picture %ls %ls: not decoded", name, refused);
        if (path.IsInArchive())
            ReportPictureOnce(resolved, line);
        else
            TraceLog(L"%ls", line);
        // Only the latest refusal for size is kept, for GetPictureRefusal. The damage case below
        // leaves it unchanged.
        m_lastPictureRefusal = {resolved, refused};
        return nullptr;
    }
    if (!refused.empty()) {
        // A header without a size is damage, as a picture that does not decode.
        if (path.IsInArchive())
            ReportPictureOnce(resolved, FormatWideString(L"Error: picture %ls of the resource archive cannot be decoded", name));
        return nullptr;
    }
    return opened;
}

wxImage* VexWxResourcesService::LoadImage(const Path& path, int imageType, std::int32_t largestSide)
{
    PictureCheck checked;
    // Declared outside the locked block so that the stream survives it and can be decoded without
    // this hold on the lock.
    std::unique_ptr<VexInputStream> opened;
    {
        Lock lock(ResourcesLock());
        opened = OpenCheckedPicture(path, imageType, largestSide, checked);
    }
    if (!opened)
        return nullptr;
    const wxBitmapType type = checked.type;
    // The stream is the picture's own: the decoding, which may take a second
    // for a large picture on a worker, does not hold the other threads'
    // pictures and archive reads back.
    wxInputStream& stream = static_cast<VexWxInputStream*>(opened.get())->GetStream();
    auto image = std::make_unique<wxImage>();
    // A type still open after the check means that no handler was found, which counts as a failed
    // decoding without LoadFile being tried.
    const bool decoded = type == wxBITMAP_TYPE_GIF
                             ? LoadGif(path, stream, *image)
                             : type != wxBITMAP_TYPE_ANY && image->LoadFile(stream, type) && image->IsOk();
    if (!decoded) {
        // The lock is taken again because the set of reported pictures is shared between threads.
        Lock lock(ResourcesLock());
        if (path.IsInArchive())
            ReportPictureOnce(path.Resolve(), FormatWideString(L"Error: picture %ls of the resource archive cannot be decoded",
                                                               Path(path).GetFullPath()));
        return nullptr;
    }
    return image.release();
}

bool VexWxResourcesService::CheckImage(const Path& path, int imageType, std::int32_t largestSide, std::int32_t* width,
                                       std::int32_t* height)
{
    Lock lock(ResourcesLock());
    PictureCheck checked;
    // The stream is needed only as a sign of success and is deleted at the end of this statement.
    // An archive entry is still unpacked for it, because the check reads through Open.
    const bool passed = OpenCheckedPicture(path, imageType, largestSide, checked) != nullptr;
    // A size that passed is at most the largest side, which an int32 holds.
    if (width)
        *width = passed ? static_cast<std::int32_t>(checked.width) : 0;
    if (height)
        *height = passed ? static_cast<std::int32_t>(checked.height) : 0;
    return passed;
}

std::wstring VexWxResourcesService::GetPictureRefusal(const Path& path) const
{
    Lock lock(ResourcesLock());
    // Compares resolved paths, so differently written paths that resolve to the same text get the
    // same answer.
    return m_lastPictureRefusal.first == path.Resolve() ? m_lastPictureRefusal.second : std::wstring();
}

void VexWxResourcesService::ReportPictureOnce(const std::wstring& entry, const std::wstring& line)
{
    // insert reports true only for a new key. The key is the entry and not the line, so a picture
    // already reported for one reason is not logged again for another. Callers hold the lock.
    if (m_reportedPictures.insert(entry).second)
        TraceLog(L"%ls", line);
}

// Static and free of member state, which lets LoadImage run it without holding the lock.
bool VexWxResourcesService::LoadGif(const Path& path, wxInputStream& stream, wxImage& image)
{
    const std::wstring name = Path(path).GetFullPath();
    const wxFileOffset size = stream.GetLength();
    if (size < 0 || size > kMaxEntryBytes) {
        TraceLog(L"Error: GIF picture %ls holds %lld bytes, more than the %lld that are read", name,
                 static_cast<long long>(size), kMaxEntryBytes);
        return false;
    }
    std::vector<std::uint8_t> rewritten;
    GifRewrite read;
    try {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        if (!bytes.empty())
            stream.Read(bytes.data(), bytes.size());
        // After a short read, only the bytes that arrived go on to RewriteGif, which decides what
        // can still be used.
        bytes.resize(stream.LastRead());
        read = RewriteGif(bytes.data(), bytes.size(), rewritten);
    } catch (const std::bad_alloc&) {
        read.reason = L"not enough memory to read it";
    }
    if (read.outcome == GifRewrite::Refused) {
        TraceLog(L"Error: GIF picture %ls is not loaded: %ls", name, read.reason);
        return false;
    }
    // A partly readable picture is logged but still decoded below, unlike a refused one.
    if (read.outcome == GifRewrite::Partial)
        TraceLog(L"GIF picture %ls is damaged: %zu of its %zu pixels could be read, the others are left blank", name,
                 read.pixelsRead, read.pixels);
    // The decoder sees only the rewritten bytes, not the file's own. The stream borrows them, so
    // rewritten has to outlive the decoding.
    wxMemoryInputStream clean(rewritten.data(), rewritten.size());
    return image.LoadFile(clean, wxBITMAP_TYPE_GIF) && image.IsOk();
}

wxBitmap* VexWxResourcesService::LoadBitmap(const Path& path, int imageType, std::int32_t largestSide)
{
    // LoadImage locks again on the same thread, which works only because the lock is recursive.
    Lock lock(ResourcesLock());
    std::unique_ptr<wxImage> image(LoadImage(path, imageType, largestSide));
    if (!image)
        return nullptr;
    // The bitmap is a conversion of the image, which is freed on return; only the bitmap passes to
    // the caller.
    auto bitmap = std::make_unique<wxBitmap>(*image);
    if (!bitmap->IsOk())
        return nullptr;
    return bitmap.release();
}
