// The resources service over wxWidgets' ZIP, memory and file streams. An
// archive is indexed once when it is registered and stays open until the
// service is deleted; an entry is always decompressed whole into memory, so
// the stream a caller reads is a memory stream. Local files are opened as
// file streams (no URL parsing: '#' and ':' are ordinary characters).
#pragma once

#include "core/files/PictureCheck.h"
#include "core/files/VexResourcesService.h"

#include <wx/gdicmn.h>
#include <wx/stream.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class wxBitmap;
class wxFFileInputStream;
class wxImage;
class wxZipEntry;

class VexWxInputStream : public VexInputStream {
public:
    // An archive entry's bytes, read through a memory stream.
    explicit VexWxInputStream(std::vector<char> data);
    // An open file.
    explicit VexWxInputStream(std::unique_ptr<wxInputStream> file);
    ~VexWxInputStream() override;

    wxInputStream& GetStream() { return *m_stream; }

private:
    std::vector<char> m_data;
    std::unique_ptr<wxInputStream> m_stream;
};

class VexWxResourcesService : public VexResourcesService {
public:
    // wxWidgets' image type that lets every handler try.
    static constexpr int kAnyImageType = 50;
    // An entry that declares more is taken for damage and not read.
    static constexpr std::int64_t kMaxEntryBytes = 256ll * 1024 * 1024;
    // The largest text ReadText decodes (effect, generator and mapping files
    // are XML): one past it would take gigabytes once decoded and parsed.
    static constexpr std::int64_t kMaxTextBytes = 64ll * 1024 * 1024;

    VexWxResourcesService();
    ~VexWxResourcesService() override;

    // Creates the service and installs it.
    static VexWxResourcesService* Install();

    void AddArchive(const Path& archive) override;
    VexInputStream* Open(const Path& path) override;
    EntryKind GetEntryKind(const Path& path) override;
    using VexResourcesService::ReadText;
    wchar_t* ReadText(const Path& path, std::size_t* length, std::wstring* why, std::int64_t maxBytes) override;
    std::vector<Path> List(const Path& folder, const std::wstring& pattern) override;

    // An archive entry that is a picture and declares more is not read: a
    // skin picture is a few megabytes at most.
    static constexpr std::int64_t kMaxPictureEntryBytes = 32ll * 1024 * 1024;

    // A new image (the caller deletes it) decoded from the entry or file, or
    // null. With kAnyImageType the handler is the first whose check takes the
    // file, as the toolkit chooses; any other type is replaced by the one of
    // the path's extension (JPEG, BMP, GIF, PNG; the toolkit's choice for
    // other extensions). The picture's size is read from its header first
    // (core/files/PictureCheck.h): one wider or taller than largestSide (0:
    // kLargestUnmeasuredSide, core/pixels/PictureHeader.h),
    // or of more pixels than its file can hold, is refused undecoded with a
    // line in the log that names the file and the size; one whose header
    // gives no size is refused as damaged. GIF files are rewritten before
    // they are decoded (core/files/GifRewrite.h): a damaged one is refused
    // with a line in the log. A picture entry of the archive that is too
    // large or does not decode is named once in the log.
    wxImage* LoadImage(const Path& path, int imageType, std::int32_t largestSide = 0);
    // LoadImage's checks without the decoding: false, with the same lines
    // and the refusal noted, for a picture LoadImage would refuse undecoded.
    // The size its header gives goes to width and height when asked (0 x 0
    // when refused or when the header gives none, as a GIF's may). A few
    // reads of the header; any thread.
    bool CheckImage(const Path& path, int imageType, std::int32_t largestSide = 0, std::int32_t* width = nullptr,
                    std::int32_t* height = nullptr);
    // A new bitmap of the screen's depth (the caller deletes it) made from
    // LoadImage, or null. User-interface thread.
    wxBitmap* LoadBitmap(const Path& path, int imageType, std::int32_t largestSide = 0);
    // Why LoadImage last refused the picture at that path for its header
    // ("is 20000 x 20000 pixels, larger than ..."); empty when the last
    // refusal was of another picture.
    std::wstring GetPictureRefusal(const Path& path) const;

    // Entries of every registered archive, folder entries included.
    int GetEntryCount() const;
    // What was wrong with the archives registered so far, for the artist: the
    // damaged archive's name, what the toolkit said of it and how many of its
    // entries could be read; empty when every archive read whole. Each damaged
    // archive is also logged.
    std::wstring GetArchiveProblem() const;

private:
    struct Entry;

    const Entry* FindEntry(const std::wstring& name) const;
    // The entry's whole data; false when it cannot be read as declared.
    bool ReadEntry(const Entry& entry, std::vector<char>& data);
    // Why Open gave no stream for the path, as ReadText tells it.
    std::wstring WhyNotOpened(const Path& path) const;
    // The picture's stream positioned at its start once its header passed
    // LoadImage's checks, with what the check found (the handler's type, the
    // header's size); null when refused (the line logged, the refusal
    // noted). Called under the resources lock.
    std::unique_ptr<VexInputStream> OpenCheckedPicture(const Path& path, int imageType, std::int32_t largestSide,
                                                       PictureCheck& checked);
    // Logs the line the first time the entry is reported.
    void ReportPictureOnce(const std::wstring& entry, const std::wstring& line);
    // Decodes a GIF picture through RewriteGif (core/files/GifRewrite.h); false,
    // with a line in the log, for a file it refuses.
    static bool LoadGif(const Path& path, wxInputStream& stream, wxImage& image);

    std::vector<std::unique_ptr<wxFFileInputStream>> m_archives; // registration order
    std::vector<Entry> m_entries; // every archive's entries, registration then archive order
    std::wstring m_archiveProblem;
    std::set<std::wstring> m_reportedPictures;
    std::pair<std::wstring, std::wstring> m_lastPictureRefusal; // resolved path, reason
};
