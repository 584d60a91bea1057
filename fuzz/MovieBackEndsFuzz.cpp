// Feeds arbitrary bytes to every movie back end as a damaged movie file
// would reach them from a cell: the first byte picks the file's extension
// (and so its media kind), the rest is the file. Every loader that takes the
// kind makes its player, which opens the file (the picture-size check, the
// container, the decoders), shows its thumbnail picture, plays a step and
// closes, whether or not an earlier back end opened it. Any crash, hang,
// leak or undefined behaviour is a finding.
#include "fuzz/FuzzSetUp.h"

#include "core/files/Path.h"
#include "core/files/VexWxResourcesService.h"
#include "core/pixels/BlitterService.h"
#include "core/pixels/W32BlitterService.h"
#include "core/system/SysThread.h"
#include "core/system/SysTime.h"
#include "core/system/WXWSysThreadExecuter.h"
#include "sources/VisualHandler.h"
#include "sources/VisualSource.h"
#include "sources/VisualSourceService.h"
#include "sources/quicktime/QuicktimeSystem.h"

#include <wx/init.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

namespace {

FuzzFolder* folder = nullptr;

// What the back ends are asked to play: the containers FFmpeg, the playback
// graph, QuickTime and Video for Windows take, and animated GIF.
const char* const kExtensions[] = {"avi", "mp4", "mov", "mkv", "mpg", "wmv", "asf", "webm", "flv", "m2ts", "ogv", "gif"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The players' threads and the QuickTime layer want the toolkit started,
    // as the probe tool starts it.
    static wxInitializer toolkit;
    folder = &StartPictureFuzzing();
    SysTime::Install(new WXWSysTime);
    SysThreadExecuter::Install(new WXWSysThreadExecuter);
    QuicktimeSystem::Install(new W32QuicktimeSystem);
    BlitterService::Install(new W32BlitterService);
    VexWxResourcesService::Install();
    VisualSourceService::GetInstance()->InstallHandlers(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string name = std::string("movie.") + kExtensions[data[0] % std::size(kExtensions)];
    if (!WriteFuzzFile(folder->File(name), data + 1, size - 1))
        return 0;
    Path path(folder->WideFile(name));
    const MediaKind kind = path.GetKind();
    IteratorPtr<Device> it(VisualSourceService::GetInstance()->CreateIterator());
    for (; !it->IsDone(); it->Next()) {
        auto* loader = dynamic_cast<VisualHandler*>(it->Current());
        if (!loader || !loader->Accepts(kind))
            continue;
        std::unique_ptr<VisualSource> source(loader->CreateSource(path));
        if (!source || !source->OpenIfNeeded())
            continue;
        source->GetThumbnailFrame();
        if (source->Start()) {
            source->Advance(0.04);
            source->Stop();
        }
        source->CloseIfOpen();
    }
    return 0;
}
