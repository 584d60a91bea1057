#include "core/files/PictureCheck.h"

#include "core/pixels/PictureHeader.h"
#include "core/text/WideFormat.h"

#include <wx/image.h>
#include <wx/stream.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// No picture format packs more pixels of a byte or more into a byte of its
// file than this: deflate's best is about a thousand, LZW's under three
// thousand. A header that claims more than the file can hold would have its
// decoder allocate the whole picture before it finds the data missing.
constexpr std::int64_t kMostPixelsPerByte = 4096;

// Whether the file's bytes can hold the picture its header claims. Pixels
// of fewer bits pack that many more into a byte; fax codings give a blank
// row a single bit, and context coding (JBIG) a blank page a few bytes,
// which only the largest side bounds.
bool FitsItsBytes(const PictureHeaderSize& size, std::int64_t bytes)
{
    constexpr std::int64_t kBitsPerByte = 8;
    switch (size.packing) {
    case PicturePacking::Unbounded: return true;
    case PicturePacking::RowCoded: return size.height <= bytes * kBitsPerByte;
    case PicturePacking::Bytes: break;
    }
    const std::int64_t bits = size.bitsPerPixel > 0 ? std::min<std::int64_t>(size.bitsPerPixel, kBitsPerByte)
                                                    : kBitsPerByte;
    if (bytes > INT64_MAX / (kBitsPerByte * kMostPixelsPerByte))
        return true;
    return size.width * size.height * bits <= bytes * kBitsPerByte * kMostPixelsPerByte;
}

// The first handler that takes the stream, as the toolkit tries them.
wxBitmapType DetectImageType(wxInputStream& stream)
{
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext()) {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        if (handler->CanRead(stream))
            return handler->GetType();
    }
    return wxBITMAP_TYPE_ANY;
}

std::wstring CheckHeader(wxInputStream& stream, wxBitmapType type, std::int32_t largestSide, PictureCheck& checked)
{
    bool& tooLarge = checked.tooLarge;
    tooLarge = false;
    PictureFormat format = PictureFormat::Other;
    switch (type) {
    case wxBITMAP_TYPE_PNG: format = PictureFormat::Png; break;
    case wxBITMAP_TYPE_JPEG: format = PictureFormat::Jpeg; break;
    case wxBITMAP_TYPE_GIF: format = PictureFormat::Gif; break;
    case wxBITMAP_TYPE_BMP: format = PictureFormat::Bmp; break;
    case wxBITMAP_TYPE_TIFF: format = PictureFormat::Tiff; break;
    case wxBITMAP_TYPE_PNM: format = PictureFormat::Pnm; break;
    case wxBITMAP_TYPE_PCX: format = PictureFormat::Pcx; break;
    case wxBITMAP_TYPE_TGA: format = PictureFormat::Tga; break;
    case wxBITMAP_TYPE_IFF: format = PictureFormat::Iff; break;
    case wxBITMAP_TYPE_XPM: format = PictureFormat::Xpm; break;
    default: break;
    }
    // Enough for any header, a JPEG's metadata segments included.
    constexpr std::size_t kHeaderBytes = 512 * 1024;
    const wxFileOffset start = stream.TellI();
    std::vector<std::uint8_t> header(kHeaderBytes);
    stream.Read(header.data(), header.size());
    header.resize(stream.LastRead());
    stream.Reset();  // a short picture ends the read at its end: that is no error
    if (stream.SeekI(start) != start)
        return L"cannot be read again after its header";
    const PictureHeaderSize size = ReadPictureHeader(format, header.data(), header.size());
    // A GIF file is read by its own rewrite, which names what is wrong
    // with a damaged header.
    if (!size.known)
        return format == PictureFormat::Gif ? std::wstring()
                                            : L"holds no picture size in its header that can be read before it is decoded";
    checked.width = size.width;
    checked.height = size.height;
    const std::int64_t largest = largestSide > 0 ? largestSide : kLargestUnmeasuredSide;
    tooLarge = true;
    if (size.width > largest || size.height > largest)
        return FormatWideString(L"is %lld x %lld pixels, larger than %ls", static_cast<long long>(size.width),
                                static_cast<long long>(size.height), LargestSideText(largestSide));
    const wxFileOffset bytes = stream.GetLength();
    if (bytes >= 0 && !FitsItsBytes(size, std::int64_t(bytes)))
        return FormatWideString(L"claims %lld x %lld pixels, more than its %lld bytes can hold",
                                static_cast<long long>(size.width), static_cast<long long>(size.height),
                                static_cast<long long>(bytes));
    tooLarge = false;
    return std::wstring();
}

} // namespace

PictureCheck CheckPicture(wxInputStream& stream, wxBitmapType type, std::int32_t largestSide)
{
    PictureCheck checked;
    checked.type = type == wxBITMAP_TYPE_ANY ? DetectImageType(stream) : type;
    if (checked.type == wxBITMAP_TYPE_ANY)
        return checked;  // no handler takes it: the decoding fails as it would
    checked.refusal = CheckHeader(stream, checked.type, largestSide, checked);
    return checked;
}
