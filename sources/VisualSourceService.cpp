#include "sources/VisualSourceService.h"

#include "core/FourCC.h"
#include "sources/cameras/CameraHandler.h"
#include "sources/cameras/DSCameraEnumerator.h"
#include "sources/dshow/DSMovieLoader.h"
#include "sources/ffmpeg/FFMPEGMovieLoader.h"
#include "sources/stills/ImageLoaders.h"
#include "sources/flash/OSXFlashMovieLoader.h"
#include "sources/quicktime/QTMovieLoader.h"
#include "sources/vfw/VFWMovieLoader.h"
#include "sources/VisualHandler.h"
#include "sources/VisualSource.h"
#include "sources/flash/W32FlashMovieLoader.h"

#include <memory>

VisualSourceService::VisualSourceService()
    : DeviceContainer(MakeFourCC("VISS"), L"Visual source service", true)
{
}

namespace {

template <class Call> void ForEachLoader(T_SimpleList<Device>& loaders, Call call)
{
    IteratorPtr<Device> it(loaders.CreateIterator());
    for (; !it->IsDone(); it->Next())
        call(*it->Current());
}

} // namespace

bool VisualSourceService::Init(int argument)
{
    ForEachLoader(*this, [argument](Device& loader) { loader.Init(argument); });
    return true;
}

void VisualSourceService::Exit()
{
    ForEachLoader(*this, [](Device& loader) { loader.Exit(); });
}

bool VisualSourceService::IsReady()
{
    ForEachLoader(*this, [](Device& loader) { loader.IsReady(); });
    return true;
}

void VisualSourceService::Refresh()
{
    ForEachLoader(*this, [](Device& loader) { loader.Refresh(); });
}

void VisualSourceService::SetSizer(std::int32_t kind, VisualSizer* sizer)
{
    if (kind >= 0 && kind < kSizerCount)
        m_sizers[kind].store(sizer);
}

VisualSizer* VisualSourceService::GetSizer(std::int32_t kind) const
{
    return kind >= 0 && kind < kSizerCount ? m_sizers[kind].load() : nullptr;
}

void VisualSourceService::InstallHandlers(bool option)
{
    RegisterLoaders();
    ForEachLoader(*GetInstance(), [option](Device& loader) {
        if (loader.GetId() == MakeFourCC("FFMG"))
            if (auto* movies = dynamic_cast<FFMPEGMovieLoader*>(&loader))
                movies->SetMpegFamilyOption(option);
    });
}

void VisualSourceService::RegisterLoaders()
{
    // The machine's cameras, for the camera loader; an enumerator installed
    // before (a test's) stays.
    if (!CameraEnumerator::Get())
        CameraEnumerator::Install(new DSCameraEnumerator);

    // The service must exist before the first loader, which joins it as it
    // is constructed; construction order is the order of trial. The still
    // image, movie and Flash loaders take their places around the camera
    // loader as their players are built.
    GetInstance();
    new JPEGLoader;
    new BMPLoader;

    // The first movie loader: AVI, QuickTime and MPEG-family files that
    // FFmpeg plays here rather than on the other back ends.
    new FFMPEGMovieLoader;
    // What FFmpeg declines, and Windows Media files, through a playback graph.
    new DSMovieLoader;

    // What FFmpeg declined, GIF files first among them: QuickTime plays the
    // animated ones and leaves single pictures to the still-image loader.
    new QTMovieLoader;

    new GIFLoader;
    new PNGLoader;

    new CameraHandler;

    // Flash movies through the browser plug-in host, then through the Flash
    // control.
    new OSXFlashMovieLoader;
    new W32FlashMovieLoader;

    // The last resort for AVI and MPEG-family files.
    new VFWMovieLoader;
}

VisualSource* VisualSourceService::CreateSource(Path& path, bool applySizers)
{
    const MediaKind kind = path.GetKind();
    IteratorPtr<Device> it(CreateIterator());
    for (; !it->IsDone(); it->Next()) {
        auto* loader = dynamic_cast<VisualHandler*>(it->Current());
        if (!loader || !loader->Accepts(kind))
            continue;
        VisualSource* source = loader->CreateSource(path);
        if (!source)
            continue;
        // A camera belongs to its enumerator, whatever happens here.
        const bool enumerated = source->GetPath().GetGivenPath().rfind(L"#", 0) == 0;
        std::unique_ptr<VisualSource> owned(enumerated ? nullptr : source);
        source->SetApplySizers(applySizers);
        if (source->OpenIfNeeded()) {
            source->SetPath(path);
            owned.release();
            return source;
        }
    }
    return nullptr;
}

VisualHandler* VisualSourceService::FindHandler(FourCC id)
{
    IteratorPtr<Device> it(CreateIterator());
    for (; !it->IsDone(); it->Next())
        if (it->Current()->GetId() == id)
            if (auto* loader = dynamic_cast<VisualHandler*>(it->Current()))
                return loader;
    return nullptr;
}
