/*
 * Turns the picture at a path into a 32-bit frame, or checks its header alone. Both routes go
 * through the installed resources service with the same side limit, so a picture refused by the
 * check is held to the same rule as one refused by the decoding. Decoding passes a wxImage from
 * the loader to the sizer and then to a loop that reorders its bytes. No state is kept between
 * calls.
 */
#include "sources/stills/WXWImageAdapter.h"

#include "core/ToolkitLog.h"
#include "core/files/Path.h"
#include "core/system/System.h"
#include "core/Trace.h"
#include "core/files/VexWxResourcesService.h"
#include "gpu/display/VisualSizer.h"
#include "sources/PictureLimits.h"
#include "sources/stills/ImageSource.h"

#include <wx/image.h>
#include <wx/log.h>

#include <memory>

namespace {

// The picture held to the largest side the movies are held to; a picture
// refused for its size has its reason noted for the file.
std::unique_ptr<wxImage> Decode(Path& path)
{
    // The cast gives null both when no service is installed and when the installed one is not the
    // wxWidgets kind; either way there is no picture.
    auto* resources = dynamic_cast<VexWxResourcesService*>(VexResourcesService::Get());
    if (!resources)
        return nullptr;
    QuietToolkitLog quiet;
    std::unique_ptr<wxImage> image(
        resources->LoadImage(path, VexWxResourcesService::kAnyImageType, GetMeasuredPictureSide()));
    if (!image || !image->IsOk()) {
        // Only a refusal with a stated reason is noted against the file; an empty one leaves just
        // the caller's trace line.
        const std::wstring refused = resources->GetPictureRefusal(path);
        if (!refused.empty())
            NotePictureRefusal(path.GetFullPath(), L"the picture " + refused);
        return nullptr;
    }
    return image;
}

} // namespace

bool WXWImageAdapter::CheckPicture(Path& path, std::int32_t& width, std::int32_t& height)
{
    // Cleared before the first early return, so a caller never reads a stale size after a failure.
    width = height = 0;
    auto* resources = dynamic_cast<VexWxResourcesService*>(VexResourcesService::Get());
    if (!resources)
        return false;
    if (resources->CheckImage(path, VexWxResourcesService::kAnyImageType, GetMeasuredPictureSide(), &width, &height))
        return true;
    const std::wstring refused = resources->GetPictureRefusal(path);
    if (!refused.empty())
        NotePictureRefusal(path.GetFullPath(), L"the picture " + refused);
    TraceDebug(L"Could not load picture: %ls", path.GetFullPath());
    return false;
}

bool WXWImageAdapter::LoadPicture(ImageSource* source, Path& path)
{
    PixelBuffer* frame = DecodePicture(path, source->GetOutputSizer(VisualKindStill));
    return frame && source->SetFrame(frame);
}

PixelBuffer* WXWImageAdapter::DecodePicture(Path& path, VisualSizer* sizer)
{
    std::unique_ptr<wxImage> image = Decode(path);
    if (!image) {
        TraceDebug(L"Could not load picture: %ls", path.GetFullPath());
        return nullptr;
    }
    std::int32_t width = image->GetWidth();
    std::int32_t height = image->GetHeight();
    if (sizer) {
        sizer->Adjust(width, height);
        // wxWidgets cannot rescale to nothing.
        if (width <= 0 || height <= 0) {
            TraceDebug(L"Could not load picture: %ls", path.GetFullPath());
            return nullptr;
        }
        // After this the image has exactly width by height pixels, which the copy loop below
        // relies on to stay inside its data.
        if (width != image->GetWidth() || height != image->GetHeight()) {
            QuietToolkitLog quiet;
            image->Rescale(width, height, wxIMAGE_QUALITY_NORMAL);
        }
    }
    std::unique_ptr<PixelBuffer> frame(PixelBuffer::Create(width, height, PixelKindBgra32, true));
    if (!frame)
        return nullptr;

    System* system = System::Get();
    // The pixel is the same 32-bit value on either machine, alpha in the top byte, so its bytes in
    // memory swap round. Opaque red 10, green 20, blue 30 is stored as 30, 20, 10, 255 on a
    // little-endian machine and as 255, 10, 20, 30 on a big-endian one.
    const bool alphaFirst = system && system->IsBigEndian();
    // Fetched only after the rescale, which replaces the image's data.
    const unsigned char* rgb = image->GetData();
    const unsigned char* alpha = image->HasAlpha() ? image->GetAlpha() : nullptr;
    // wxImage keeps its colours as packed triples and its alpha as a separate plane, both without
    // row padding, so these two pointers run on from row to row while out is fetched anew for
    // each.
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* out = frame->GetRow(y);
        for (std::int32_t x = 0; x < width; ++x, rgb += 3, out += 4) {
            const std::uint8_t a = alpha ? *alpha++ : 255;
            if (alphaFirst) {
                out[0] = a;
                out[1] = rgb[0];
                out[2] = rgb[1];
                out[3] = rgb[2];
            } else {
                out[0] = rgb[2];
                out[1] = rgb[1];
                out[2] = rgb[0];
                out[3] = a;
            }
        }
    }
    return frame.release();
}
